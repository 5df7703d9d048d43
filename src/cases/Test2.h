#pragma once
// Test2: the test bed of the two-inlet, two-outlet membrane models. One
// membrane unit "GM" of the type "typeT" (default "Membrane22Rtsc") takes
// the feed "FEED" on its retentate side and the sweep "PERMEATESWEEP" on its
// permeate side; its products "PERMEATE" and "RETENTATE" leave the
// flowsheet:
//
//   FEED          -> GM:retein  GM:reteout -> RETENTATE
//   PERMEATESWEEP -> GM:permin  GM:permout -> PERMEATE
//
// Results after every pass, per component i: recovery[i], the retentate's
// flow of i over what feed and sweep bring of it, and purity[i], the
// retentate's mole fraction of i. A Membrane22Linear unit gets its
// stage-cut estimate closed on the calculated stage cut. A cascade as GM
// raises the sequential iteration count to its own.

#include "cases/MembraneTestBed.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Test2 : public MembraneTestBed {
 public:
  Test2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Test2() override;

  static constexpr const char* typeName = "Test2";
  const std::string& type() const override { return typeNameOf<Test2>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;
  // The largest of 5 and the count of GM when it is a flowsheet.
  int sequential() const override;
};
