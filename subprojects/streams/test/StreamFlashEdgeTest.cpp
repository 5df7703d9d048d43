// Flashes at the edges of the phase diagram, each answer held against a
// reference from outside the code:
//   - pure CO2 and propane from 0.95 to 0.999 of their critical pressure
//     (Peng-Robinson, Redlich-Kwong-Soave) in PT, PH and PS: the saturation
//     temperature by equal fugacities of the textbook cubic
//     (vurex/test/TextbookFlash.h), its roots, H and S, and the lever rule;
//   - hot compressed water, 590 to 700 K at 15 to 100 MPa, in the liquid
//     stream and the water-steam stream: IAPWS-95 densities of python3-iapws
//     (iapws_water_reference.py);
//   - a natural gas at 1 to 1000 Pa in GERG-2004 and Peng-Robinson streams:
//     the GERG-2004 densities of the independent evaluation
//     (phases/test/gerg2004_reference.py), the cubic's own pressure;
//   - the name of a single phase above the envelope in PT, PH and PS: the
//     documented rule (liquid where its reduced density b rho lies above the
//     cubic's critical one, Omega_b / Z_c) on the textbook root;
//   - a vanished phase's fraction in PH and PS, and a throttled gas.
// A row that ends without an error must pass its checks (no false
// success); where the reference has an answer, the row must end without one.

#include "FlashGrid.h"
#include "FlashGridChecks.h"
#include "StreamTwoTestFixture.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/CriticalComponents.h"
#include "vurex/test/TextbookComponents.h"
#include "vurex/test/TextbookFlash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds.
namespace streamflashedgetest {

using namespace flashtest;

Phase::MassMolarProperties& totals(Stream& stream) {
  return *stream.totalProperties();
}

std::string errorsOf(Stream& stream) {
  std::string text;
  for (const auto& e : stream.errors())
    text += e + "; ";
  return text;
}

// Molar density [kmol/m3] of a stream's one present equation-of-state phase
// (phase 0 or 1 of a two-phase stream) at its composition.
double presentDensity(Stream& stream, int present) {
  auto* phase = dynamic_cast<Phase::Generic*>(stream.phases()[static_cast<std::size_t>(present)]);
  Phase::EosInterface* eos = eosOf(phase);
  std::vector<double> x;
  for (std::size_t k = 0; k < static_cast<std::size_t>(NCOMPONENTS); ++k)
    x.push_back(phase->x[k].value());
  return molarDensity(*eos, stream.temperature.value(), normalised(x));
}

// The phase of a single-phase answer (0 or 1), -1 for two phases.
int singlePhaseOf(Stream& stream) {
  const double alfa = stream.phases()[0]->fraction.value();
  if (alfa == 1.0) return 0;
  if (alfa == 0.0) return 1;
  return -1;
}

// ---- pure components near their critical point ------------------------------------------

// The textbook cubic of one species: its saturation at P by bisection on
// ln phi_L - ln phi_V (a lone root is the liquid's below Z_c, the vapour's
// above), its roots, H and S.
class PureCubic {
 public:
  PureCubic(const textbook::Cubic& cubic, const textbook::Species& species, double Zc)
      : m_(cubic, {species}), Tc_(species.Tc), Zc_(Zc) {}

  // Below T_sat: negative.
  double side(double T, double P) {
    m_.setState(T, P);
    const auto [A, B] = ab();
    const std::vector<double> roots = m_.roots(A, B);
    if (roots.size() < 2 || roots.back() - roots.front() < 1e-12)
      return roots.front() < Zc_ ? -1.0 : 1.0;
    return m_.mixtureLnPhi(roots.front(), A, B) - m_.mixtureLnPhi(roots.back(), A, B);
  }

