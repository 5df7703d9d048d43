#pragma once
// StreamOne: a material stream with exactly one phase, a vapour, a liquid or
// a solid over any property model, chosen by the string option
// "embeddedTypePhase" (a registered phase type such as "PhaseIdeal<vapor>"
// or "PhasePengRobinson<liquid>"). That phase (tag "Tphase", position 0) is
// also the stream's total phase.
//
// The stream is its own single-phase flash: it finds the temperature and
// pressure that the flash mode fixes (PT, PH, RH, RT, PS; the phase's
// enthalpy, entropy and density are the totals) and, for an
// equation-of-state phase, the phase's density root. So the flash has 2
// unknowns and residuals, or 3 with a density root.
//
// A phase type without a property model (a total or simple phase) is
// refused at construction.

#include "vurex/phases/Generic.h"
#include "vurex/streams/StreamOneFluid.h"

#include <optional>
#include <string>

namespace Phase {
class Iapws;
}

class StreamOne : public StreamOneFluid<StreamOne> {
 public:
  // The registered type name, and the description of "embeddedTypePhase".
  static constexpr const char* typeName = "StreamOne";
  static constexpr const char* embeddedTypeDescription = "Type of the embedded phase";

  // The share by which a bubble or dew pressure must pass the stream's
  // pressure to be reported: the ideal K-values stand in for the phase
  // model's own boundary, which lies a few per cent off for other models.
  static constexpr double phaseStateMargin = 0.05;
  // The same share where the phase's own model tells its boundary, which
  // it then knows to its rounding: a state just beyond it is reported.
  static constexpr double modelPhaseStateMargin = 1e-6;

  // What the phase's own model tells of its state where it can: whether the
  // state lies beyond the model's phase boundary, the bubble (liquid) or
  // dew (vapour) pressure [Pa] there where the model gives one, and
  // otherwise what shows it beyond; for a liquid, whether what forms is a
  // second liquid (no bubble point: its stability test found a liquid
  // trial phase below the feed's plane, as water beside liquid CO2).
  struct ModelJudgement {
    bool beyond = false;
    std::optional<double> boundary;
    const char* cause = "";
    bool secondLiquid = false;
  };

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing (the virtual
  // bases are built by the language's rules) and keeps the signature alike
  // for derived classes. ErrorDynamicCast when the phase is no Phase::Generic.
  StreamOne(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
            bool mostDerived = true);
  ~StreamOne() override;

  // --- the stream's half of the flash -------------------------------------------------
  // Before each evaluation: the flash's prepare_Flash_residuals, then the
  // phase's mole fractions summed and its model prepared (prepareFluid_).
  void prepare_residuals() override;
  // The model's estimate (Stream::estimateEos), then a vapour of an equation
  // of state placed for the state at P [Pa], T [K]: where its model's root
  // there lies beyond the vapour's density bound (a supercritical fluid
  // denser than the bound, as methane at 300 K and 34 MPa), the phase takes
  // the model's own pressure, its density the whole range and that root to
  // start from; otherwise the bound and the corrected pressure it had before
  // such a state.
  void estimateEos(const Vurex::Value& P, const Vurex::Value& T) override;

  // --- the phase ------------------------------------------------------------------
  Phase::Generic& phase() const { return *fluid_; }

 protected:
  // An equation-of-state phase whose answer failed its verdict, at a set
  // pressure: where its model has a root of the phase's kind at the
  // pressure and the present temperature (Phase::stableDensityRoot), the
  // phase takes the model's own pressure, its density the whole range and
  // that root to start from, and the flash is solved again. False where the
  // model has no such root or the phase took its own pressure already.
  // A water phase (IAPWS-95) the same way from the root of its branch at
  // the pressure and the present temperature (Phase::Iapws95States): a
  // liquid the mechanically stable root of highest density, which a start
  // off the branch can miss for a density where the pressure falls.
  bool rescueFlash_(int& code) override;
  // A liquid above its bubble point or a vapour below its dew point at its
  // pressure: by its own model where that tells its phase boundary
  // (judgeByModel_), its bubble or dew pressure the model's, beyond
  // modelPhaseStateMargin; otherwise by the ideal K-values of its
  // components beyond phaseStateMargin (ComponentGeneric::kvli: the vapour
  // pressure, or Henry's constant where the component has one; a component
  // above its critical temperature without one counts as not condensing);
  // a liquid below the temperature range of a component's vapour-pressure
  // correlation, on which the ideal liquid's enthalpy and entropy rest.
  std::string phaseStateWarning_() override;

 private:
  // The judgement of the state (T [K], P [Pa]) by the phase's own model,
  // none where the model cannot tell (ideal and activity correlations):
  // water by IAPWS-95's saturation pressure below its critical temperature;
  // an equation of state a pure fluid by its saturation pressure at T (none
  // at or above its critical temperature; below it, where the search finds
  // none in the program's pressure range, by which of its two roots at the
  // state has the lower fugacity), a mixture by its root of the
  // phase's kind and the tangent-plane stability test. The model's density
  // and preparation are put back to the answer afterwards.
  std::optional<ModelJudgement> judgeByModel_(double T, double P, bool liquid);
  bool rescueWater_(Phase::Iapws& water, int& code);
};

extern template class StreamOneFluid<StreamOne>;
