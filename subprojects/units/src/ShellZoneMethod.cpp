// The zone method of the shell-side pressure drop.

#include "vurex/units/ShellZoneMethod.h"

#include "vurex/core/Engineering.h"
#include "vurex/utility/Diagnostic.h"

#include <initializer_list>
#include <utility>

namespace Vurex::Units {

namespace {

constexpr double pi = 3.141592653589793;

const Vurex::Value& larger(const Vurex::Value& a, const Vurex::Value& b) {
  return a.value() >= b.value() ? a : b;
}

void record(ShellZoneResult& result, const char* error) {
  result.errors[result.errorCount++] = error;
}

} // namespace

ShellZoneResult shellZonePressureDrop(const ShellGeometry& g, const ShellFluid& fluid,
                                      ShellZoneClips clips, int verbosity, const char* function) {
  using Vurex::Value;
  const bool condensing = clips == ShellZoneClips::condensing;
  const Value& V = fluid.V;
  const Value& rho = fluid.rho;
  const Value& mu = fluid.mu;
  const Value& D = g.D;
  const Value& de = g.de;
  ShellZoneResult r;

  // Geometry of the baffled shell.
  const Value Ats = pi * D * D / 4.0;
  const Value td = g.N / Ats;
  r.Lc = D * (1.0 - 2.0 * g.c);
  r.psi = acos(1.0 - 2.0 * g.c);
  r.chord = D * sin(r.psi);
  const Value sqrtTd = sqrt(td);
  r.nr = r.Lc * sqrtTd;
  r.S = g.L / (g.b + 1.0);
  const Value LtMin = 0.01 * D;
  const Value Lt = larger(D * (1.0 - de * sqrtTd), LtMin);
  if (Lt.value() <= 1.0001 * LtMin.value())
    record(r, "Free length available for cross-flow is too low");
  r.e = r.Lc / r.nr - de;
  Value pa = 1.0 + r.e / de;
  if (condensing) {
    pa = larger(pa, Value(0.851));
    if (pa.value() <= 1.0001 * 0.851) record(r, "Transverse pitch ratio is too low");
  }
  const Value pb = sqrt(2.0 * pa + 1.0) / 2.0;

  // Cross-flow zones.
  const Value Ae = r.S * Lt;
  const Value we = V * 1.0 / 2.0 / Ae;
  r.Re = rho * we * de / mu;
  const Value& Re = r.Re;
  const Value Fal =
      879.645943005142 * (pow(sqrt(pb) - 0.6, 2.0) + 0.75) / ((4.0 * pa * pb - pi) * pow(pa, 1.6));
  const Value zetal = Fal / Re;
  const Value Fat = 2.5 + 1.2 / pow(pa - 0.85, 1.08) + 0.4 * pow(pb / pa - 1.0, 3.0) -
                    0.01 * pow(pa / pb - 1.0, 3.0);
  const Value zetat = Fat / pow(Re, 0.25);
  const Value zeta = zetal + zetat * (1.0 - exp(-(Re + 200.0) / 1000.0));
  const Value deltaPc0 = zeta * r.nr * rho * we * we / 2.0;

  // Bypass around the bundle.
  if ((g.ns / r.nr).value() < 0.5) {
    r.beta = Re.value() < 100.0 ? 4.5 : 3.7;
    const Value gap = Value(0.011, "m") - r.e;
    const Value AB = r.S * (gap.value() > 0.0 ? gap : Value(0.0, "m"));
    r.fB = exp(-r.beta * (AB / Ae) * (1.0 - curt(2.0 * g.ns / r.nr)));
  } else {
    r.fB = Value(1.0);
  }

  // End zones.
  const Value nre = (r.Lc + g.c * D) * sqrtTd;
  const Value deltaPe0 = deltaPc0 * nre / r.nr;
  const Value deltaPe = deltaPe0 * r.fB;

  // Baffle windows.
  const Value Awg = D * D * r.psi / 4.0 - r.chord * D * (0.5 - g.c) / 2.0;
  r.Nw = Awg * td;
  const Value Awr = r.Nw * de * de * pi / 4.0;
  r.Aw = Awg - Awr;
  if (condensing) {
    const Value Amin = D * D * pi * 0.01 / 4.0;
    r.Aw = larger(r.Aw, Amin);
    if (r.Aw.value() <= 1.0001 * Amin.value())
      record(r, "Flow area for a window secton is too low");
  }
  const Value Uw = r.chord + r.psi * D + pi * de * r.Nw;
  const Value wp = V * 1.0 / 2.0 / r.Aw;
  const Value ww = sqrt(we * wp);
  const Value dg = 4.0 * r.Aw / Uw;
  const Value Rew = dg * ww * rho / mu;
  const Value zetaw = frictionFactor(Rew, g.eps / dg);
  const Value deltaPw = zetaw * (r.S / 2.0) / dg * rho * ww * ww / 2.0;

  // Inlet nozzle.
  const Value wn = V / (g.d1 * g.d1 * pi / 4.0);
  const Value deltaPn = rho * wn * wn / 2.0;

  // One level-5 trace line: the label, then the value.
  const auto line = [&](const char* label, const Value& value) {
    VUREX_TRACE(verbosity, 5, function, label << value);
  };
  const auto mark = [&](const char* text) { VUREX_TRACE(verbosity, 5, function, text); };
  if (condensing) {
    for (const auto& [label, value] : {std::pair<const char*, const Value*>{"N = ", &g.N},
                                       {"Ats = ", &Ats},
                                       {"de = ", &de},
                                       {"td = ", &td},
                                       {"D = ", &D},
                                       {"S = ", &r.S},
                                       {"Lt = ", &Lt},
                                       {"vdot = ", &V},
                                       {"Ae = ", &Ae},
                                       {"pa = ", &pa},
                                       {"pb = ", &pb},
                                       {"Fal = ", &Fal},
                                       {"Re = ", &Re},
                                       {"zetal = ", &zetal},
                                       {"Fat = ", &Fat},
                                       {"zetat = ", &zetat},
                                       {"zeta = ", &zeta},
                                       {"nr = ", &r.nr},
                                       {"rho = ", &rho},
                                       {"we = ", &we},
                                       {"nre = ", &nre},
                                       {"Nw = ", &r.Nw},
                                       {"Awg = ", &Awg},
                                       {"Awr = ", &Awr},
                                       {"Aw = ", &r.Aw},
                                       {"Uw = ", &Uw},
                                       {"wp = ", &wp},
                                       {"zetaw = ", &zetaw},
                                       {"S = ", &r.S},
                                       {"dg = ", &dg},
                                       {"ww = ", &ww}})
      line(label, *value);
  } else {
    line("b = ", g.b);
  }

  r.fL = Value(1.0);
  if (g.b.value() > 0.0) {
    const Value Dc = D - Value(0.004, "m");
    const Value Asmu = (pi - r.psi) * (D * D - Dc * Dc) / 4.0;
    const Value dh = de + Value(0.0005, "m");
    const Value Asru = pi * (dh * dh - de * de) / 4.0;
    const Value Asg = Asmu + Asru;
    const Value rm = Asmu / Asg;
    const Value rl = Asg / Ae;
    const Value rExp = 0.8 - 0.15 * (1.0 + rm);
    r.fL = exp(-1.33 * (1.0 + rm) * pow(rl, rExp));
    const Value deltaPc = deltaPc0 * r.fL * r.fB;
    r.deltaP = (g.b - 1.0) * deltaPc + 2.0 * deltaPe + g.b * deltaPw + deltaPn;
    if (condensing) {
      mark("b > 0");
      for (const auto& [label, value] : {std::pair<const char*, const Value*>{"rm = ", &rm},
                                         {"rl = ", &rl},
                                         {"r = ", &rExp},
                                         {"b = ", &g.b},
                                         {"deltaPc0 = ", &deltaPc0},
                                         {"fL = ", &r.fL},
                                         {"fB = ", &r.fB},
                                         {"deltaPc = ", &deltaPc},
                                         {"deltaPe0 = ", &deltaPe0},
                                         {"fB = ", &r.fB},
                                         {"deltaPe = ", &deltaPe},
                                         {"deltaPw = ", &deltaPw},
                                         {"deltaPn = ", &deltaPn}})
        line(label, *value);
    } else {
      for (const auto& [label, value] : {std::pair<const char*, const Value*>{"Asmu = ", &Asmu},
                                         {"Asru = ", &Asru},
                                         {"Asg = ", &Asg},
                                         {"rm = ", &rm},
                                         {"rl = ", &rl},
                                         {"r = ", &rExp},
                                         {"fL = ", &r.fL},
                                         {"deltaPc = ", &deltaPc}})
        line(label, *value);
    }
  } else {
    r.deltaP = 2.0 * deltaPe + deltaPw + deltaPn;
    if (condensing) mark("b <= 0");
  }
  line("deltaP_2 = ", r.deltaP);
  return r;
}

} // namespace Vurex::Units