  double saturation(double P) {
    double lo = 0.7 * Tc_, hi = Tc_;
    for (int k = 0; k < 200 && hi - lo > 1e-14 * hi; ++k) {
      const double mid = 0.5 * (lo + hi);
      (side(mid, P) < 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }

  struct Phase {
    double rho, H, S;
  };
  // The liquid (smallest Z) or vapour (largest Z) root at (T, P).
  Phase at(double T, double P, bool liquid) {
    m_.setState(T, P);
    const auto [A, B] = ab();
    const std::vector<double> roots = m_.roots(A, B);
    const double Z = liquid ? roots.front() : roots.back();
    const std::vector<double> x{1.0};
    return {m_.density(Z), m_.idealEnthalpy(x) + m_.residualEnthalpy(x, Z),
            m_.idealEntropy(x) + m_.residualEntropy(x, Z)};
  }

 private:
  std::pair<double, double> ab() {
    const std::vector<double> x{1.0};
    const auto mix = m_.mix(x.data());
    return {mix.A, mix.B};
  }
  textbook::CubicMixture m_;
  double Tc_;
  double Zc_;
};

struct CubicKind {
  const char* name;
  PhaseTypes types;
  textbook::Cubic (*cubic)();
  double Zc;
};

const CubicKind cubicKinds[] = {
    {"Peng-Robinson", pengRobinson, &textbook::Cubic::pengRobinson, 0.3074013087},
    {"Redlich-Kwong-Soave", redlichKwongSoave, &textbook::Cubic::redlichKwongSoave, 1.0 / 3.0},
};

// Pure CO2 (the kernel's) and propane (Poling et al.: 369.83 K, 42.48 bar,
// 0.152) in turn.
class PureNearCritical : public ComponentsTest {
 protected:
  void fill(int which) {
    components.clear();
    if (which == 0) {
      components.add(new purecomps::CO2("CO2", true));
    } else {
      components.add(makeCriticalComponent("propane", 369.83, 42.48e5, 0.152));
    }
  }
};

// PT on both sides of T_sat, PH and PS inside the band (lever rule) and just
// outside it, from 30 K below and above.
TEST_F(PureNearCritical, PureComponentsFollowTheirSaturationCurveUpToTheCriticalPoint) {
  int rows = 0, failed = 0;
  for (int which : {0, 1}) {
    fill(which);
    const std::vector<double> z{1.0};
    for (const CubicKind& kind : cubicKinds) {
      PureCubic reference(kind.cubic(), textbook::speciesOf(0), kind.Zc);
      const double Pc = components[0]->Pc().value();
      for (double reduced : {0.95, 0.98, 0.99, 0.995, 0.999}) {
        const double P = reduced * Pc;
        const double Tsat = reference.saturation(P);
        const std::string where = std::string(kind.name) + " " + components[0]->name() + " at " +
                                  std::to_string(reduced) + " Pc";
        // PT just below and above T_sat: the liquid, then the vapour root.
        for (double offset : {-1e-3, -1e-5, 1e-5, 1e-3}) {
          const double T = Tsat * (1.0 + offset);
          SCOPED_TRACE(where + ", PT at T_sat (1 + " + std::to_string(offset) + ")");
          ++rows;
          const auto stream = makeStreamTwo<FlashVlTx>(kind.types);
          feed(*stream, z, P, T);
          stream->calculate(1);
          if (!stream->errors().empty()) {
            ++failed;
            ADD_FAILURE() << errorsOf(*stream);
            continue;
          }
          const bool liquid = offset < 0.0;
          EXPECT_EQ(singlePhaseOf(*stream), liquid ? 1 : 0);
          if (singlePhaseOf(*stream) != (liquid ? 1 : 0)) continue;
          const double rho = reference.at(T, P, liquid).rho;
          EXPECT_NEAR(presentDensity(*stream, liquid ? 1 : 0) / rho, 1.0, 1e-9);
        }
        // PH and PS: the lever between the saturated phases, and 0.5 K
        // outside the band on either side.
        const PureCubic::Phase liquid = reference.at(Tsat, P, true);
        const PureCubic::Phase vapour = reference.at(Tsat, P, false);
        for (const char* mode : {"PH", "PS"}) {
          const bool enthalpy = std::string(mode) == "PH";
          struct SetPoint {
            double value;
            double T;        // the answer's temperature
            double fraction; // the answer's vapour fraction
          };
          std::vector<SetPoint> setPoints;
          for (double b : {0.001, 0.5, 0.999}) {
            const double hL = enthalpy ? liquid.H : liquid.S;
            const double hV = enthalpy ? vapour.H : vapour.S;
            setPoints.push_back({(1.0 - b) * hL + b * hV, Tsat, b});
          }
          for (double dT : {-0.5, 0.5}) {
            const PureCubic::Phase single = reference.at(Tsat + dT, P, dT < 0.0);
            setPoints.push_back({enthalpy ? single.H : single.S, Tsat + dT, dT < 0.0 ? 0.0 : 1.0});
          }
          for (const SetPoint& s : setPoints) {
            for (double start : {Tsat - 30.0, Tsat + 30.0}) {
              SCOPED_TRACE(where + ", " + mode + " to T " + std::to_string(s.T) + ", fraction " +
                           std::to_string(s.fraction) + " from " + std::to_string(start) + " K");
              ++rows;
              const auto stream = makeStreamTwo<FlashVlTx>(kind.types);
              feed(*stream, z, P, start);
              stream->calculate(1);
              stream->flashoption = std::string(mode);
              (enthalpy ? totals(*stream).H : totals(*stream).S) =
                  enthalpy ? perKmol(s.value) : perKmolKelvin(s.value);
              stream->calculate(1);
              if (!stream->errors().empty()) {
                ++failed;
                ADD_FAILURE() << errorsOf(*stream);
                continue;
              }
              EXPECT_NEAR(stream->temperature.value() / s.T, 1.0, 1e-9);
              EXPECT_NEAR(stream->phases()[0]->fraction.value(), s.fraction, 1e-6);
            }
          }
        }
      }
    }
  }
  std::printf("pure components near their critical point: %d rows, %d with errors\n", rows, failed);
}

// ---- hot compressed water -----------------------------------------------------------------

// IAPWS-95 at (T, P) from iapws_water_reference.py: the equilibrium density
// and the liquid branch's root (0: none) [kg/m3].
struct WaterRow {
  double T;      // K
  double P;      // Pa
  double stable; // kg/m3
  double liquid; // kg/m3, 0 where the liquid branch does not reach P
};

// clang-format off
const WaterRow waterRows[] = {
    {590, 15e6, 686.967064181, 686.967064181}, {590, 20e6, 699.386422752, 699.386422752},
    {590, 30e6, 719.799393171, 719.799393171}, {590, 50e6, 750.822001831, 750.822001831},
    {590, 100e6, 803.549505517, 803.549505517},
    {600, 15e6, 659.407194154, 659.407194154}, {600, 20e6, 675.108895594, 675.108895594},
    {600, 30e6, 699.473412429, 699.473412429}, {600, 50e6, 734.551984978, 734.551984979},
    {600, 100e6, 791.492847276, 791.492847276},
    {610, 15e6, 625.747324301, 625.747324301}, {610, 20e6, 647.11288607, 647.11288607},
    {610, 30e6, 677.199533428, 677.199533428}, {610, 50e6, 717.386934021, 717.386934021},
    {610, 100e6, 779.117022452, 779.117022452},
    {620, 15e6, 90.3624264483, 578.85812235},  {620, 20e6, 613.229047495, 613.229047495},
    {620, 30e6, 652.408572678, 652.408572678}, {620, 50e6, 699.207321203, 699.207321203},
    {620, 100e6, 766.411513657, 766.411513657},
    {640, 15e6, 75.6401098317, 0.0},           {640, 20e6, 160.499384192, 465.880936282},
    {640, 30e6, 591.011090649, 591.011090649}, {640, 50e6, 659.185188432, 659.185188432},
    {640, 100e6, 739.969107338, 739.969107338},
    {660, 15e6, 67.6195470893, 0.0},           {660, 20e6, 112.092738584, 0.0},
    {660, 30e6, 492.631169582, 492.631169582}, {660, 50e6, 612.853001646, 612.853001646},
    {660, 100e6, 712.084586149, 712.084586149},
    {700, 15e6, 57.9418169658, 0.0},           {700, 20e6, 86.3800863537, 0.0},
    {700, 30e6, 184.236785661, 0.0},           {700, 50e6, 491.032861816, 491.032861816},
    {700, 100e6, 651.773824806, 651.773824806},
};
// clang-format on

std::unique_ptr<Stream> newWaterStream(const std::string& type, double T, double P) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S", "water"), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<Stream> stream(&dynamic_cast<Stream&>(*node.release()));
  feed(*stream, {0.0, 0.0, 1.0, 0.0, 0.0}, P, T);
  return stream;
}

class HotCompressedWater : public KernelComponentsTest {};

// The liquid stream takes the liquid branch's root wherever the branch
// reaches P, and says so where it does not; the water-steam stream takes
// the equilibrium density.
TEST_F(HotCompressedWater, BothWaterStreamsTakeTheReferenceDensity) {
  for (const WaterRow& row : waterRows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P * 1e-6) + " MPa");
    const auto liquid = newWaterStream("StreamIapwsLiquid", row.T, row.P);
    liquid->calculate(1);
    if (row.liquid > 0.0) {
      EXPECT_TRUE(liquid->errors().empty()) << errorsOf(*liquid);
      EXPECT_NEAR(totals(*liquid).rho.value() / row.liquid, 1.0, 1e-9);
    } else {
      EXPECT_FALSE(liquid->errors().empty()) << "no liquid root, yet no error";
    }
    const auto both = newWaterStream("StreamIapwsLiquidVapor", row.T, row.P);
    both->calculate(1);
    EXPECT_TRUE(both->errors().empty()) << errorsOf(*both);
    EXPECT_NEAR(totals(*both).rho.value() / row.stable, 1.0, 1e-9);
  }
}

