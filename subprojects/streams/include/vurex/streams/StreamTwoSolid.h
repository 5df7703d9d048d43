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
// and volume count in the totals.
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

#include "vurex/persistency/Type.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>
#include <vector>

// The names of the instance over flash class F; specialised below with
//   static constexpr const char* typeName;  // the registered type name
//   static constexpr const char* className; // the class in messages
template <class F>
struct StreamTwoSolidNames;

template <class F>
class StreamTwoSolid : public Stream, public F {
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
  const std::string& type() const override; // Names::typeName
  // A new unlinked stream of this instance from the current defaults, with
  // this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  ObjectiveNleAd* objective() override { return this; }
  // StreamSolidVlT: initializeNonPersistentsCommon. StreamSolidVlTx: the
  // fluid models prepared on the phases' compositions, the common part, then
  // estimateFlash, with its trace lines at every verbosity.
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
  // The phases' compositions into the flash, K-values (1e-100 for a solid
  // component), the shares from the phase fractions, alfa_ by the rule of
  // vapourFractionFromPhases_, then Stream::updateFlash.
  void estimateFlash() override;
  // The flash compositions into the fluid phases, then the shares of the
  // whole stream as their fractions (the vapour's stays the set-point in PA
  // and SA), then Stream::updateFlash. ErrorSmartEnum "Flash mode" with the
  // stream's tag outside 1..7.
  void updateFlash() override;
  // StreamSolidVlTx: when the flash is not ideal, the flash solved once with
  // the ideal K-value residuals.
  void precompute_isIdeal() override;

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
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // The vapour's, the liquid's or the solid's composition; any other index
  // raises ErrorBrowsing "Unsupported option".
  Vector X(PhaseIndex index) override;
  // The sum of the vapour's or of the liquid's composition, else 0.
  Vurex::Value& eosRoot(PhaseIndex index) override;

  // --- the phases and the shares -------------------------------------------------------
  Phase::Generic& vapourPhase() const { return *vapour_; }
  Phase::Generic& liquidPhase() const { return *liquid_; }
  Phase::Generic& solidPhase() const { return *solid_; }
  const Vurex::Value& fluidFraction() const { return fluidFraction_; }
  const Vurex::Value& vaporFraction() const { return vaporFraction_; }
  const Vurex::Value& vaporFractionClipped() const { return vaporFractionClipped_; }
  const Vurex::Value& liquidFraction() const { return liquidFraction_; }
  const Vurex::Value& liquidFractionClipped() const { return liquidFractionClipped_; }
  const std::vector<Vurex::Value>& zFluid() const { return zFluid_; }

  // --- options --------------------------------------------------------------------
  // "embeddedTypePhase[0]", "embeddedTypePhase[1]": the fluid phases' types.
  std::vector<String> embeddedTypePhase;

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
  // Both fluid models prepare their fugacities at P_, T_ on the flash's
  // compositions.
  void prepareFugacities_();

  Vurex::Value fluidFraction_;
  Vurex::Value vaporFraction_;
  Vurex::Value vaporFractionClipped_;
  Vurex::Value liquidFraction_;
  Vurex::Value liquidFractionClipped_;
  std::vector<Vurex::Value> zFluid_;
  // Views of the child phases, not owned.
  Phase::MassMolarProperties* totalProperties_ = nullptr;
  Phase::Generic* vapour_ = nullptr;
  Phase::Generic* liquid_ = nullptr;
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

extern template class StreamTwoSolid<FlashVlT>;
extern template class StreamTwoSolid<FlashVlTx>;
