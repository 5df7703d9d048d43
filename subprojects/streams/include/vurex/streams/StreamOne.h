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
  // pressure, beyond phaseStateMargin: by the saturation of its own model
  // where it tells one (modelSaturationPressure_), otherwise by the ideal
  // K-values of its components (ComponentGeneric::kvli: the vapour
  // pressure, or Henry's constant where the component has one; a component
  // above its critical temperature without one counts as not condensing);
  // a liquid below the temperature range of a component's vapour-pressure
  // correlation, on which the ideal liquid's enthalpy and entropy rest.
  std::string phaseStateWarning_() override;

 private:
  // The saturation pressure [Pa] at T of the phase's own model where it
  // tells one: IAPWS-95's below the critical temperature; none otherwise.
  std::optional<double> modelSaturationPressure_(double T);
  bool rescueWater_(Phase::Iapws& water, int& code);
};

extern template class StreamOneFluid<StreamOne>;