// ---- gas at a few pascals -----------------------------------------------------------------

class LowPressureGas : public KernelComponentsTest {};

// CH4/CO2/N2 0.9/0.05/0.05 at 300 K: GERG-2004's density from
// gerg2004_reference.py [kmol/m3] (40 digits, printed to 17), Peng-Robinson's
// a root of the textbook cubic's own pressure. In the vapour stream and the
// two-phase stream alike.
TEST_F(LowPressureGas, ThinGasSitsOnItsDensityRoot) {
  const std::vector<double> z{0.05, 0.9, 0.0, 0.05, 0.0};
  const struct {
    double P;
    double gergDensity;
  } rows[] = {{1.0, 4.0090740450319854e-7},
              {10.0, 4.0090746512168649e-6},
              {100.0, 4.0090807130724581e-5},
              {1000.0, 0.000400914133230823}};
  const textbook::Present present = textbook::presentIn(z);
  textbook::CubicMixture cubic(textbook::Cubic::pengRobinson(), present.species);
  for (const auto& row : rows) {
    for (const bool gerg : {true, false}) {
      for (const bool twoPhase : {false, true}) {
        SCOPED_TRACE(std::string(gerg ? "GERG-2004" : "Peng-Robinson") +
                     (twoPhase ? " two-phase" : " vapour") + " stream at " + std::to_string(row.P) +
                     " Pa");
        std::unique_ptr<Stream> stream;
        if (twoPhase) {
          stream = makeGridStream(gerg ? GridModel::gerg2004 : GridModel::pengRobinson);
        } else {
          stream = makeStreamOne(gerg ? "PhaseGerg2004<vapor>" : "PhasePengRobinson<vapor>");
        }
        feed(*stream, z, row.P, 300.0);
        stream->calculate(1);
        ASSERT_TRUE(stream->errors().empty()) << errorsOf(*stream);
        // The total's molar density: one vapour phase.
        const double rho = 1.0 / totals(*stream).v.value();
        if (twoPhase) {
          EXPECT_EQ(singlePhaseOf(*stream), 0);
        }
        if (gerg) {
          EXPECT_NEAR(rho / row.gergDensity, 1.0, 1e-10);
        } else {
          cubic.setState(300.0, row.P);
          EXPECT_NEAR(cubic.pressure(present.z, rho) / row.P, 1.0, 1e-10);
        }
      }
    }
  }
}

