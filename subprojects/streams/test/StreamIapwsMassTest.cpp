// The mass quantities of the water streams: IAPWS-95 converts moles to mass
// with its own molar mass of water, 18.015268 kg/kmol, and so must the
// streams over it, or every mass density and mass-specific property is off
// by the ratio of two molecular weights. The densities and entropies are the
// published check states; the balances are invariants of the stream.

#include "StreamSolidTestSupport.h"

#include "../../phases/test/Iapws95CheckStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds.
namespace streamiapwsmasstest {
namespace {

using Vurex::Value;
using Vurex::Utility::PhaseType;

constexpr double waterMolarMass = 18.015268; // kg/kmol, of the IAPWS-95 release

class WaterMassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    solidtest::registerSolidTestTypes();
    components.clear();
  }
  void TearDown() override { components.clear(); }
};

// The unit of the last of nine significant digits of x.
double lastDigit(double x) {
  return std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 8.0);
}

// A stream of registered type `type` over the components present, 1 kmol/s
// of the fractions z at P [Pa] and T [K] with flash option `mode`.
std::unique_ptr<Stream> newStream(const std::string& type, const std::vector<double>& z, double P,
                                  double T, const char* mode) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S", "water"), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<Stream> stream(&dynamic_cast<Stream&>(*node.release()));
  flashtest::feed(*stream, z, P, T, mode);
  return stream;
}

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

// Every check state in RT, its molar volume the published density over the
// release's molar mass: the stream lands on the published pressure and
// reports the published mass density and entropy, in the phase that holds
// the water and in the total.
TEST_F(WaterMassTest, CheckStatesHaveThePublishedMassDensityAndEntropy) {
  struct Kind {
    const char* type;
    bool twoPhase;
  };
  const Kind kinds[] = {
      {"StreamIapwsLiquidVapor", true}, {"StreamIapwsLiquid", false}, {"StreamIapwsVapor", false}};
  components.add(new purecomps::water("H2O"));
  for (const Kind& kind : kinds) {
    for (const iapws95check::SinglePhaseState& row : iapws95check::singlePhaseStates) {
      // A one-phase stream meets the states on its own side of the critical
      // density; the liquid one not the state at 900 K and 700 MPa, where its
      // RT flash ends on a singular Jacobian.
      const bool dense = row.rho > 322.0;
      const bool liquid = kind.type == std::string("StreamIapwsLiquid");
      if (!kind.twoPhase && (dense != liquid || (liquid && row.T > 647.096))) continue;
      SCOPED_TRACE(std::string(kind.type) + " at " + std::to_string(row.T) + " K, " +
                   std::to_string(row.rho) + " kg/m3");
      const auto stream = newStream(kind.type, {1.0}, 1.1e6 * row.p, row.T, "RT");
      totalOf(*stream).v = Value(waterMolarMass / row.rho, "m3/kmol");
      stream->calculate(1);
      ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
      EXPECT_NEAR(stream->pressure.value() * 1e-6, row.p, lastDigit(row.p));
      std::vector<Phase::MassMolarProperties*> holders{&totalOf(*stream)};
      for (Phase::Mass* phase : stream->phases())
        if (phase->fraction.value() > 0.5)
          holders.push_back(&dynamic_cast<Phase::MassMolarProperties&>(*phase));
      ASSERT_EQ(holders.size(), 2u);
      for (const Phase::MassMolarProperties* phase : holders) {
        EXPECT_NEAR(phase->rho.value() / row.rho, 1.0, 1e-9);
        EXPECT_NEAR(phase->s.value() * 1e-3, row.s, lastDigit(row.s));
      }
    }
  }
}

