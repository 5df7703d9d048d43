#pragma once
// StreamTwoFluids<F, Names>: what the streams that split their fluid into
// phase 0 ("Vphase") and phase 1 ("Lphase") by the flash class F share
// (StreamTwo and StreamTwoSolid).
//
// Both fluid phases are property-model phases (Phase::Generic) of the
// registered types in the string options "embeddedTypePhase[0]" and
// "embeddedTypePhase[1]"; beside them the stream has its total phase
// ("Tphase", outside the phase vector). The derived stream adds the fluid
// phases (and any further phase) to the layout this base prepares, and keeps
// its own residual preparation and estimates.
//
// Names supplies the instance's names:
//   static constexpr const char* typeName;  // the registered type name
//   static constexpr const char* className; // the class in messages
// Messages and trace lines name the instance by Names::className (for
// example "StreamTwo<class FlashVl>::updateFlash").

#include "vurex/persistency/Type.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

template <class F, class Names>
class StreamTwoFluids : public Stream, public F {
 public:
  static constexpr const char* typeName = Names::typeName;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // Names::typeName
  ObjectiveNleAd* objective() override { return this; }

  // --- Stream ---------------------------------------------------------------------
  using Stream::operator=;
  MassBalanceMode representation() const override; // Nx
  // PA: the pressure "P" and the fraction of phase 0 as set-points; SA: the
  // total phase's molar entropy and the fraction of phase 0; every other mode
  // as Stream::setFlash. fm 0 takes the mode named by "flashoption"; a mode
  // given by number is written there once the flash has taken it.
  void setFlash(FlashMode fm) override;
  // The flash compositions into the fluid phases, then their fractions from
  // Fraction (phase 0's stays the set-point in PA and SA), then
  // Stream::updateFlash. ErrorSmartEnum "Flash mode" with the stream's tag
  // outside 1..7.
  void updateFlash() override;
  // With K-value unknowns, except for two liquids: when the flash is not
  // ideal, the flash solved once with the ideal K-value residuals, so that
  // the real flash starts from there.
  void precompute_isIdeal() override;

  // --- options --------------------------------------------------------------------
  // "embeddedTypePhase[0]", "embeddedTypePhase[1]": the fluid phases' types.
  std::vector<String> embeddedTypePhase;

 protected:
  // Whether the flash class has K-value unknowns (FlashVlTx and FlashLlTx),
  // is the liquid-liquid flash, or has K-value correlations (all but FlashVl).
  static constexpr bool hasKValueUnknowns = std::is_base_of_v<FlashVlTx, F>;
  static constexpr bool isLiquidLiquid = std::is_base_of_v<FlashLlTx, F>;
  static constexpr bool hasCorrelationKValues = std::is_base_of_v<FlashVlT, F>;

  // The node creator's arguments, the number of positions in the phase
  // vector and the constructor's qualified name `self` (its "Entered" trace
  // line and errors): reads "embeddedTypePhase" and the options, then adds
  // the total phase.
  StreamTwoFluids(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                  int phaseCount, const char* self);
  ~StreamTwoFluids() override;
  // Once phase0_ and phase1_ are set and every phase is added: the flash's
  // phase indices, postconstruct_, the objective's name
  // "<kind>[Liquid:<type 1>, Vapor:<type 0>]:<full tag>" and the "Done" trace.
  void finishConstruction_(int id, const char* kind, const char* self);

  // The phases' compositions into the flash, then sumsAndModels_; with
  // K-value correlations the K-values as well: 1e-100 for a solid component,
  // from the fugacities with K-value unknowns while not ideal, else the
  // correlation at T_ and P_.
  void estimateFromPhases_();
  // The phases' stored compositions into the flash, with their sums. A
  // restored stream is not estimated again: without them its first PT
  // evaluation would count every component as absent, so every K-value
  // would be 1, every residual 0, and the solver would accept the stored
  // split at once.
  void compositionsFromPhases_();
  // The sums of both flash compositions, and both property models prepared
  // at T_ on them.
  void sumsAndModels_();
  // Both property models prepare their fugacities at P_, T_ on the flash's
  // compositions.
  void prepareFugacities_();
  // The K-value residual of component k into residuals[first + 1 + k]:
  //   K_k for a solid component, ln K_k - ln Kid_k while the flash is ideal
  //   (Kid_k the correlation), ln K_k + ln phi0_k - ln phi1_k otherwise.
  // Without `fluids` only the solid components' rows, the phases'
  // fugacities not prepared: the caller writes the others.
  void kValueResiduals_(std::vector<Vurex::Value>& residuals, std::size_t first,
                        bool fluids = true);

  // Views of the child phases, not owned: the total phase (null unless it
  // has properties), "Vphase" and "Lphase".
  Phase::MassMolarProperties* totalProperties_ = nullptr;
  Phase::Generic* phase0_ = nullptr;
  Phase::Generic* phase1_ = nullptr;
};
