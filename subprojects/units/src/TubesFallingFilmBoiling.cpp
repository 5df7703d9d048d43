// The falling-film tube side: Kunz-Yerazunis film coefficient and the
// vapour's pressure drop.

#include "vurex/units/TubesFallingFilmBoiling.h"

#include "vurex/core/Engineering.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/DiagramReadings.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// Compared with the bare numbers of the vapour mass flows in preCalculate. Below it at the outlet,
// both vapour drops are set to zero; below it at the inlet only, just the inlet's share of the
// acceleration drop is left out.
constexpr double vapourThreshold = Vurex::Units::UnitSolverTolerances::noVapourFlow;
} // namespace

TubesFallingFilmBoiling::TubesFallingFilmBoiling(Defaults defaults, int id, Persistency* store,
                                                 Node* parent, Node* root)
    : ShellAndTube(defaults, id, store, parent, root) {
  constexpr const char* self = "TubesFallingFilmBoiling::TubesFallingFilmBoiling";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  // preCalculate assigns U1 on each pass, so it is declared a result here instead of keeping the
  // role the base class gave it.
  U1.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

TubesFallingFilmBoiling::~TubesFallingFilmBoiling() = default;

void TubesFallingFilmBoiling::preCalculate() {
  constexpr const char* self = "TubesFallingFilmBoiling::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    Stream& inlet = in1();
    Stream& outlet = out1();
    // Lphase wins when the outlet has both children. The tag alone does not prove the phase is a
    // liquid, which is why phaseType is tested after the cast.
    const char* liquidTag = outlet.hasChild("Lphase")   ? "Lphase"
                            : outlet.hasChild("Xphase") ? "Xphase"
                                                        : nullptr;
    if (liquidTag == nullptr)
      throw ErrorBrowsing(self, fullTag().c_str(), type().c_str(),
                          "Lphase or Xphase required in 1st outlet stream");
    auto& film = *my_cast<Phase::MassMolarProperties*>(&outlet.child(liquidTag), self);
    if (film.phaseType() != PhaseType::liquid)
      throw ErrorBrowsing(self, fullTag().c_str(), type().c_str(),
                          "liquid phase required in 1st outlet stream");
    const Value& Pout = outlet.pressure;
    const Value& Tout = outlet.temperature;
    const Value mu = film.mu(Pout, Tout);
    const Value k = film.kappa(Pout, Tout);
    VUREX_TRACE(verbosity_, 4, self, "mu_L1 = " << mu << " k_L1 = " << k << " cp_L1 = " << film.cp);
    const Value g(9.806, "m/s2");

    // Film Reynolds number 4 Gamma / mu, with Gamma the outlet liquid's mass flow over pi N de.
    // Gamma = 0.2 kg/m/s and mu = 0.0004 Pa s give 2000.
    Re_L1 = 4.0 * (film.mdot / pi / N / de) / mu;
    Pr_L1 = film.cp * mu / k;
    // The reading works on bare numbers, as both arguments are dimensionless. Exactly 0 is its
    // mark for a point off the diagram, and since U1 is proportional to it, it must not pass
    // unnoticed.
    Ky_L1 = Value(Vurex::Units::kunzYerazunisReading(Re_L1.value(), Pr_L1.value()));
    if (Ky_L1.value() == 0.0) addError("Kunz-Yerazunis correlation out-of-range");
    const Value& rho = film.rho;
    // The cube root has the unit W/m2/K, so the dimensionless reading scales it straight to a
    // coefficient.
    U1 = Ky_L1 * curt(rho * rho * g * k * k * k / (mu * mu));

    auto& vapourIn = *my_cast<Phase::MassMolarProperties*>(&inlet.child("Vphase"), self);
    auto& vapourOut = *my_cast<Phase::MassMolarProperties*>(&outlet.child("Vphase"), self);
    const Value& mVin = vapourIn.mdot;
    const Value& mVout = vapourOut.mdot;
    const Value& rhoVin = vapourIn.rho;
    const Value& rhoVout = vapourOut.rho;
    // Both drops are written here too, so that deltaP_1 below never sums values left from an
    // earlier pass.
    if (mVout.value() < vapourThreshold) {
      deltaP_A1 = Value(0.0, "Pa");
      deltaP_V1 = Value(0.0, "Pa");
    } else {
      // The difference in G^2 / (2 rho) between the ends. A vapour-free inlet with mVout / At = 10
      // kg/m2/s and rhoVout = 1 kg/m3 gives 100 / 1 / 2 = 50 Pa.
      if (mVin.value() < vapourThreshold)
        deltaP_A1 = mVout * mVout / rhoVout / (At * At) / 2.0;
      else
        deltaP_A1 = (mVout * mVout / rhoVout - mVin * mVin / rhoVin) / (At * At) / 2.0;
      const Value muV = vapourOut.mu(Pout, Tout);
      // The mean of both vapour flows, but with the outlet's viscosity.
      Re_V1 = ((mVin + mVout) / 2.0) * di / muV / At;
      const Value friction = frictionFactor(Re_V1, ed);
      // The 4 joins the 2 of the dynamic head and the 2 of averaging both ends: equal ends of 100
      // Pa each give 200 / 4 = 50 Pa, the same as 100 / 2.
      deltaP_V1 =
          friction * L / di * (mVin * mVin / rhoVin + mVout * mVout / rhoVout) / (At * At) / 4.0;
    }
    deltaP_1 = deltaP_V1 + deltaP_A1;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
