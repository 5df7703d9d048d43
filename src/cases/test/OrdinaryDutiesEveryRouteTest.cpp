// Ordinary duties between states inside their models' ranges: a liquid pump,
// a valve, a compressor and a separator, each alone in a small host, solved
// by its own go and by the host's calculation (the sequential pass, then the
// simultaneous solve). Both routes converge with no error, give the same
// outlets, and each answer is checked against a calculation of its own:
//
//   - liquid CO2 through a pump on the Peng-Robinson and Soave-Redlich-Kwong
//     liquids and their liquid-vapour kinds: the outlet's density against
//     the liquid root of the reference written from the published equations
//     (vurex/test/CubicSaturationReference.h), and the pump's energy
//     balance, h out = h in + (P out - P in) / rho in;
//   - water throttled from 450 K and 10 bar to 1 bar on the NRTL liquid
//     under an ideal gas and on the GERG-2004 liquid-vapour kind:
//     isenthalpic, boiling within 0.1 K of the steam tables' 372.756 K at
//     1 bar (the vapour-pressure correlation's; GERG-2004's vapour pressure
//     lies 0.18 % below IAPWS-95's, some 0.05 K in the boiling point);
//   - liquid water pumped from 1 to 10 bar at 300 K on the GERG-2004
//     liquid and liquid-vapour kinds: the densities against python3-iapws,
//     the enthalpy rise against an independent GERG-2004 evaluation;
//   - liquid CO2 let down from 290 K and 60 bar to 20 bar on the
//     Peng-Robinson and GERG-2004 liquid-vapour kinds: isenthalpic, boiling
//     at the reference's vapour pressure (Peng-Robinson) or within 0.05 K
//     of the 253.648 K of Span and Wagner's ancillary equation (GERG-2004);
//   - water throttled from 450 K and 10 bar to 1 bar on the IAPWS-95
//     liquid-vapour stream, against python3-iapws (IAPWS95(T=450, P=1) then
//     IAPWS95(P=0.1, h=h in)): h 749.196633320 kJ/kg, T out 372.755928897 K,
//     vapour fraction 0.146932884134, s out 2.192597001 kJ/(kg K);
//   - water pumped from 1 to 10 bar and held at 300 K on the IAPWS-95
//     liquid, against python3-iapws (IAPWS95(T=300, P=1)): h 113.482047492
//     kJ/kg, s 0.392813902893 kJ/(kg K), with no reservation of the
//     pump's own solve;
//   - a PC-SAFT CO2/CH4 gas and GERG-2004 methane throttled, on the vapour
//     and the liquid-vapour kinds: isenthalpic; methane compressed at an
//     isentropic yield of 1: isentropic; methane held at 34 MPa: the duty
//     the feed's enthalpy flow less the outlet's;
//   - a separator on the PC-SAFT vapour, liquid and liquid-vapour, one of
//     its outlets empty or both flowing: every outlet at the separator's T and P, the
//     duty the feed's enthalpy flow less the outlets';
//   - a compression stage on a wet gas, its condensate leaving as a
//     liquid: every component balanced, the gas saturated with water at
//     the IAPWS vapour pressure;
//   - CO2 with 0.2 % water on the GERG-2004 two-phase kind, two liquids
//     (the vapour's model holds the liquid CO2 on its liquid root): held at
//     250 K and 20 bar, its CO2 liquid's fraction 0.9986933287, and let
//     down from 250 K and 60 bar to 20 bar, isenthalpic, to 249.8895182 K
//     with the CO2 liquid's fraction 0.9986899180, both from the independent
//     GERG-2004 (streams/test/gerg2004_split_reference.py);
//   - drums whose own solve stops short of their outlet's verdict: water
//     held at 300 K and 1 bar on the IAPWS-95 liquid, against
//     python3-iapws; CO2 gas held at 280 K and 1 bar on the Peng-Robinson
//     two-phase kind, on the reference's vapour root; water vapour and a
//     wet gas let down on the Soave-Redlich-Kwong and PC-SAFT two-phase
//     kinds, isenthalpic: on every route the outlet's verdict passes and
//     the drum gives no reservation of its solve.