// ---- one name for a single phase ----------------------------------------------------------

// Ethane (305.32 K, 48.72 bar, 0.099) and propane (369.83 K, 42.48 bar,
// 0.152) of Poling et al.
class EthanePropane : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    components.add(makeCriticalComponent("ethane", 305.32, 48.72e5, 0.099));
    components.add(makeCriticalComponent("propane", 369.83, 42.48e5, 0.152));
  }
};

// PT, PH and PS (from 20 K below and above) name a single phase above the
// envelope alike, by the rule: liquid where b rho of the textbook root lies
// above Omega_b / Z_c, vapour otherwise.
TEST_F(EthanePropane, ASinglePhaseAboveTheEnvelopeHasOneNameInEveryMode) {
  const struct {
    double ethane, T, P;
  } states[] = {
      {0.5, 342.5, 4.9186e6}, {0.3, 342.5, 4.9186e6}, {0.7, 342.5, 4.9186e6},
      {0.5, 330.0, 6.0e6},    {0.5, 360.0, 6.0e6},    {0.5, 345.0, 5.2e6},
      {0.3, 360.0, 5.0e6},    {0.7, 320.0, 5.5e6},    {0.5, 380.0, 8.0e6},
  };
  int checked = 0;
  for (const CubicKind& kind : cubicKinds) {
    for (const auto& s : states) {
      const std::vector<double> z{s.ethane, 1.0 - s.ethane};
      SCOPED_TRACE(std::string(kind.name) + " ethane " + std::to_string(s.ethane) + " at " +
                   std::to_string(s.T) + " K, " + std::to_string(s.P) + " Pa");
      // The textbook's one phase: the root of least Gibbs energy, and its
      // name by the rule.
      const textbook::Present present = textbook::presentIn(z);
      textbook::Flash flash(kind.cubic(), present.species);
      const textbook::FlashAnswer reference = flash.pt(s.T, s.P, present.z);
      // A state inside this cubic's envelope is another test's.
      if (reference.twoPhase) continue;
      ++checked;
      textbook::CubicMixture& m = flash.mixture();
      m.setState(s.T, s.P);
      double Z = 0.0;
      m.lnPhi(present.z.data(), textbook::Root::leastGibbs, &Z);
      const auto mix = m.mix(present.z.data());
      const double betaCritical = kind.cubic().omegaB / kind.Zc;
      const int named = mix.b * m.density(Z) > betaCritical ? 1 : 0;
      const auto pt = makeStreamTwo<FlashVlTx>(kind.types);
      feed(*pt, z, s.P, s.T);
      pt->calculate(1);
      EXPECT_TRUE(pt->errors().empty()) << errorsOf(*pt);
      if (!pt->errors().empty()) continue;
      EXPECT_EQ(singlePhaseOf(*pt), named) << "PT";
      const double H = totals(*pt).H.value();
      const double S = totals(*pt).S.value();
      for (const char* mode : {"PH", "PS"}) {
        for (double start : {s.T - 20.0, s.T + 20.0}) {
          SCOPED_TRACE(std::string(mode) + " from " + std::to_string(start) + " K");
          const auto stream = makeStreamTwo<FlashVlTx>(kind.types);
          feed(*stream, z, s.P, start);
          stream->calculate(1);
          stream->flashoption = std::string(mode);
          if (std::string(mode) == "PH") {
            totals(*stream).H = perKmol(H);
          } else {
            totals(*stream).S = perKmolKelvin(S);
          }
          stream->calculate(1);
          EXPECT_TRUE(stream->errors().empty()) << errorsOf(*stream);
          if (!stream->errors().empty()) continue;
          EXPECT_NEAR(stream->temperature.value() / s.T, 1.0, 1e-8);
          EXPECT_EQ(singlePhaseOf(*stream), named);
        }
      }
    }
  }
  EXPECT_GE(checked, 12);
}