// The balances close within the stream: the mass flow is the sum of the
// component mass flows in the total and in each phase, the phases' flows
// add up to the total's, the component named "H2O" converts with the
// release's molar mass and any other with its own molecular weight.
TEST_F(WaterMassTest, MassBalancesCloseWithTheReleasesMolarMass) {
  struct Row {
    const char* name;
    const char* type;
    std::vector<std::string> names; // "N2" or a name for water
    std::vector<double> z;
    double P, T; // Pa, K
    const char* mode;
    double vapour; // the vapour fraction in PA
  };
  // The published saturation pressure at 450 K [Pa]; PA starts from 440 K.
  const double saturated450K = 1e6 * iapws95check::saturationStates[1].psat;
  // clang-format off
  const Row rows[] = {
      {.name = "saturated water, two phases", .type = "StreamIapwsLiquidVapor", .names = {"H2O"},       .z = {1.0},        .P = saturated450K, .T = 440.0, .mode = "PA", .vapour = 0.3},
      {.name = "steam",                       .type = "StreamIapwsLiquidVapor", .names = {"H2O"},       .z = {1.0},        .P = 1e5,        .T = 500.0, .mode = "PT", .vapour = 0.0},
      {.name = "water and nitrogen",          .type = "StreamIapwsLiquidVapor", .names = {"H2O", "N2"}, .z = {0.7, 0.3},   .P = 1e5,        .T = 500.0, .mode = "PT", .vapour = 0.0},
      {.name = "nitrogen and water",          .type = "StreamIapwsLiquidVapor", .names = {"N2", "H2O"}, .z = {0.25, 0.75}, .P = 1e6,        .T = 300.0, .mode = "PT", .vapour = 0.0},
      {.name = "water named otherwise",       .type = "StreamIapwsLiquidVapor", .names = {"Water"},     .z = {1.0},        .P = 1e5,        .T = 500.0, .mode = "PT", .vapour = 0.0},
      {.name = "one-phase liquid",            .type = "StreamIapwsLiquid",      .names = {"H2O", "N2"}, .z = {0.9, 0.1},   .P = 1e6,        .T = 350.0, .mode = "PT", .vapour = 0.0},
      {.name = "one-phase vapour",            .type = "StreamIapwsVapor",       .names = {"H2O"},       .z = {1.0},        .P = 1e5,        .T = 450.0, .mode = "PT", .vapour = 0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    for (const std::string& name : row.names) {
      if (name == "N2")
        components.add(new purecomps::N2("N2", false));
      else
        components.add(new purecomps::water(name));
    }
    const auto stream = newStream(row.type, row.z, row.P, row.T, row.mode);
    for (Phase::Mass* phase : stream->phases())
      if (phase->phaseType() == PhaseType::vapor) phase->fraction = Value(row.vapour);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    if (row.mode == std::string("PA")) {
      for (const Phase::Mass* phase : stream->phases())
        EXPECT_GT(phase->fraction.value(), 0.25) << "both phases hold water";
    }

    const auto molarMass = [&](std::size_t i) {
      return row.names[i] == "H2O" ? waterMolarMass : components[int(i)]->mw().value();
    };
    const std::size_t n = row.z.size();
    // Within the total and each phase: mdot = sum of mdotcomps, each
    // converted from its moles.
    std::vector<Phase::MassMolar*> parts{&totalOf(*stream)};
    for (Phase::Mass* phase : stream->phases())
      if (phase != stream->totalPhase()) parts.push_back(&dynamic_cast<Phase::MassMolar&>(*phase));
    for (const Phase::MassMolar* part : parts) {
      double sum = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double m = part->mdotcomps[i].value();
        EXPECT_NEAR(m, part->ndotcomps[i].value() * molarMass(i), 1e-12 * std::fabs(m)) << i;
        sum += m;
      }
      EXPECT_NEAR(part->mdot.value(), sum, 1e-12 * sum);
    }
    // Over the phases (a one-phase stream's is its total): the mass split
    // closes exactly as the molar one does; that one closes exactly for pure
    // water and within the flash's tolerance for a mixture.
    const Phase::MassMolar& total = *parts.front();
    for (std::size_t i = 0; i < n; ++i) {
      const double m = total.mdotcomps[i].value();
      EXPECT_NEAR(m, row.z[i] * molarMass(i), 1e-12 * m) << i; // 1 kmol/s of the feed
      double massGap = -m, moleGap = -total.ndotcomps[i].value();
      for (const Phase::Mass* phase : stream->phases()) {
        massGap += phase->mdotcomps[i].value();
        moleGap += dynamic_cast<const Phase::MassMolar&>(*phase).ndotcomps[i].value();
      }
      EXPECT_NEAR(massGap, moleGap * molarMass(i), 1e-12 * m) << i;
      EXPECT_NEAR(moleGap, 0.0, (n == 1 ? 1e-12 : 1e-9) * row.z[i]) << i;
    }
  }
}

// A feed given by its mass flow comes back to its moles through the same
// molar mass: 18.015268 kg/s of water are 1 kmol/s.
TEST_F(WaterMassTest, MassFlowOfWaterGivesTheReleasesMoles) {
  components.add(new purecomps::water("H2O"));
  components.add(new purecomps::N2("N2", false));
  const double mN2 = components[1]->mw().value();
  for (const char* type : {"StreamIapwsLiquidVapor", "StreamIapwsLiquid"}) {
    SCOPED_TRACE(type);
    const auto stream = newStream(type, {0.5, 0.5}, 1e6, 350.0, "PT");
    stream->flowoption = "M";
    Phase::Mass& total = *stream->totalPhase();
    total.mdotcomps[0] = Value(waterMolarMass, "kg/s");
    total.mdotcomps[1] = Value(0.5 * mN2, "kg/s");
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    const auto& molar = dynamic_cast<const Phase::MassMolar&>(total);
    EXPECT_NEAR(molar.ndotcomps[0].value(), 1.0, 1e-14);
    EXPECT_NEAR(molar.ndotcomps[1].value(), 0.5, 1e-14);
    EXPECT_NEAR(molar.ndot.value(), 1.5, 1e-14);
    EXPECT_NEAR(molar.AMW.value(), (waterMolarMass + 0.5 * mN2) / 1.5, 1e-13);
  }
}

} // namespace
} // namespace streamiapwsmasstest
