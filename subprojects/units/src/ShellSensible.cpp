// The sensible shell side: tube-bank Nusselt number with its correction
// factors, and the zone pressure drop on mean properties.

#include "vurex/units/ShellSensible.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Units::ShellZoneClips;
using Vurex::Utility::withCallerTrail;

// Rates a shell side that keeps its phase, on properties averaged between inlet and outlet.
// preCalculate runs the zone method first, for deltaP_2 and the baffle geometry, then corrections
// derives velocities and correction factors from that result, and nusselt turns the Reynolds and
// Prandtl numbers into the film coefficient U2. That order is fixed, since corrections reads
// fields that only the zone method fills.
ShellSensible::ShellSensible(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : ShellAndTube(defaults, id, store, parent, root) {
  constexpr const char* self = "ShellSensible::ShellSensible";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  U2.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

ShellSensible::~ShellSensible() = default;

// Positional as well: a new or moved field in ShellGeometry must be matched here and in
// ShellCondensing.
Vurex::Units::ShellGeometry ShellSensible::shellGeometry() const {
  return {N, L, de, eps, D, b, c, ns, d1};
}

// Each limit belongs to the band above it: Re = 500 already takes {0.71, 0.5} and Re = 1000 takes
// {0.35, 0.63}.
std::pair<double, double> ShellSensible::nusseltConstants(double Re) {
  if (Re < 500.0) return {1.04, 0.4};
  if (Re < 1000.0) return {0.71, 0.5};
  if (Re < 200000.0) return {0.35, 0.63};
  return {0.031, 0.8};
}

// The last factor corrects for the wall temperature and is 1 when Pr equals Prw. Re = 10000 with
// Pr = Prw = 5 gives 0.35 * 331 * 1.785, about 207.
Value ShellSensible::nusselt(const Value& Re, const Value& Pr, const Value& Prw) {
  const auto [C, m] = nusseltConstants(Re.value());
  return C * pow(Re, m) * pow(Pr, 0.36) * pow(Pr / Prw, 0.25);
}

ShellSensible::Corrections ShellSensible::corrections(const Vurex::Units::ShellGeometry& g,
                                                      const Vurex::Units::ShellZoneResult& z,
                                                      const Vurex::Units::ShellFluid& fluid) {
  Corrections r;
  // Velocity through one baffle spacing L / (b + 1), on the mean of shell diameter and baffle
  // chord as width.
  r.w = (g.b + 1.0) * fluid.V / (g.L * (g.D + z.chord) / 2.0);
  // Narrows the flow from the pitch e + de to the gap e: with de = 20 mm and e = 5 mm, wmax is 5
  // times w.
  r.wmax = r.w * (z.e + g.de) / z.e;
  r.Re = fluid.rho * r.wmax * g.de / fluid.mu;

  // Baffle cut; the middle term is x * sin(acos x) once.
  const Value x = z.Lc / (g.D - Value(0.011, "m"));
  const Value Fc = (pi + x * sin(acos(x)) - 2.0 * acos(x)) / pi;
  r.Jc = 0.55 + 0.72 * Fc;

  // Leakage: shell-to-baffle clearance 4 mm and tube-to-baffle clearance
  // 0.5 mm on the diameter, for the tubes that pass through a baffle.
  const Value Ssb = (pi - z.psi) * g.D * Value(0.004, "m") / 2.0;
  // Nw tubes lie in the window and have no hole in the baffle, so they are taken off.
  const Value Stb = (g.N - z.Nw) * pi * g.de * Value(0.0005, "m") / 2.0;
  const Value rs = Ssb / (Ssb + Stb);
  const Value rlm = (Ssb + Stb) / z.Aw;
  r.Jl = 0.44 * (1.0 - rs) + (1.0 - 0.044 * (1.0 - rs)) * exp(-2.2 * rlm);

  // Few tube rows at low Reynolds numbers.
  r.ReD = fluid.rho * r.w * g.D / fluid.mu;
  // The line between ReD 20 and 100 meets both outer branches. With nr = 20, JrL is 0.883, and ReD
  // = 60 gives 1 - 0.117 * 40 / 80 = 0.941.
  const Value JrL = pow(10.0 / z.nr, 0.18);
  if (r.ReD.value() < 20.0)
    r.Jr = JrL;
  else if (r.ReD.value() > 100.0)
    r.Jr = Value(1.0);
  else
    r.Jr = 1.0 - (1.0 - JrL) * (100.0 - r.ReD) / 80.0;
  return r;
}

void ShellSensible::preCalculate() {
  constexpr const char* self = "ShellSensible::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    Stream& inlet = in2();
    Stream& outlet = out2();
    auto* in = &inlet.totalProperties(self);
    auto* out = &outlet.totalProperties(self);
    // The arithmetic means below make sense only without a phase change between inlet and outlet.
    requireInvariant(out->phaseType() == in->phaseType(), self,
                     "out->phaseType() == in->phaseType()", "ShellSensible");
    const Vurex::Units::ShellFluid mean{
        (in->vdot + out->vdot) / 2.0, (in->rho + out->rho) / 2.0,
        (in->mu(inlet.pressure, inlet.temperature) + out->mu(outlet.pressure, outlet.temperature)) /
            2.0};
    const Value k = (in->kappa(inlet.pressure, inlet.temperature) +
                     out->kappa(outlet.pressure, outlet.temperature)) /
                    2.0;
    const Value cp = (in->cp + out->cp) / 2.0;

    const Vurex::Units::ShellGeometry geometry = shellGeometry();
    const Vurex::Units::ShellZoneResult zones = Vurex::Units::shellZonePressureDrop(
        geometry, mean, ShellZoneClips::sensible, verbosity_, self);
    for (std::size_t i = 0; i < zones.errorCount; ++i)
      addError(zones.errors[i]);
    deltaP_2 = zones.deltaP;

    const Corrections factors = corrections(geometry, zones, mean);
    Re_2 = factors.Re;
    Pr_2 = cp * mean.mu / k;
    // The wall temperature is estimated as the mean of both sides' outlet temperatures, so out1
    // must already hold a temperature.
    const Value Tw = (out1().temperature + outlet.temperature) / 2.0;
    Value prandtlWall;
    in->prandtl(inlet.pressure, Tw, prandtlWall);
    Pr_w2 = prandtlWall;
    Nu_2 = nusselt(Re_2, Pr_2, Pr_w2);
    // Nu_2 is based on de, so k / de makes it a film coefficient. Jc, Jl and Jr follow the
    // geometry and the flow; 1.0 and 0.9 are fixed factors.
    U2 = factors.Jc * factors.Jl * 1.0 * 0.9 * factors.Jr * Nu_2 * k / de;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