// ---- a vanished phase; a throttled gas ------------------------------------------------------

class VanishedPhase : public StreamTwoTest {};

// PH and PS answers of Peng-Robinson feeds near their dew and bubble lines
// carry either two phases, each above the vanished fraction, or one phase
// exactly: a fraction of a phase within 1e-8 of nothing is none.
TEST_F(VanishedPhase, APhaseBelowTheVanishedFractionIsRemovedExactly) {
  const std::vector<std::vector<double>> feeds{
      naturalGas(), {0.3, 0.6, 0.0, 0.1, 0.0}, {0.1, 0.7, 0.0, 0.15, 0.05}};
  int rows = 0;
  for (const std::vector<double>& z : feeds) {
    for (double T : {190.0, 200.0, 210.0, 220.0, 230.0}) {
      for (double P : {3e6, 4e6, 5.25e6, 6e6}) {
        const auto pt = makeStreamTwo<FlashVlTx>(pengRobinson);
        feed(*pt, z, P, T);
        pt->calculate(1);
        if (!pt->errors().empty()) continue;
        const double H = totals(*pt).H.value();
        const double S = totals(*pt).S.value();
        for (const char* mode : {"PH", "PS"}) {
          for (double start : {T - 20.0, T + 20.0}) {
            SCOPED_TRACE(std::string(mode) + " at " + std::to_string(T) + " K, " +
                         std::to_string(P) + " Pa from " + std::to_string(start) + " K");
            const auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
            feed(*stream, z, P, start);
            stream->calculate(1);
            stream->flashoption = std::string(mode);
            if (std::string(mode) == "PH") {
              totals(*stream).H = perKmol(H);
            } else {
              totals(*stream).S = perKmolKelvin(S);
            }
            stream->calculate(1);
            if (!stream->errors().empty()) continue;
            ++rows;
            const double alfa = stream->phases()[0]->fraction.value();
            const bool exact = alfa == 0.0 || alfa == 1.0;
            EXPECT_TRUE(exact || (alfa > 1e-8 && alfa < 1.0 - 1e-8)) << "vapour fraction " << alfa;
          }
        }
      }
    }
  }
  EXPECT_GT(rows, 100);
}

