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
//
// A phase without a density root on its own side of the spinodal at the
// flash's T and pressure (Phase::Iapws95States) cannot be present: its
// pressure equation is replaced by ln(delta / pin) with a fixed reduced
// density (1e-5 for the vapour, 3 for the liquid), and the equilibrium
// residual by the other phase's fraction minus 1, so the flash stays square
// with that phase's fraction 0. In the density modes, whose density residual
// takes the vapour's place, the pin of the vapour goes into the pressure
// residual instead.
//
// The stream's flash runs the stream's one pipeline (Stream::go) and its
// verdict (FlashVerdict), judged at the unknowns exactly as they are. Pure
// water without a previous answer (a stream not yet calculated) starts from
// the state of pure water solved directly (IapwsDirectFlash: saturation from
// the Maxwell condition, single phases from the root on the stable branch),
// taken as it stands where it passes the verdict and polished by Newton
// steps where it does not; a stream with an answer starts Newton's method
// from it, and falls back on the direct state, solved on by Newton's method,
// where that answer fails. A direct solution that finds no state of water
// gives the error "Flash convergence failure in stream::calculate; " and its
// reason.

#include "vurex/phases/Generic.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vurex::Streams {
class IapwsDirectFlash;
}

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
  using Stream::operator=;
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
  // phase's fraction is alfa_ clipped into [0, 1] (NaN gives 1), exactly 0
  // or 1 with a phase pinned; the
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
  // Stream's, after both water models are evaluated at the present state
  // (a density mode sets no vapour pressure equation, but the enthalpy and
  // the fugacities read the model's last evaluation), with the equation of
  // a phase without a density root replaced by its pin.
  int calculateResidualsEos(std::vector<Vurex::Value>& residuals, int offset) override;
  // Stream's; in a density mode with the vapour pinned, P_ less the pin's
  // residual times 101325 Pa, so the pressure residual holds the pin.
  const Vurex::Value& calculateTotalP(const Vurex::Value& rho) override;
  // FlashVl's, except that a pinned phase has the fraction 0 and the other
  // 1: the totals then hold the phase present alone, not a pinned phase's
  // huge or tiny volume times a vapour fraction within the tolerance of 0.
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // Flash's solve; a flash without flow first drops the pins of an earlier
  // state.
  int solveFlash(bool simultaneous, bool zeroFlow) override;
  // The direct solution's reason for noAnswerCode, else Flash's message.
  std::string solverMessage(int code) override;

  // --- the phases -----------------------------------------------------------------
  Phase::Generic& vapourPhase() const { return *vapour_; }
  Phase::Generic& liquidPhase() const { return *liquid_; }

 protected:
  // --- the flash pipeline's hooks ---------------------------------------------------
  // Pure water without a previous answer starts from its direct solution.
  bool seedsFreshFlash_() const override;
  bool seedFreshFlash_() override;
  // With water present a failed Newton solve falls back on the direct
  // solution, solved on by Newton's method from there; where the direct
  // solution finds no state, noAnswerCode with its reason.
  bool hasFlashFallback_() const override;
  bool rescueFlash_(int& code) override;
  // Verdicts and polishing at the unknowns exactly as they are
  // (ExactRoundTrip).
  void judgeAnswer_(const std::function<void()>& judgement) override;
  // Newton steps only for an answer that fails its verdict.
  void polishAnswer_(FlashVerdict& verdict) override;

 private:
  // Both water models prepare their fugacities at P_, T_ on the flash's
  // compositions.
  void prepareFugacities_();
  // The split of the total composition, with alfa's range kept at [0, 1].
  void splitOverFullRange_();
  // The equilibrium residual of a mixture with water outside PA and SA: the
  // split residual sum (y - x) held between -alfa and 1 - alfa.
  Vurex::Value splitHeldInRange_() const;
  // Which phases have no density root at T_ and the imposed pressure.
  void updatePins_();
  // The unknowns from the direct solution of pure water; false with the
  // reason when there is none.
  bool placeDirectSolution_(std::string& reason);
  bool waterPresent_() const;
  // True when no component but water has a fraction.
  bool onlyWaterPresent_() const;

  // Views of the child phases, not owned: the total phase (null unless it
  // has properties), "Vphase" and "Lphase".
  Phase::MassMolarProperties* totalProperties_ = nullptr;
  Phase::Generic* vapour_ = nullptr;
  Phase::Generic* liquid_ = nullptr;

  std::unique_ptr<Vurex::Streams::IapwsDirectFlash> direct_;
  bool vapourPinned_ = false;
  bool liquidPinned_ = false;
  std::string failure_;
  Vurex::Value pinnedPressure_;
  Vurex::Value pinnedFraction_; // what Fraction hands out for a pinned state
};
