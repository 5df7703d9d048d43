#pragma once
// StreamIapwsLiquidVapor: the stream of water and steam, a vapour ("Vphase",
// position 0) and a liquid ("Lphase", position 1), both "PhaseIapws", beside
// its total phase ("Tphase", outside the phase vector).
//
// The stream is its own vapour-liquid flash over FlashVlT, but supplies the
// equilibrium itself: the K-value of the component named exactly "H2O" is
// phiL / phiV from the two water phases, every other component's is 1. The
// split residual sum (y - x) then vanishes only on the saturation line; off
// it alfa is held at its bound and the phase fractions are clipped into
// [0, 1]. The other components take their total mole fraction in both
// phases.
//
// Unknowns: "T", "P", the vapour's reduced density (in [0, 1]), the
// liquid's (in [1, 4]) and "alfa"; residuals: the flash mode, the pressure,
// the two water phases' pressures and the Rachford-Rice residual. The
// vapour-fraction modes PA and SA take the vapour phase's "fraction" as
// their set-point.

#include "vurex/phases/Generic.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>
#include <vector>

class StreamIapwsLiquidVapor : public Stream, public FlashVlT {
 public:
  static constexpr const char* typeName = "StreamIapwsLiquidVapor";

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing.
  StreamIapwsLiquidVapor(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                         bool mostDerived = true);
  ~StreamIapwsLiquidVapor() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // typeName
  // A new unlinked stream with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  ObjectiveNleAd* objective() override { return this; }
  // Stream's, then alfa_ from the vapour phase's fraction.
  void initializeNonPersistents() override;

  // --- Stream ---------------------------------------------------------------------
  Stream& assign(const Stream& other) override;
  Stream& operator=(const Stream& other) override;
  MassBalanceMode representation() const override; // Nx
  // PA: "P" and the vapour phase's fraction; SA: the total phase's molar
  // entropy and the vapour phase's fraction; every other mode as
  // Stream::setFlash. A mode given by number is written into "flashoption"
  // once the flash has taken it.
  void setFlash(FlashMode fm) override;
  // The phases' compositions into the flash, every non-solid component's
  // K-value from the phases' fugacity coefficients (a solid's 1), alfa_ from
  // the vapour phase's fraction, then Stream::updateFlash.
  void estimateFlash() override;
  // The flash compositions into the phases; outside PA and SA the vapour
  // phase's fraction is alfa_ clipped into [0, 1] (NaN gives 1); the
  // liquid's is its complement; then Stream::updateFlash. ErrorSmartEnum
  // "Flash mode" with the stream's tag outside 1..7.
  void updateFlash() override;

  // --- the stream's half of the flash -------------------------------------------------
  // Nothing: the split is formed with the K-values in the equilibrium residual.
  void prepare_residuals() override;
  // Water's K-value from the phases' fugacities at P_ and T_, the split of
  // the total composition and its residual at `offset`: with water present
  // and alfa free (not PA or SA) the split residual held in range, else
  // FlashVl's Rachford-Rice residual; returns 1.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;
  // PA, SA: alfa_ from the vapour phase's fraction; otherwise the middle of
  // the range of alfa, which this stream keeps at [0, 1]. Then the split.
  void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) override;

  // --- the phases -----------------------------------------------------------------
  Phase::Generic& vapourPhase() const { return *vapour_; }
  Phase::Generic& liquidPhase() const { return *liquid_; }

 private:
  // Both water models prepare their fugacities at P_, T_ on the flash's
  // compositions.
  void prepareFugacities_();
  // The split of the total composition, with alfa's range kept at [0, 1].
  void splitOverFullRange_();
  // The equilibrium residual of a mixture with water outside PA and SA: the
  // split residual sum (y - x) held between -alfa and 1 - alfa.
  Vurex::Value splitHeldInRange_() const;

  // Views of the child phases, not owned: the total phase (null unless it
  // has properties), "Vphase" and "Lphase".
  Phase::MassMolarProperties* totalProperties_ = nullptr;
  Phase::Generic* vapour_ = nullptr;
  Phase::Generic* liquid_ = nullptr;
};
