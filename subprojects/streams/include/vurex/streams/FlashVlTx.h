#pragma once
// FlashVlTx: the vapour-liquid flash whose K-values are unknowns, one per
// component ("kVL[<component>]", log scaler 1..100 -> 1..10), closed by the
// stream's equilibrium residuals (equal fugacities). The correlations of
// FlashVlT give only their starting values. Its phases are not ideal.

#include "vurex/streams/FlashVlT.h"

class FlashVlTx : public FlashVlT {
 public:
  // Objective "FlashVlTx"; not ideal.
  FlashVlTx();
  ~FlashVlTx() override;

  // The K-values are unknowns: nothing to refresh.
  void prepare_Flash_residuals() override;
  // FlashVl::addUnknowns, then one K-value per component; solver size
  // (density unknowns) + (components) + 3.
  void addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) override;
  // The K-value of a component the flash holds none of decides nothing
  // (neither phase's amounts nor any other row): its row is judged against
  // no magnitude at all (infinity), so it neither keeps a simultaneous
  // answer from standing nor is the one its failure names. Other rows as
  // Flash judges them.
  double residualScale(unsigned i) const override;
};