// The gases of the grids at 192.94 K and 3 bar, throttled to 1 bar: one
// vapour, at the temperature where the textbook vapour's enthalpy at 1 bar
// meets the feed's.
TEST_F(VanishedPhase, AThrottledGasStaysOneVapour) {
  std::vector<std::vector<double>> feeds{naturalGas()};
  for (const GridFeed& f : gridFeeds())
    feeds.push_back(f.z);
  int throttled = 0;
  for (const std::vector<double>& z : feeds) {
    const textbook::Present present = textbook::presentIn(z);
    textbook::Flash flash(textbook::Cubic::pengRobinson(), present.species);
    const textbook::FlashAnswer inlet = flash.pt(192.94, 3e5, present.z);
    // A feed that condenses at the inlet is no throttled gas.
    if (inlet.twoPhase || inlet.singleLiquid) continue;
    ++throttled;
    const textbook::FlashAnswer outlet = flash.ph(1e5, inlet.H, present.z, 192.94);
    ASSERT_FALSE(outlet.twoPhase);
    // The inlet's own stream flashed again at the outlet's pressure, and a
    // fresh outlet stream started at the inlet's temperature.
    for (const bool fresh : {false, true}) {
      SCOPED_TRACE(std::string(fresh ? "fresh outlet" : "the inlet's stream") + ", CO2 " +
                   std::to_string(z[0]) + ", CH4 " + std::to_string(z[1]));
      const auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
      if (fresh) {
        feed(*stream, z, 1e5, 192.94, "PH");
      } else {
        feed(*stream, z, 3e5, 192.94);
        stream->calculate(1);
        ASSERT_TRUE(stream->errors().empty()) << errorsOf(*stream);
        stream->flashoption = std::string("PH");
        stream->pressure = pascal(1e5);
      }
      totals(*stream).H = perKmol(inlet.H);
      stream->calculate(1);
      EXPECT_TRUE(stream->errors().empty()) << errorsOf(*stream);
      if (!stream->errors().empty()) continue;
      EXPECT_EQ(singlePhaseOf(*stream), 0);
      EXPECT_NEAR(stream->temperature.value() / outlet.T, 1.0, 1e-9);
    }
  }
  EXPECT_GE(throttled, 4);
}

} // namespace streamflashedgetest
