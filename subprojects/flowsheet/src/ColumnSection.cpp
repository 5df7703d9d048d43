// The column section: a two-couple stage cascade with its pressure profile,
// its hydraulic properties and its adiabatic check.

#include "vurex/flowsheet/ColumnSection.h"

#include <cmath>
#include <string>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The cascade's settings: a copy of the options (the section's own tag and
// description reach the virtual bases directly) with the vapour couple 0
// rising and the liquid couple 1 as reference, whatever the settings carry.
Defaults cascadeSettings(const Defaults& defaults) {
  Defaults settings = defaults.forChild("", "");
  settings.replaceInteger("nStreams", 2)
      .replaceInteger("referenceStream", 1)
      .replaceString("option[0]", "bottomtop");
  return settings;
}

// The liquid phase of `stream`: "Lphase", else "Xphase", else the total phase.
Phase::MassMolarProperties& liquidPhase(Stream& stream, const char* caller) {
  for (const char* tag : {"Lphase", "Xphase"})
    if (stream.hasChild(tag)) return *my_cast<Phase::MassMolarProperties*>(&stream.at(tag), caller);
  return stream.totalProperties(caller);
}

} // namespace

// Model and VertexBase are virtual bases, so the most derived class initialises them itself. They
// get the unaltered defaults here, while MultiStage gets the altered copy. Its empty tag and
// description therefore never replace the section's own.
ColumnSection::ColumnSection(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MultiStage(cascadeSettings(defaults), id, store, parent, root) {
  constexpr const char* self = "ColumnSection::ColumnSection";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options = " << defaults);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

ColumnSection::~ColumnSection() = default;

const std::string& ColumnSection::type() const {
  return FlowsheetTypeNames::columnSection;
}

// Reads the four streams that cross the ends of the cascade and stores their flows, densities,
// viscosities and surface tensions. Nothing is solved here, so the results are only as current as
// the state of those streams.
void ColumnSection::calculateProperties() {
  constexpr const char* self = "ColumnSection::calculateProperties";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    const int n = nStage.value();
    // Stage 0 is the top and stage n - 1 the bottom: the rising vapour leaves from the first and
    // the liquid from the last. With n = 10 the bottom stream is that of stage 9. At least one
    // stage is needed for these names to exist.
    Stream& top = *my_cast<Stream*>(&at(streamname(0, 0)), self);
    Stream& bottom = *my_cast<Stream*>(&at(streamname(1, n - 1)), self);
    Stream& gasFeed = *my_cast<Stream*>(&at("FA"), self);
    Stream& liquidFeed = *my_cast<Stream*>(&at("FB"), self);

    // The flows are counter-current, so each end pairs a leaving stream with an entering one: the
    // top has the leaving vapour and the liquid feed, the bottom the gas feed and the leaving
    // liquid.
    Gtop = top.totalProperties(self).mdot;
    Gbtm = gasFeed.totalProperties(self).mdot;
    Ltop = liquidFeed.totalProperties(self).mdot;
    Lbtm = bottom.totalProperties(self).mdot;
    rhoGtop = top.totalProperties(self).rho;
    rhoGbtm = gasFeed.totalProperties(self).rho;
    rhoLtop = liquidFeed.totalProperties(self).rho;
    rhoLbtm = bottom.totalProperties(self).rho;

    // Surface tension and liquid viscosity are taken from the liquid phase alone, whereas the flow
    // and density above belong to the total stream. The two differ when a liquid stream also
    // carries vapour.
    Phase::MassMolarProperties& liquidTop = liquidPhase(liquidFeed, self);
    sigmaTop = liquidTop.sigma(liquidFeed.pressure, liquidFeed.temperature);
    etaLtop = liquidTop.mu(liquidFeed.pressure, liquidFeed.temperature);
    Phase::MassMolarProperties& liquidBottom = liquidPhase(bottom, self);
    sigmaBtm = liquidBottom.sigma(bottom.pressure, bottom.temperature);
    etaLbtm = liquidBottom.mu(bottom.pressure, bottom.temperature);

    etaGtop = top.totalProperties(self).mu(top.pressure, top.temperature);
    etaGbtm = gasFeed.totalProperties(self).mu(gasFeed.pressure, gasFeed.temperature);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// The profile is linear and dP is the step per stage, not the drop over the whole section. With P0
// = 100000, dP = 200 and three stages, the stages get 100000, 100200 and 100400, so a positive dP
// raises the pressure towards the bottom.
void ColumnSection::setPressureProfile(Value P0, Value dP) {
  constexpr const char* self = "ColumnSection::setPressureProfile";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    const int n = I("nStage");
    for (int i = 0; i < n; ++i)
      at(stagename(i)).Q("P") = P0 + dP * static_cast<double>(i);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// After the cascade's own checks, one error is added for each stage whose duty lies outside the
// band. The absolute value catches heat added as well as heat removed, and a duty exactly on the
// limit is accepted.
void ColumnSection::post(int solutionMode, unsigned level) {
  constexpr const char* self = "ColumnSection::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    MultiStage::post(solutionMode, level);
    for (int i = 0; i < nStage.value(); ++i)
      if (std::fabs(at(stagename(i)).Q("duty").value()) > adiabaticDutyBand)
        addError("non-adiabatic equilibrium stage");
  });
}

// The cascade is set up first, so the stage settings written below override whatever it left in
// the same fields.
void ColumnSection::setup() {
  constexpr const char* self = "ColumnSection::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  MultiStage::setup();
  for (int i = 0; i < nStage.value(); ++i) {
    Object& stage = at(stagename(i));
    // With a duty of 0 W, each stage is specified as adiabatic. This is the condition that post()
    // later tests on the results.
    stage.S("option") = "PH";
    stage.Q("duty").set(0.0, "W");
  }
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
