// The zone method of the shell-side pressure drop.

#include "vurex/units/ShellZoneMethod.h"

#include "vurex/core/Engineering.h"
#include "vurex/utility/Diagnostic.h"

#include <initializer_list>
#include <utility>

namespace Vurex::Units {

namespace {

// Computes the shell-side pressure drop as a sum of cross-flow zones, end zones, baffle windows
// and the inlet nozzle. shellZonePressureDrop runs one helper per part; each returns its own
// intermediate values and leaves what later steps or the caller need in the shared
// ShellZoneResult. Helpers therefore depend on their order: geometry, cross-flow, bypass, then the
// rest. The condensing mode puts floors under the pitch ratio and the window area, and traces
// more. Range problems are recorded as messages and the calculation goes on.
constexpr double pi = 3.141592653589793;

// Returns a reference to one of its arguments, so a result built from a temporary must be copied
// within the same statement, as the callers do. A NaN in a fails the comparison and yields b.
const Vurex::Value& larger(const Vurex::Value& a, const Vurex::Value& b) {
  return a.value() >= b.value() ? a : b;
}

// Stores the pointer, not the text, so pass string literals. One run can record three messages at
// most: free length, pitch ratio and window area. A further check needs room in errors.
void record(ShellZoneResult& result, const char* error) {
  result.errors[result.errorCount++] = error;
}

// The baffled shell's tube field: the cross-flow free length Lt and the
// pitch ratios pa, pb.
struct TubeField {
  Vurex::Value Ats;
  // Tubes per unit of shell cross-section; its root is the inverse of the mean tube pitch. 200
  // tubes in a 0.5 m shell give 1019 per m2, a root of 31.9 per m and a pitch of 31.3 mm.
  Vurex::Value td;
  Vurex::Value sqrtTd;
  Vurex::Value Lt;
  Vurex::Value pa;
  Vurex::Value pb;
};

TubeField baffledShell(const ShellGeometry& g, bool condensing, ShellZoneResult& r) {
  using Vurex::Value;
  const Value& D = g.D;
  const Value& de = g.de;
  const Value Ats = pi * D * D / 4.0;
  const Value td = g.N / Ats;
  // Lc is the height between the two baffle cuts and psi half the angle a cut spans at the centre.
  // c = 0.25 and D = 0.5 m give Lc = 0.25 m, psi = 1.047 and a chord of 0.433 m. c has to stay
  // below 0.5 for Lc and nr to be positive divisors.
  r.Lc = D * (1.0 - 2.0 * g.c);
  r.psi = acos(1.0 - 2.0 * g.c);
  r.chord = D * sin(r.psi);
  const Value sqrtTd = sqrt(td);
  r.nr = r.Lc * sqrtTd;
  r.S = g.L / (g.b + 1.0);
  const Value LtMin = 0.01 * D;
  // The free width left beside the tubes, at least 1% of D, because it makes up the area Ae that
  // velocities are divided by.
  const Value Lt = larger(D * (1.0 - de * sqrtTd), LtMin);
  // The factor 1.0001 detects a clipped value without an exact comparison; the message is recorded
  // and the floor is used.
  if (Lt.value() <= 1.0001 * LtMin.value())
    record(r, "Free length available for cross-flow is too low");
  // Lc / nr is the pitch again, so e is the gap between neighbouring tubes: 31.3 - 20 = 11.3 mm
  // for the shell above, and pa = 1.567.
  r.e = r.Lc / r.nr - de;
  Value pa = 1.0 + r.e / de;
  if (condensing) {
    // crossFlowZone raises pa - 0.85 to a negative power, so the floor keeps that base above zero.
    pa = larger(pa, Value(0.851));
    if (pa.value() <= 1.0001 * 0.851) record(r, "Transverse pitch ratio is too low");
  }
  // At this pb the two diagonal gaps of a staggered row together equal the transverse gap: pa =
  // 1.567 gives pb = 1.017, a diagonal pitch of 1.283, and 2 * 0.283 = 0.567 = pa - 1.
  const Value pb = sqrt(2.0 * pa + 1.0) / 2.0;
  return {Ats, td, sqrtTd, Lt, pa, pb};
}

// One cross-flow zone without leakage or bypass: deltaPc0.
struct CrossFlow {
  Vurex::Value Ae;
  Vurex::Value we;
  Vurex::Value Fal;
  Vurex::Value zetal;
  Vurex::Value Fat;
  Vurex::Value zetat;
  Vurex::Value zeta;
  Vurex::Value deltaPc0;
};

CrossFlow crossFlowZone(const ShellGeometry& g, const ShellFluid& fluid, const TubeField& t,
                        ShellZoneResult& r) {
  using Vurex::Value;
  const Value& rho = fluid.rho;
  const Value& pa = t.pa;
  const Value& pb = t.pb;
  const Value Ae = r.S * t.Lt;
  // Half of the volume flow crosses the bundle here, as in the window; the nozzle takes all of it.
  const Value we = fluid.V * 1.0 / 2.0 / Ae;
  // Kept in the result because bundleBypass selects its constant by it.
  r.Re = rho * we * g.de / fluid.mu;
  const Value& Re = r.Re;
  const Value Fal =
      879.645943005142 * (pow(sqrt(pb) - 0.6, 2.0) + 0.75) / ((4.0 * pa * pb - pi) * pow(pa, 1.6));
  const Value zetal = Fal / Re;
  const Value Fat = 2.5 + 1.2 / pow(pa - 0.85, 1.08) + 0.4 * pow(pb / pa - 1.0, 3.0) -
                    0.01 * pow(pa / pb - 1.0, 3.0);
  const Value zetat = Fat / pow(Re, 0.25);
  // Blends the laminar term with the turbulent one, which is phased in by Re: its weight is 0.70
  // at Re = 1000 and practically 1 at 10000.
  const Value zeta = zetal + zetat * (1.0 - exp(-(Re + 200.0) / 1000.0));
  const Value deltaPc0 = zeta * r.nr * rho * we * we / 2.0;
  return {Ae, we, Fal, zetal, Fat, zetat, zeta, deltaPc0};
}

// r.beta and r.fB: the bypass around the bundle, none with enough sealing
// strips.
void bundleBypass(const ShellGeometry& g, const Vurex::Value& Ae, ShellZoneResult& r) {
  using Vurex::Value;
  // The limit joins smoothly: at ns / nr = 0.5 the cube root below is 1, the exponent 0 and fB =
  // 1, as in the other branch.
  if ((g.ns / r.nr).value() < 0.5) {
    r.beta = r.Re.value() < 100.0 ? 4.5 : 3.7;
    const Value gap = Value(0.011, "m") - r.e;
    // A tube gap wider than 11 mm would make the bypass area negative and fB greater than 1, hence
    // the clip at zero.
    const Value AB = r.S * (gap.value() > 0.0 ? gap : Value(0.0, "m"));
    r.fB = exp(-r.beta * (AB / Ae) * (1.0 - curt(2.0 * g.ns / r.nr)));
  } else {
    r.fB = Value(1.0);
  }
}

// The flow through one baffle window: deltaPw.
struct Window {
  Vurex::Value Awg;
  Vurex::Value Awr;
  Vurex::Value Uw;
  Vurex::Value wp;
  Vurex::Value ww;
  Vurex::Value dg;
  Vurex::Value zetaw;
  Vurex::Value deltaPw;
};

Window baffleWindow(const ShellGeometry& g, const ShellFluid& fluid, const TubeField& t,
                    const Vurex::Value& we, bool condensing, ShellZoneResult& r) {
  using Vurex::Value;
  const Value& D = g.D;
  const Value& de = g.de;
  // Circle sector less triangle, the segment one baffle cut leaves open: 0.0654 - 0.0271 = 0.0384
  // m2 for D = 0.5 m and c = 0.25. With 1019 tubes per m2 about 39 tubes stand in it.
  const Value Awg = D * D * r.psi / 4.0 - r.chord * D * (0.5 - g.c) / 2.0;
  r.Nw = Awg * t.td;
  const Value Awr = r.Nw * de * de * pi / 4.0;
  r.Aw = Awg - Awr;
  if (condensing) {
    const Value Amin = D * D * pi * 0.01 / 4.0;
    // Tubes can fill the segment; the floor of 1% of the shell's cross-section keeps wp and dg
    // finite.
    r.Aw = larger(r.Aw, Amin);
    if (r.Aw.value() <= 1.0001 * Amin.value())
      record(r, "Flow area for a window secton is too low");
  }
  // Wetted perimeter: the cut's chord, the shell arc psi * D and the circumferences of the window
  // tubes. It makes dg the hydraulic diameter 4 * area / perimeter.
  const Value Uw = r.chord + r.psi * D + pi * de * r.Nw;
  const Value wp = fluid.V * 1.0 / 2.0 / r.Aw;
  // Geometric mean of cross-flow and window velocity: 4 m/s and 1 m/s give 2 m/s.
  const Value ww = sqrt(we * wp);
  const Value dg = 4.0 * r.Aw / Uw;
  const Value Rew = dg * ww * fluid.rho / fluid.mu;
  const Value zetaw = frictionFactor(Rew, g.eps / dg);
  // Pipe friction over half a baffle spacing, at the mean velocity ww.
  const Value deltaPw = zetaw * (r.S / 2.0) / dg * fluid.rho * ww * ww / 2.0;
  return {Awg, Awr, Uw, wp, ww, dg, zetaw, deltaPw};
}

// The two end zones: deltaPe with bypass, deltaPe0 without.
struct EndZones {
  Vurex::Value nre;
  Vurex::Value deltaPe0;
  Vurex::Value deltaPe;
};

EndZones endZones(const ShellGeometry& g, const TubeField& t, const CrossFlow& c,
                  const ShellZoneResult& r) {
  // An end zone has the rows between the cuts plus those of one window: c = 0.25 gives 0.75 * D
  // against Lc = 0.5 * D, so 1.5 times the loss of an inner zone.
  const Vurex::Value nre = (r.Lc + g.c * g.D) * t.sqrtTd;
  const Vurex::Value deltaPe0 = c.deltaPc0 * nre / r.nr;
  // Bypass reduces the end zones, but the leakage factor fL is left to the inner zones.
  return {nre, deltaPe0, deltaPe0 * r.fB};
}

// The inlet nozzle's pressure drop [Pa].
Vurex::Value inletNozzle(const ShellGeometry& g, const ShellFluid& fluid) {
  const Vurex::Value wn = fluid.V / (g.d1 * g.d1 * pi / 4.0);
  return fluid.rho * wn * wn / 2.0;
}

// r.fL: the leakage through the baffle clearances, shell to baffle and
// tube to baffle.
struct Leakage {
  Vurex::Value Asmu;
  Vurex::Value Asru;
  Vurex::Value Asg;
  Vurex::Value rm;
  Vurex::Value rl;
  Vurex::Value rExp;
};

Leakage baffleLeakage(const ShellGeometry& g, const Vurex::Value& Ae, ShellZoneResult& r) {
  using Vurex::Value;
  const Value& D = g.D;
  const Value& de = g.de;
  const Value Dc = D - Value(0.004, "m");
  // The clearance ring between D and Dc, less the share psi / pi where the cut leaves no baffle
  // edge.
  const Value Asmu = (pi - r.psi) * (D * D - Dc * Dc) / 4.0;
  const Value dh = de + Value(0.0005, "m");
  const Value Asru = pi * (dh * dh - de * de) / 4.0;
  const Value Asg = Asmu + Asru;
  const Value rm = Asmu / Asg;
  const Value rl = Asg / Ae;
  // rm lies between 0 and 1, so the exponent stays between 0.65 and 0.5.
  const Value rExp = 0.8 - 0.15 * (1.0 + rm);
  r.fL = exp(-1.33 * (1.0 + rm) * pow(rl, rExp));
  return {Asmu, Asru, Asg, rm, rl, rExp};
}

// The level-5 trace lines under the owner's name: a label, then a value.
struct Trace {
  int verbosity;
  const char* function;
  void line(const char* label, const Vurex::Value& value) const {
    VUREX_TRACE(verbosity, 5, function, label << value);
  }
  void mark(const char* text) const { VUREX_TRACE(verbosity, 5, function, text); }
  // Takes pointers, so no Value is copied; the values must outlive the call.
  void lines(std::initializer_list<std::pair<const char*, const Vurex::Value*>> values) const {
    for (const auto& [label, value] : values)
      line(label, *value);
  }
};

// The condensing model's trace of the zones, in its order.
void traceCondensingZones(const Trace& trace, const ShellGeometry& g, const ShellFluid& fluid,
                          const TubeField& t, const CrossFlow& c, const EndZones& e,
                          const Window& w, const ShellZoneResult& r) {
  const Vurex::Value& V = fluid.V;
  const Vurex::Value& rho = fluid.rho;
  const Vurex::Value& D = g.D;
  const Vurex::Value& de = g.de;
  const Vurex::Value& nre = e.nre;
  trace.lines(
      {{"N = ", &g.N},       {"Ats = ", &t.Ats},     {"de = ", &de},     {"td = ", &t.td},
       {"D = ", &D},         {"S = ", &r.S},         {"Lt = ", &t.Lt},   {"vdot = ", &V},
       {"Ae = ", &c.Ae},     {"pa = ", &t.pa},       {"pb = ", &t.pb},   {"Fal = ", &c.Fal},
       {"Re = ", &r.Re},     {"zetal = ", &c.zetal}, {"Fat = ", &c.Fat}, {"zetat = ", &c.zetat},
       {"zeta = ", &c.zeta}, {"nr = ", &r.nr},       {"rho = ", &rho},   {"we = ", &c.we},
       {"nre = ", &nre},     {"Nw = ", &r.Nw},       {"Awg = ", &w.Awg}, {"Awr = ", &w.Awr},
       {"Aw = ", &r.Aw},     {"Uw = ", &w.Uw},       {"wp = ", &w.wp},   {"zetaw = ", &w.zetaw},
       {"S = ", &r.S},       {"dg = ", &w.dg},       {"ww = ", &w.ww}});
}

} // namespace

ShellZoneResult shellZonePressureDrop(const ShellGeometry& g, const ShellFluid& fluid,
                                      ShellZoneClips clips, int verbosity, const char* function) {
  using Vurex::Value;
  const bool condensing = clips == ShellZoneClips::condensing;
  ShellZoneResult r;

  // Each call reads what the earlier ones left in r: crossFlowZone needs S and nr, bundleBypass
  // needs Re and e, endZones needs fB. Moving one up would read unset fields.
  const TubeField t = baffledShell(g, condensing, r);
  const CrossFlow c = crossFlowZone(g, fluid, t, r);
  bundleBypass(g, c.Ae, r);

  const EndZones e = endZones(g, t, c, r);
  const Window w = baffleWindow(g, fluid, t, c.we, condensing, r);
  const Value deltaPn = inletNozzle(g, fluid);

  const Trace trace{verbosity, function};
  if (condensing) {
    traceCondensingZones(trace, g, fluid, t, c, e, w, r);
  } else {
    trace.line("b = ", g.b);
  }

  // The value for a shell without baffles; baffleLeakage overwrites it otherwise.
  r.fL = Value(1.0);
  if (g.b.value() > 0.0) {
    const Leakage l = baffleLeakage(g, c.Ae, r);
    const Value deltaPc = c.deltaPc0 * r.fL * r.fB;
    // b baffles make b - 1 inner zones, two end zones and b windows: b = 5 gives 4 * deltaPc + 2 *
    // deltaPe + 5 * deltaPw + deltaPn.
    r.deltaP = (g.b - 1.0) * deltaPc + 2.0 * e.deltaPe + g.b * w.deltaPw + deltaPn;
    if (condensing) {
      trace.mark("b > 0");
      trace.lines({{"rm = ", &l.rm},
                   {"rl = ", &l.rl},
                   {"r = ", &l.rExp},
                   {"b = ", &g.b},
                   {"deltaPc0 = ", &c.deltaPc0},
                   {"fL = ", &r.fL},
                   {"fB = ", &r.fB},
                   {"deltaPc = ", &deltaPc},
                   {"deltaPe0 = ", &e.deltaPe0},
                   {"fB = ", &r.fB},
                   {"deltaPe = ", &e.deltaPe},
                   {"deltaPw = ", &w.deltaPw},
                   {"deltaPn = ", &deltaPn}});
    } else {
      trace.lines({{"Asmu = ", &l.Asmu},
                   {"Asru = ", &l.Asru},
                   {"Asg = ", &l.Asg},
                   {"rm = ", &l.rm},
                   {"rl = ", &l.rl},
                   {"r = ", &l.rExp},
                   {"fL = ", &r.fL},
                   {"deltaPc = ", &deltaPc}});
    }
  } else {
    // Without baffles there is no inner zone; two end zones, one window term and the nozzle
    // remain.
    r.deltaP = 2.0 * e.deltaPe + w.deltaPw + deltaPn;
    if (condensing) trace.mark("b <= 0");
  }
  trace.line("deltaP_2 = ", r.deltaP);
  return r;
}

} // namespace Vurex::Units
