#pragma once
// MultiReactionTransfer: moves each component between the two reacting
// phases of a MultiReaction<2> so that the fraction theta_i of its combined
// flow leaves in reacting phase 1, as the two-side membrane modules need
// (they write theta from their permeation model before each calculation):
//   result_1,i = n_0,i theta_i + n_1,i (theta_i - 1),  result_0,i = -result_1,i
// Where a side would lose more of a component than it received, the whole
// transfer (every component, both sides) is scaled down by one common
// "factor", which keeps its proportions; each component that lowers the
// factor is recorded as the warning "Conversion too high for component
// <name> in MultiReactionTransfer". Losses below 1e-15 kmol/s (ten epsilon)
// are never bounded.
//
// Only nPhases, outp and phases of the base take part; z, actz, conv, coeffv,
// keyphase and keycomp stay as they are. Failures are recorded, not thrown,
// as in the base; both phases without flow record "Zero inlet streams,
// bypassing block" once and end the calculation.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/MultiReaction.h"

#include <string>
#include <vector>

class MultiReactionTransfer : public MultiReaction<2> {
 public:
  // ErrorRunTime "no components defined" on an empty component list.
  MultiReactionTransfer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MultiReactionTransfer() override;

  static constexpr const char* typeName = "MultiReactionTransfer";
  const std::string& type() const override { return typeNameOf<MultiReactionTransfer>(); }
  void calculate(int level) override;
  // Scales the unbounded transfer in the result phases by the common factor;
  // called by calculate.
  void bound();

  // The component whose loss set "factor" below 1 in the last calculation
  // and the side (0 or 1) that would have lost it; -1 while unbounded.
  int limitingComponent() const { return limitingComponent_; }
  int limitingSide() const { return limitingSide_; }

  // the common scale of the last calculation
  Quantity VUREX_ITEM(factor, "bounding factor to prevent negative flows", 1.0, "");
  // "theta[i]": share of component i leaving in phase 1; the modules' trial
  // shares may leave [0, 1] while they converge (bound() keeps the flows),
  // so no range is declared.
  std::vector<Quantity> theta;

 private:
  int limitingComponent_ = -1;
  int limitingSide_ = -1;
};
