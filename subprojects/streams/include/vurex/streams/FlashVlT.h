#pragma once
// FlashVlT: the vapour-liquid flash whose K-values follow the components'
// ideal K-value correlations (ComponentGeneric::kvli) at the flash
// temperature and pressure, refreshed before every evaluation of the
// residuals. It also takes the vapour-fraction modes: PA fixes the pressure
// and the vapour fraction, SA the molar entropy and the vapour fraction; the
// vapour fraction's set-point is alfaset_ and its residual alfaset_ - alfa.

#include "vurex/streams/FlashVl.h"
#include "vurex/value/Value.h"

class FlashVlT : public FlashVl {
 public:
  // --- construction ---------------------------------------------------------------
  // Objective "FlashVlT"; alfaset_ 0.5.
  FlashVlT();
  ~FlashVlT() override;

  // --- objective ------------------------------------------------------------------
  // PA and SA: alfaset_ - the unclipped vapour fraction; otherwise the
  // single-phase flash's residual.
  Vurex::Value calculateResidualsFlashMode() override;
  // K_i from the correlation at T [K] and P [Pa] for every component when
  // `estimate`, else only for those present in either phase; the others 1.
  void fillkvl(const Vurex::Value& P, const Vurex::Value& T, bool estimate) override;

  // --- FlashBase ------------------------------------------------------------------
  // fillkvl at the flash's P and T; in PT only for the components present.
  void prepare_Flash_residuals() override;
  // The single-phase set-points, then PA (pressure [Pa], vapour fraction)
  // and SA (molar entropy [J/(kmol*K)], vapour fraction); a value of the
  // wrong units raises ErrorUnit. `strict` is not used.
  void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                 bool strict) override;

 protected:
  Vurex::Value alfaset_; // vapour-fraction set-point
};
