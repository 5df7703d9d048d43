#pragma once
// Ferlan2010Fig11: CO2 capture from a power plant's flue gas in a three-step
// vacuum membrane process. The flue gas S01 is mixed with the recycled
// permeate of the second step, compressed to 2.2 bar with intercooling (C1)
// and fed to GM1; GM1's retentate feeds GM2, whose retentate S05 is the vent.
// GM2's permeate S04 is drawn off by the vacuum pump C2 and recycled to the
// mixer. GM1's permeate is drawn off by the vacuum pump C3 (25 bar), joined
// by GM3's permeate S09 in the compressor C4 (50 bar) and cooled to -20 °C in
// the condenser COND; its gas feeds GM3:
//
//   S01 -> MIX -> S01C -> C1 -> S01A -> GM1 -> S03 -> GM2 -> S05
//          MIX <- S04A <- C2 <- S04 <------------------ GM2
//   GM1 -> S02 -> C3 -> S06 -> C4 -> S06B -> COND -> S08 -> GM3 -> S10
//                              C4 <- S09 <-------------------- GM3
//
// Both recycles are torn, at S04 and then at S09. The three modules share
// the total area A: k1 = One - k2 - k3, GMj.A = kj * A (user equations).
// Results after every pass, per component i: recovery[i], the share of
// S01's flow of i that does not leave with S05, and purity[i], S05's mole
// fraction of i; the electrical power of the four machines.

#include "cases/CaseConventions.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Ferlan2010Fig11 : public CaseFlowSheet {
 public:
  Ferlan2010Fig11(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Ferlan2010Fig11() override;

  static constexpr const char* typeName = "Ferlan2010Fig11";
  const std::string& type() const override { return typeNameOf<Ferlan2010Fig11>(); }

  void setup() override;
  // The area split among GM1, GM2 and GM3.
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;

  // C1.We + C2.We + C3.We + C4.We [W]
  Quantity VUREX_ITEM(power, "Total energy consumption for compression", 0.0, "W");
  // The starting shares of A of GM2 and GM3.
  static constexpr double startK2 = 0.65;
  static constexpr double startK3 = 1.0 / 3000.0;
  // total membrane area [m2]
  Quantity VUREX_ITEM(A, "Total area", 3000000.0, "m2", Role::none, Range::positive);
  // share of A to GM1, One - k2 - k3 [-]
  Quantity VUREX_ITEM(k1, "Fraction of total area to module I", 1.0 - startK2 - startK3, "");
  // share of A to GM2 [-]
  Quantity VUREX_ITEM(k2, "Fraction of total area to module II", startK2, "", Role::none,
                      Range::share);
  // share of A to GM3 [-]
  Quantity VUREX_ITEM(k3, "Fraction of total area to module III", startK3, "", Role::none,
                      Range::share);
};
