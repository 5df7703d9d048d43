#pragma once
// Test: the test bed of the one-inlet, two-outlet membrane models. One
// membrane unit "GM" of the type "typeT" (default "Membrane12Rtsc") takes
// the feed "FEED"; its products "PERMEATE" and "RETENTATE" leave the
// flowsheet:
//
//   FEED -> GM -> PERMEATE
//           GM -> RETENTATE
//
// Results after every pass, per component i: recovery[i], the share of the
// feed's flow of i that stays in the retentate, and purity[i], the
// retentate's mole fraction of i. A single-stage unit with a stage-cut
// estimate (Membrane12Rtsc, Membrane12Cstr) gets its estimate closed on the
// calculated stage cut.

#include "cases/MembraneTestBed.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Test : public MembraneTestBed {
 public:
  Test(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Test() override;

  static constexpr const char* typeName = "Test";
  const std::string& type() const override { return typeNameOf<Test>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;
};