#include "InputBoundsUnitTypeTable.h"

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/test/CubicSaturationReference.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ordinarydutiestest {
namespace {

using namespace inputboundsunittype;

class OrdinaryDutiesEveryRouteTest : public PcsaftHostTest {};

Stream& streamOf(Host& host, const char* tag) {
  return dynamic_cast<Stream&>(host.fs->at(tag));
}

double specific(const Stream& s, const char* item) {
  return s.Q(std::string("Tphase.") + item).value();
}

// The reference's molar density [kmol/m3] of pure CO2 on a cubic's liquid root.
double co2LiquidDensity(cubicreference::Cubic cubic, double T, double P) {
  const cubicreference::CubicSaturation reference(
      cubic,
      {{components[0]->Tc().value(), components[0]->Pc().value(), components[0]->omega().value()}});
  return reference.molarDensity({1.0}, T, P, false);
}

// The models take R = 8314.4 J/(kmol K), the reference CODATA's
// 8314.462618: their liquid densities differ by 7.5e-6 of themselves.
constexpr double densityTolerance = 1e-5;

struct Row {
  const char* name;
  const char* type;
  Fixture fixture;
  // The checks of the answer against its own calculation.
  std::function<void(Host&)> check;
};

// The outlets' T, P, h and s, in order, for the comparison of the routes.
std::vector<double> outletNumbers(Host& host, int outlets) {
  std::vector<double> numbers;
  for (int k = 1; k <= outlets; ++k) {
    const Stream& out = streamOf(host, ("OUT" + std::to_string(k)).c_str());
    for (double v : {out.temperature.value(), out.pressure.value(), specific(out, "h"),
                     specific(out, "s"), specific(out, "mdot")})
      numbers.push_back(v);
  }
  return numbers;
}

TEST_F(OrdinaryDutiesEveryRouteTest, ConvergeOnEveryRouteToAnAnswerCheckedOnItsOwn) {
  using cubicreference::Cubic;
  const std::vector<double> co2{1.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> methane{0.0, 1.0, 0.0, 0.0, 0.0};
  const std::vector<double> co2Methane{0.5, 0.5, 0.0, 0.0, 0.0};
  const auto adiabaticTo = [](double P) {
    return [P](VertexBase& unit) {
      unit.S("option") = std::string("PH");
      unit.Q("P").set(P, "Pa");
      unit.Q("duty").set(0.0, "W");
    };
  };
  const auto heldAt = [](double T, double P) {
    return [T, P](VertexBase& unit) {
      unit.S("option") = std::string("PT");
      unit.Q("T").set(T, "K");
      unit.Q("P").set(P, "Pa");
    };
  };
  // A pump's outlet on the reference's liquid root, its enthalpy the feed's
  // plus the work v dP at the feed's volume.
  const auto pumpChecks = [](Cubic cubic) {
    return [cubic](Host& host) {
      const Stream& in = streamOf(host, "IN1");
      const Stream& out = streamOf(host, "OUT1");
      const double M = components[0]->mw().value();
      for (const Stream* s : {&in, &out}) {
        const double expected =
            co2LiquidDensity(cubic, s->temperature.value(), s->pressure.value()) * M;
        EXPECT_NEAR(specific(*s, "rho"), expected, densityTolerance * expected) << s->tag();
      }
      const double work = (out.pressure.value() - in.pressure.value()) / specific(in, "rho");
      EXPECT_NEAR(specific(out, "h"), specific(in, "h") + work,
                  1e-9 * std::fabs(specific(in, "h")));
    };
  };
  const auto isenthalpic = [](Host& host) {
    const double hin = specific(streamOf(host, "IN1"), "h");
    EXPECT_NEAR(specific(streamOf(host, "OUT1"), "h"), hin, 1e-9 * std::fabs(hin));
    EXPECT_LT(streamOf(host, "OUT1").temperature.value(),
              streamOf(host, "IN1").temperature.value());
  };
  const auto isentropic = [](Host& host) {
    const double sin = specific(streamOf(host, "IN1"), "s");
    EXPECT_NEAR(specific(streamOf(host, "OUT1"), "s"), sin, 1e-9 * std::fabs(sin));
  };
  const auto separatorBalance = [](Host& host) {
    const Stream& in = streamOf(host, "IN1");
    double outlets = 0.0;
    for (const char* tag : {"OUT1", "OUT2"}) {
      const Stream& out = streamOf(host, tag);
      EXPECT_EQ(out.temperature.value(), host.unit->Q("T").value()) << tag;
      EXPECT_EQ(out.pressure.value(), host.unit->Q("P").value()) << tag;
      outlets += specific(out, "mdot") * specific(out, "h");
    }
    const double feed = specific(in, "mdot") * specific(in, "h");
    EXPECT_NEAR(host.unit->Q("duty").value(), feed - outlets, 1e-9 * std::fabs(feed));
  };
  // A drum that holds its outlet at its own T and P: the duty the feed's
  // enthalpy flow less the outlet's.
  const auto heldBalance = [](Host& host) {
    const Stream& in = streamOf(host, "IN1");
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_EQ(out.temperature.value(), host.unit->Q("T").value());
    EXPECT_EQ(out.pressure.value(), host.unit->Q("P").value());
    const double feed = specific(in, "mdot") * specific(in, "h");
    EXPECT_NEAR(host.unit->Q("duty").value(), feed - specific(out, "mdot") * specific(out, "h"),
                1e-9 * std::fabs(feed));
  };
  const auto one = [](const char* streamType, const std::vector<double>& z, double T, double P,
                      std::function<void(VertexBase&)> prepare) {
    return Fixture{.inlets = 1,
                   .outlets = 1,
                   .streamType = streamType,
                   .z = z,
                   .T = T,
                   .P = P,
                   .prepare = std::move(prepare)};
  };
  const auto pump = [&](const char* streamType, double T, double P,
                        std::function<void(VertexBase&)> prepare) {
    return one(streamType, co2, T, P, std::move(prepare));
  };
  // The separator holds its outlets at its own T and P; with its default
  // splits the whole feed leaves by the first outlet and the second is empty.
  const auto separator = [](const char* streamType, const std::vector<double>& z, double T,
                            double P, bool split) {
    return Fixture{.inlets = 1,
                   .outlets = 2,
                   .streamType = streamType,
                   .z = z,
                   .T = T,
                   .P = P,
                   .prepare = [T, P, split](VertexBase& unit) {
                     unit.Q("T").set(T - 10.0, "K");
                     unit.Q("P").set(0.9 * P, "Pa");
                     if (!split) return;
                     unit.Q("outSplit[0][0]").set(0.3, "");
                     unit.Q("outSplit[0][1]").set(0.6, "");
                   }};
  };
  // Water let down to 1 bar on its model's vapour pressure: isenthalpic,
  // split between both phases at its boiling point, which lies within 0.1 K
  // of the steam tables' 372.756 K (python3-iapws, IAPWS95(P=0.1, x=0)).
  const auto boilsAtOneBar = [&](Host& host) {
    isenthalpic(host);
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(out.temperature.value(), 372.756, 0.1);
    EXPECT_GT(out.Q("Vphase.fraction").value(), 0.0);
    EXPECT_LT(out.Q("Vphase.fraction").value(), 1.0);
  };
  const auto iapws = [](Host& host) {
    const Stream& in = streamOf(host, "IN1");
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(specific(in, "h"), 749196.633320, 1e-3);
    EXPECT_NEAR(out.temperature.value(), 372.755928897, 1e-6);
    EXPECT_NEAR(out.Q("Vphase.fraction").value(), 0.146932884134, 1e-8);
    EXPECT_NEAR(specific(out, "s"), 2192.597001, 1e-3);
  };
  const auto iapwsPump = [](Host& host) {
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(specific(out, "h"), 113482.047492, 1e-3);
    EXPECT_NEAR(specific(out, "s"), 392.813902893, 1e-5);
    EXPECT_TRUE(host.unit->warnings().empty()) << ::testing::PrintToString(host.unit->warnings());
  };
  // A drum whose own solve stops short of its outlet's verdict (on its
  // relative step with a stiff liquid's density residual above the flash's
  // tolerance, or on a single phase that would split) ends on an answer
  // the outlet's verdict passes, with no reservation of its solve.
  const auto verdictPasses = [](Host& host) {
    EXPECT_TRUE(FlashVerdict::judge(streamOf(host, "OUT1")).converged);
    EXPECT_TRUE(host.unit->warnings().empty()) << ::testing::PrintToString(host.unit->warnings());
  };
  // Water held at 300 K and 1 bar, against python3-iapws (IAPWS95(T=300,
  // P=0.1)): h 112.653679688 kJ/kg, s 0.393062433814 kJ/(kg K).
  const auto iapwsHeld = [&](Host& host) {
    verdictPasses(host);
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(specific(out, "h"), 112653.679688, 1e-3);
    EXPECT_NEAR(specific(out, "s"), 393.062433814, 1e-5);
  };
  // CO2 gas held at 280 K and 1 bar on the reference's vapour root.
  const auto co2GasHeld = [&](Host& host) {
    verdictPasses(host);
    const cubicreference::CubicSaturation reference(
        Cubic::pengRobinson, {{components[0]->Tc().value(), components[0]->Pc().value(),
                               components[0]->omega().value()}});
    const double expected =
        reference.molarDensity({1.0}, 280.0, 1e5, true) * components[0]->mw().value();
    EXPECT_NEAR(specific(streamOf(host, "OUT1"), "rho"), expected, densityTolerance * expected);
  };
  const auto isenthalpicVerdict = [&](Host& host) {
    verdictPasses(host);
    isenthalpic(host);
  };
  // A compression stage on the wet gas, its cooler at 298.15 K and 1 atm:
  // every component's flow balanced between the feed and the two outlets,
  // and the gas saturated with water at the condensate's equilibrium,
  // y P = x Psat, Psat of water at 298.15 K 3169.8 Pa by the IAPWS
  // saturation-pressure equation (Wagner and Pruss 2002, eq. 2.5, evaluated
  // in a short python3 script), to 1 % (the ideal liquid's vapour-pressure
  // correlation's, 3176 Pa).
  const auto saturatedGas = [](Host& host) {
    Stream& in = streamOf(host, "IN1");
    Stream& gas = streamOf(host, "OUT1");
    Stream& condensate = streamOf(host, "OUT2");
    const double feed = in.totalPhase()->totalFlow().value();
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_NEAR(gas.totalPhase()->flow(i).value() + condensate.totalPhase()->flow(i).value(),
                  in.totalPhase()->flow(i).value(), 1e-9 * feed)
          << i;
    // The mole fraction of water: the total phase's flows are molar.
    const auto waterFraction = [](Stream& s) {
      return s.totalPhase()->flow(2).value() / s.totalPhase()->totalFlow().value();
    };
    const double P = gas.pressure.value();
    EXPECT_NEAR(waterFraction(gas) * P, waterFraction(condensate) * 3169.8, 0.01 * 3169.8);
  };
  // Liquid CO2 let down to 20 bar, where part of it boils: isenthalpic,
  // split between both phases at its saturation temperature.
  const auto co2Boils = [&](Host& host) {
    isenthalpic(host);
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_GT(out.Q("Vphase.fraction").value(), 0.0);
    EXPECT_LT(out.Q("Vphase.fraction").value(), 1.0);
  };
  // On Peng-Robinson, the reference's vapour pressure at the outlet's
  // temperature is the outlet's pressure (the gas constant cancels out of
  // the reduced equations: no allowance for its value).
  const auto prCo2Boils = [&](Host& host) {
    co2Boils(host);
    const Stream& out = streamOf(host, "OUT1");
    const cubicreference::CubicSaturation reference(
        Cubic::pengRobinson, {{components[0]->Tc().value(), components[0]->Pc().value(),
                               components[0]->omega().value()}});
    const std::optional<double> Psat = reference.purePressure(0, out.temperature.value());
    ASSERT_TRUE(Psat.has_value());
    EXPECT_NEAR(*Psat, out.pressure.value(), 1e-6 * out.pressure.value());
  };
  // On GERG-2004, within 0.05 K of 253.648 K, where the ancillary equation
  // of Span and Wagner (1996, eq. 3.13) gives 2 MPa (solved by bisection in
  // a short python3 script); GERG-2004's CO2 is a shorter fit of the same data.
  const auto gergCo2Boils = [&](Host& host) {
    co2Boils(host);
    EXPECT_NEAR(streamOf(host, "OUT1").temperature.value(), 253.648, 0.05);
  };
  // Liquid water pumped at 300 K from 1 to 10 bar on GERG-2004: the inlet's
  // and the outlet's density within 0.3 % (GERG-2004's water equation in the
  // liquid) of IAPWS-95's 996.55634 and 996.96002 kg/m3 (python3-iapws,
  // IAPWS95(T=300, P=0.1 and 1).rho), and the enthalpy rise at constant T,
  // the residual part's alone, GERG-2004's own 831.137617 J/kg
  // (phases/test/gerg2004_reference.py, state(P, 300, {15: 1}) at both
  // pressures over 18.01528 kg/kmol; IAPWS-95 gives 828.37).
  const auto gergWaterPump = [](Host& host) {
    const Stream& in = streamOf(host, "IN1");
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(specific(in, "rho"), 996.55634, 3e-3 * 996.55634);
    EXPECT_NEAR(specific(out, "rho"), 996.96002, 3e-3 * 996.96002);
    const double M = components[2]->mw().value();
    EXPECT_NEAR((specific(out, "h") - specific(in, "h")) * M / 18.01528, 831.137617, 1e-6 * 831.0);
  };
  // CO2 with 0.2 % water in two liquids at the outlet, the lighter one of
  // CO2 in the vapour's slot, far denser than CO2's critical 10.6 kmol/m3:
  // its fraction within 1e-6 of the independent GERG-2004's (the models'
  // gas constants differ by 9e-6 of themselves).
  const std::vector<double> wetCo2{0.998, 0.0, 0.002, 0.0, 0.0};
  const auto twoLiquids = [&](Host& host, double fraction) {
    verdictPasses(host);
    const Stream& out = streamOf(host, "OUT1");
    EXPECT_NEAR(out.Q("Vphase.fraction").value(), fraction, 1e-6);
    EXPECT_GT(out.Q("Vphase.rho").value() / components[0]->mw().value(), 20.0);
  };
  // Held at 250 K and 20 bar: the CO2 liquid's density the reference's
  // 23.786328 kmol/m3 at its CO2 fraction 0.9993056632.
  const auto wetCo2Held = [&](Host& host) {
    twoLiquids(host, 0.9986933287);
    heldBalance(host);
    const double y = 0.9993056632;
    const double M = y * components[0]->mw().value() + (1.0 - y) * components[2]->mw().value();
    const double expected = 23.786328 * M;
    EXPECT_NEAR(streamOf(host, "OUT1").Q("Vphase.rho").value(), expected, 1e-5 * expected);
  };
  const auto wetCo2LetDown = [&](Host& host) {
    twoLiquids(host, 0.9986899180);
    isenthalpic(host);
    EXPECT_NEAR(streamOf(host, "OUT1").temperature.value(), 249.8895182, 1e-3);
  };
  // clang-format off
  const Row rows[] = {
      {"GERG-2004 liquid water pumped from 1 to 10 bar at 300 K", "Pump",
       one("StreamGerg2004Liquid", water, 300.0, 1e5, heldAt(300.0, 1e6)), gergWaterPump},
      {"GERG-2004 two-phase kind: liquid water pumped from 1 to 10 bar at 300 K", "Pump",
       one("StreamGerg2004LiquidVapor", water, 300.0, 1e5, heldAt(300.0, 1e6)), gergWaterPump},
      {"GERG-2004 two-phase kind: water throttled from 450 K and 10 bar to 1 bar", "FlashDrum",
       one("StreamGerg2004LiquidVapor", water, 450.0, 1e6, adiabaticTo(1e5)), boilsAtOneBar},
      {"IAPWS-95 liquid water held at 300 K and 1 bar", "FlashDrum",
       one("StreamIapwsLiquid", water, 300.0, 1e5, heldAt(300.0, 1e5)), iapwsHeld},
      {"PR two-phase kind: CO2 gas held at 280 K and 1 bar", "FlashDrum",
       one("StreamPengRobinsonLiquidVapor", co2, 300.0, 1e5, heldAt(280.0, 1e5)), co2GasHeld},
      {"RKS two-phase kind: water vapour let down from 600 K and 1.5 bar to 1 bar", "FlashDrum",
       one("StreamKwongRedlichSoaveLiquidVapor", water, 600.0, 1.5e5, adiabaticTo(1e5)), isenthalpicVerdict},
      {"PC-SAFT two-phase kind: a wet gas let down from 350 K and 300 bar to 200 bar", "FlashDrum",
       one("StreamPcsaftLiquidVapor", unittest::wetGas(), 350.0, 3e7, adiabaticTo(2e7)), isenthalpicVerdict},
      {"PR liquid CO2 pumped from 250 K and 20 bar to 100 bar", "Pump",
       pump("StreamPengRobinsonLiquid", 250.0, 2e6, adiabaticTo(1e7)), pumpChecks(Cubic::pengRobinson)},
      {"PR liquid CO2 pumped from 280 K and 60 bar to 150 bar", "Pump",
       pump("StreamPengRobinsonLiquid", 280.0, 6e6, adiabaticTo(1.5e7)), pumpChecks(Cubic::pengRobinson)},
      {"RKS liquid CO2 pumped from 250 K and 20 bar to 100 bar", "Pump",
       pump("StreamKwongRedlichSoaveLiquid", 250.0, 2e6, adiabaticTo(1e7)), pumpChecks(Cubic::soaveRedlichKwong)},
      {"RKS liquid CO2 pumped from 280 K and 60 bar to 150 bar", "Pump",
       pump("StreamKwongRedlichSoaveLiquid", 280.0, 6e6, adiabaticTo(1.5e7)), pumpChecks(Cubic::soaveRedlichKwong)},
      {"PR liquid CO2 pumped at 250 K to 100 bar", "Pump",
       pump("StreamPengRobinsonLiquid", 250.0, 2e6, heldAt(250.0, 1e7)),
       [](Host& host) {
         const Stream& out = streamOf(host, "OUT1");
         const double expected = co2LiquidDensity(Cubic::pengRobinson, 250.0, 1e7) * components[0]->mw().value();
         EXPECT_NEAR(specific(out, "rho"), expected, densityTolerance * expected);
       }},
      {"PR two-phase kind: liquid CO2 pumped from 250 K and 20 bar to 100 bar", "Pump",
       pump("StreamPengRobinsonLiquidVapor", 250.0, 2e6, adiabaticTo(1e7)), pumpChecks(Cubic::pengRobinson)},
      {"PR two-phase kind: liquid CO2 pumped from 280 K and 60 bar to 150 bar", "Pump",
       pump("StreamPengRobinsonLiquidVapor", 280.0, 6e6, adiabaticTo(1.5e7)), pumpChecks(Cubic::pengRobinson)},
      {"RKS two-phase kind: liquid CO2 pumped from 250 K and 20 bar to 100 bar", "Pump",
       pump("StreamKwongRedlichSoaveLiquidVapor", 250.0, 2e6, adiabaticTo(1e7)), pumpChecks(Cubic::soaveRedlichKwong)},
      {"RKS two-phase kind: liquid CO2 pumped from 280 K and 60 bar to 150 bar", "Pump",
       pump("StreamKwongRedlichSoaveLiquidVapor", 280.0, 6e6, adiabaticTo(1.5e7)), pumpChecks(Cubic::soaveRedlichKwong)},
      {"PR two-phase kind: liquid CO2 let down from 290 K and 60 bar to 20 bar", "FlashDrum",
       one("StreamPengRobinsonLiquidVapor", co2, 290.0, 6e6, adiabaticTo(2e6)), prCo2Boils},
      {"GERG-2004 two-phase kind: liquid CO2 let down from 290 K and 60 bar to 20 bar", "FlashDrum",
       one("StreamGerg2004LiquidVapor", co2, 290.0, 6e6, adiabaticTo(2e6)), gergCo2Boils},
      {"GERG-2004 two-phase kind: CO2 with 0.2 % water held at 250 K and 20 bar", "FlashDrum",
       one("StreamGerg2004LiquidVapor", wetCo2, 250.0, 2e6, heldAt(250.0, 2e6)), wetCo2Held},
      {"GERG-2004 two-phase kind: CO2 with 0.2 % water let down from 250 K and 60 bar to 20 bar", "FlashDrum",
       one("StreamGerg2004LiquidVapor", wetCo2, 250.0, 6e6, adiabaticTo(2e6)), wetCo2LetDown},
      {"NRTL water throttled from 450 K and 10 bar to 1 bar", "FlashDrum",
       one("StreamNrtl1LiquidVapor", water, 450.0, 1e6, adiabaticTo(1e5)), boilsAtOneBar},
      {"PC-SAFT two-phase kind: CO2/CH4 throttled from 50 to 10 bar", "FlashDrum",
       one("StreamPcsaftLiquidVapor", co2Methane, 300.0, 5e6, adiabaticTo(1e6)), isenthalpic},
      {"GERG-2004 two-phase kind: methane throttled from 34 to 10 MPa", "FlashDrum",
       one("StreamGerg2004LiquidVapor", methane, 300.0, 3.4e7, adiabaticTo(1e7)), isenthalpic},
      {"GERG-2004 two-phase kind: methane held at 300 K and 34 MPa", "FlashDrum",
       one("StreamGerg2004LiquidVapor", methane, 300.0, 1e7, heldAt(300.0, 3.4e7)), heldBalance},
      {"separator on the PC-SAFT two-phase kind", "Separator<2>",
       separator("StreamPcsaftLiquidVapor", co2Methane, 250.0, 1e7, true), separatorBalance},
      {"separator on the PC-SAFT two-phase kind, gas", "Separator<2>",
       separator("StreamPcsaftLiquidVapor", unittest::dryGas(), 330.0, 3e5, true), separatorBalance},
      {"water throttled from 450 K and 10 bar to 1 bar", "FlashDrum",
       one("StreamIapwsLiquidVapor", water, 450.0, 1e6, adiabaticTo(1e5)), iapws},
      {"water pumped from 1 to 10 bar at 300 K", "Pump",
       one("StreamIapwsLiquid", water, 300.0, 1e5, heldAt(300.0, 1e6)), iapwsPump},
      {"PC-SAFT CO2/CH4 throttled from 50 to 10 bar", "FlashDrum",
       one("StreamPcsaftVapor", co2Methane, 300.0, 5e6, adiabaticTo(1e6)), isenthalpic},
      {"GERG-2004 methane throttled from 34 to 10 MPa", "FlashDrum",
       one("StreamGerg2004Vapor", methane, 300.0, 3.4e7, adiabaticTo(1e7)), isenthalpic},
      {"GERG-2004 methane compressed from 10 to 34 MPa", "Compressor",
       one("StreamGerg2004Vapor", methane, 300.0, 1e7,
           [](VertexBase& unit) { unit.Q("P").set(3.4e7, "Pa"); }), isentropic},
      {"separator on the PC-SAFT vapour, one outlet empty", "Separator<2>",
       separator("StreamPcsaftVapor", unittest::dryGas(), 330.0, 3e5, false), separatorBalance},
      {"separator on the PC-SAFT vapour", "Separator<2>",
       separator("StreamPcsaftVapor", unittest::dryGas(), 330.0, 3e5, true), separatorBalance},
      {"separator on the PC-SAFT liquid, one outlet empty", "Separator<2>",
       separator("StreamPcsaftLiquid", co2, 250.0, 5e6, false), separatorBalance},
      {"separator on the PC-SAFT liquid", "Separator<2>",
       separator("StreamPcsaftLiquid", co2Methane, 250.0, 1e7, true), separatorBalance},
      {"compression stage on the wet gas, its condensate a liquid", "CompressionStage",
       Fixture{.inlets = 1, .outlets = 2, .streamType = "StreamVapor", .z = unittest::wetGas(),
               .T = 300.0, .P = 1e5, .outletTypes = {"StreamVapor", "StreamLiquid"}},
       saturatedGas},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.type);
    std::vector<double> answers[2];
    onEveryRoute(d, row.fixture, [&](Host& host, Route route) {
      solveBy(host, route);
      host.fs->reportMessages();
      EXPECT_TRUE(host.fs->errors().empty()) << ::testing::PrintToString(host.fs->errors());
      EXPECT_TRUE(host.unit->errors().empty()) << ::testing::PrintToString(host.unit->errors());
      row.check(host);
      answers[route == Route::go ? 0 : 1] = outletNumbers(host, row.fixture.outlets);
    });
    for (std::size_t k = 0; k < answers[0].size(); ++k)
      EXPECT_NEAR(answers[0][k], answers[1][k], 1e-6 * std::fabs(answers[1][k])) << k;
  }
}

// States no root of their kind can hold, each with an error naming the
// cause on every route: through go on the unit or its outlet (with the
// solver's own account of its failure where the outlet's flash gave one),
// in the flowsheet through its calculation.
//   - Liquid CO2 let down by a separator to 298.15 K and 1 atm, far below
//     its vapour pressure (64 bar at 298 K on Peng-Robinson's reference, a
//     like value on PC-SAFT), where the PC-SAFT liquid has no liquid root.
//   - Methane held at 190 K and 5 MPa on the vapour kinds: below its
//     critical temperature (190.56 K) and above its vapour pressure there:
//     4.522 MPa on Peng-Robinson, 4.524 MPa on Soave-Redlich-Kwong (the
//     published equations' fugacities equated in 40 digits with mpmath);
//     GERG-2004's equation evaluated on its own has only a liquid of 15.0
//     kmol/m3 there (phases/test/gerg2004_reference.py).
TEST_F(OrdinaryDutiesEveryRouteTest, AStateWithoutARootOfItsKindNamesTheCauseOnEveryRoute) {
  const auto methaneHeldAt190K = [](const char* streamType) {
    return Fixture{.inlets = 1,
                   .outlets = 1,
                   .streamType = streamType,
                   .z = {0.0, 1.0, 0.0, 0.0, 0.0},
                   .T = 300.0,
                   .P = 5e6,
                   .prepare = [](VertexBase& unit) {
                     unit.S("option") = std::string("PT");
                     unit.Q("T").set(190.0, "K");
                     unit.Q("P").set(5e6, "Pa");
                   }};
  };
  const std::string noVapourRoot = "its model has no vapor density root at 190 K and 5e+06 Pa";
  struct Refused {
    const char* type;
    Fixture fixture;
    std::string cause;
    bool solverAccount; // the solver's "largest residual" through go
  };
  const Refused rows[] = {
      {"Separator<2>",
       {.inlets = 1,
        .outlets = 2,
        .streamType = "StreamPcsaftLiquid",
        .z = {1.0, 0.0, 0.0, 0.0, 0.0},
        .T = 250.0,
        .P = 5e6},
       "Flash convergence failure in stream::calculate; phase Tphase: its model has no liquid "
       "density root at 298.15 K and 101325 Pa",
       true},
      {"FlashDrum", methaneHeldAt190K("StreamPengRobinsonVapor"), noVapourRoot, false},
      {"FlashDrum", methaneHeldAt190K("StreamKwongRedlichSoaveVapor"), noVapourRoot, false},
      {"FlashDrum", methaneHeldAt190K("StreamGerg2004Vapor"), noVapourRoot, false},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " on " + row.fixture.streamType);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.type);
    onEveryRoute(d, row.fixture, [&](Host& host, Route route) {
      solveBy(host, route);
      host.fs->reportMessages();
      const bool throughGo = route == Route::go;
      std::vector<std::string> errors = host.fs->errors();
      if (throughGo) {
        errors = host.unit->errors();
        for (const std::string& e : streamOf(host, "OUT1").errors())
          errors.push_back(e);
      }
      const auto holds = [&](const std::string& text) {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& e) { return e.find(text) != std::string::npos; });
      };
      EXPECT_TRUE(holds(row.cause)) << ::testing::PrintToString(errors);
      if (throughGo && row.solverAccount) {
        EXPECT_TRUE(holds("largest residual")) << ::testing::PrintToString(errors);
      }
    });
  }
}

} // namespace
} // namespace ordinarydutiestest
