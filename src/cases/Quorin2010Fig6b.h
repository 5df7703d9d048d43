#pragma once
// Quorin2010Fig6b: two-step biogas upgrading without recycle. The feed is
// compressed by C1 and separated in MODULE1; MODULE1's permeate is
// compressed again by C2 and separated in MODULE2; both retentates are mixed
// into the product RETENTATES, MODULE2's permeate and the compressors'
// condensates leave the plant:
//
//   FEED -> C1 -> FEED1 -> MODULE1 -> RETENTATE1 -> MIX -> RETENTATES
//                          MODULE1 -> PERMEATE1 -> C2 -> FEED2 -> MODULE2
//                          MODULE2 -> RETENTATE2 -> MIX
//                          MODULE2 -> PERMEATE2
//
// The total area A is split between the modules by k1 (MODULE1) and
// k2 = 1 - k1 (MODULE2), closed by user equations. Results after every
// pass: recovery and purity of RETENTATES against FEED, the compressors'
// electrical powers and their sum.

#include "cases/CaseConventions.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Quorin2010Fig6b : public CaseFlowSheet {
 public:
  Quorin2010Fig6b(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Quorin2010Fig6b() override;

  static constexpr const char* typeName = "Quorin2010Fig6b";
  const std::string& type() const override { return typeNameOf<Quorin2010Fig6b>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;

  // total membrane area [m2], input
  Quantity VUREX_ITEM(A, "Total area", 1167.0, "m2", Role::none, Range::positive);
  // share of A given to MODULE1, input
  Quantity VUREX_ITEM(k1, "Fraction of total area to module I", 0.79, "", Role::none, Range::share);
  // C1's electrical power [W], output
  Quantity VUREX_ITEM(powerC1, "Blower power", 0.0, "W");
  // C2's electrical power [W], output
  Quantity VUREX_ITEM(powerC2, "Vacuum pump power", 0.0, "W");
  // powerC1 + powerC2 [W], output
  Quantity VUREX_ITEM(power, "Total energy consumption", 0.0, "W");
  // share of A given to MODULE2, closed on 1 - k1
  Quantity VUREX_ITEM(k2, "Fraction of total area to module II", 0.21, "");
};
