#pragma once
// StreamTwoSolid<F>: the material stream with a vapour, a liquid and one
// inert solid phase, over the vapour-liquid flash class F:
//
//   instance                  type               K-values
//   StreamTwoSolid<FlashVlT>  "StreamSolidVlT"   component correlations at T and P
//   StreamTwoSolid<FlashVlTx> "StreamSolidVlTx"  unknowns closed by equal fugacities
//
// Layout. Beside its total phase ("Tphase", outside the phase vector) the
// stream has "Vphase" (position 0) and "Lphase" (position 1) of the
// registered types held in "embeddedTypePhase[0]" and "embeddedTypePhase[1]"
// (property-model phases that are not solids), and "Sphase"
// ("PhaseIdeal<solid>", position 2, phase index solid1).
//
// The solid takes no part in the equilibrium. Before every evaluation of the
// flash residuals the solid components are split off the total composition
// into "Sphase"; the rest, renormalised, is the fluid composition zFluid_,
// which the flash splits into vapour and liquid with alfa_ the vapour's share
// of the fluid. The stream reports shares of the whole stream: the vapour
// alfa_ * fluidFraction_, the liquid (1 - alfa_) * fluidFraction_, each also
// from the clipped alfa of the same evaluation. The solid's enthalpy, entropy
// and volume count in the totals. updateFlash writes the shares of the
// whole stream into the fluid phases; the solid keeps the fraction of the
// last split.
//
// Unknowns: "T", "P", one reduced density per equation-of-state fluid phase,
// "alfa" and, for StreamSolidVlTx, one K-value per component. Equilibrium
// residuals, from index i0:
//   f[i0]          the Rachford-Rice residual of the fluid's split; while the
//                  stream has no fluid, 0 with the slope of alfa, so that the
//                  system stays regular and alfa keeps its value;
//   f[i0 + 1 + k]  (StreamSolidVlTx) K_k for a solid component, ln K_k -
//                  ln Kid_k while the flash is ideal, else
//                  ln K_k + ln phiV_k - ln phiL_k.
//
// Messages and trace lines name the instance as "StreamTwoSolid<class F>"
// (for example "StreamTwoSolid<class FlashVlT>::X").

#include "vurex/phases/Generic.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamTwoFluids.h"
#include "vurex/value/Value.h"

#include <memory>
#include <vector>

// The names of the instance over flash class F; specialised below with
//   static constexpr const char* typeName;  // the registered type name
//   static constexpr const char* className; // the class in messages
template <class F>
struct StreamTwoSolidNames;

template <class F>
class StreamTwoSolid : public StreamTwoFluids<F, StreamTwoSolidNames<F>> {
 public:
  using Names = StreamTwoSolidNames<F>;

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing. A fluid
  // phase type without a property model raises ErrorDynamicCast, a solid
  // one ErrorBrowsing "Unsupported option" for its option.
  StreamTwoSolid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                 bool mostDerived = true);
  ~StreamTwoSolid() override;

  // --- Model ----------------------------------------------------------------------
  // A new unlinked stream of this instance from the current defaults, with
  // this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  // StreamSolidVlT: initializeNonPersistentsCommon. StreamSolidVlTx: the
  // fluid models prepared on the phases' compositions, the common part, then
  // estimateFlash, with its trace lines at every verbosity.
  void initializeNonPersistents() override;

  // --- Stream ---------------------------------------------------------------------
  // The phases' compositions into the flash, K-values (1e-100 for a solid
  // component), the shares from the phase fractions, alfa_ by the rule of
  // vapourFractionFromPhases_, then Stream::updateFlash.
  void estimateFlash() override;
  // StreamTwoFluids' update; then, in the vapour-fraction modes (PA, SA) of a
  // stream whose last split found no solid, the liquid takes the rest of the
  // vapour's set-point, so that the empty solid phase holds no amount.
  void updateFlash() override;

  // --- the stream's half of the flash -------------------------------------------------
  // The flash's K-values, the solids split off, the shares of the whole
  // stream, the split of the fluid, the sums of both compositions and the
  // three property models prepared at T_.
  void prepare_residuals() override;
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;
  // PA, SA: alfa_ from the phase fractions; otherwise the K-value estimates
  // at P [Pa] and T [K] and alfa_ in the middle of the range that the total
  // composition (solids included) admits. Then the solids and the split.
  void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) override;
  // Shares of the whole stream: the vapour's and the liquid's (clipped or
  // not), the solid's for solid1 itself; 0 for any other index.
  Vurex::Value& Fraction(Vurex::Utility::PhaseIndex index, bool clipped) override;
  // The vapour's, the liquid's or the solid's composition; any other index
  // raises ErrorBrowsing "Unsupported option".
  Vector X(Vurex::Utility::PhaseIndex index) override;
  // The sum of the vapour's or of the liquid's composition, else 0.
  Vurex::Value& eosRoot(Vurex::Utility::PhaseIndex index) override;

  // --- the phases and the shares -------------------------------------------------------
  Phase::Generic& vapourPhase() const { return *this->phase0_; }
  Phase::Generic& liquidPhase() const { return *this->phase1_; }
  Phase::Generic& solidPhase() const { return *solid_; }
  const Vurex::Value& fluidFraction() const { return fluidFraction_; }
  const Vurex::Value& vaporFraction() const { return vaporFraction_; }
  const Vurex::Value& vaporFractionClipped() const { return vaporFractionClipped_; }
  const Vurex::Value& liquidFraction() const { return liquidFraction_; }
  const Vurex::Value& liquidFractionClipped() const { return liquidFractionClipped_; }
  const std::vector<Vurex::Value>& zFluid() const { return zFluid_; }

 protected:
  // The body of initializeNonPersistents after the fluid models: Stream's,
  // then alfa_, the fluid fraction and the shares from the phase fractions.
  void initializeNonPersistentsCommon();

 private:
  // alfa_ from the phase fractions: 0 when the vapour's is exactly 0, else
  // the vapour's share of the fluid while the solid's is below 1, else 0.5.
  void vapourFractionFromPhases_();
  // The solids into "Sphase", the rest into zFluid_ and fluidFraction_.
  void splitSolids_();

  Vurex::Value fluidFraction_;
  Vurex::Value vaporFraction_;
  Vurex::Value vaporFractionClipped_;
  Vurex::Value liquidFraction_;
  Vurex::Value liquidFractionClipped_;
  std::vector<Vurex::Value> zFluid_;
  // The solid phase ("Sphase"), not owned.
  Phase::Generic* solid_ = nullptr;
  Vurex::Value none_; // what Fraction and eosRoot hand out for other phases
};

// ---- the two instances ------------------------------------------------------------------

template <>
struct StreamTwoSolidNames<FlashVlT> {
  static constexpr const char* typeName = "StreamSolidVlT";
  static constexpr const char* className = "StreamTwoSolid<class FlashVlT>";
};

template <>
struct StreamTwoSolidNames<FlashVlTx> {
  static constexpr const char* typeName = "StreamSolidVlTx";
  static constexpr const char* className = "StreamTwoSolid<class FlashVlTx>";
};

extern template class StreamTwoFluids<FlashVlT, StreamTwoSolidNames<FlashVlT>>;
extern template class StreamTwoFluids<FlashVlTx, StreamTwoSolidNames<FlashVlTx>>;
extern template class StreamTwoSolid<FlashVlT>;
extern template class StreamTwoSolid<FlashVlTx>;
