// The K-value flashes over a stand-in stream: correlation K-values and when
// they are refreshed, the vapour-fraction modes, their set-points and unit
// checks, the K-value unknowns and the liquid-liquid flash.

#include "FlashTestFixture.h"

#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;

// The tests on this fixture work with two components, indexed 0 and 1, and build a new FlashDouble
// for each case so that set-points and K-values start from their defaults.
class KValueFlashTest : public TwoComponentsTest {};

// The expected K-value of component i. It takes pressure before temperature, the reverse of kvli.
// The tests compare it with EXPECT_EQ, so it has to go through the same kvli call at the same
// state as the flash.
double correlation(int i, double P, double T) {
  return components[i]->kvli(kelvin(T), pascal(P)).value();
}

// In PT mode the refresh depends on the liquid fraction: a component without one gets K = 1, the
// others their correlation. Only xL[0] is set here, so component 1 counts as absent until
// calculateSplit fills xL.
TEST_F(KValueFlashTest, InPTAnAbsentComponentKeepsOneUntilASplitGivesItAFraction) {
  FlashDouble<FlashVlT> flash;
  flash.mode() = FlashMode::PT;
  flash.T() = kelvin(350.0);
  flash.Pflash() = pascal(2e5);
  // A value that is neither one nor the correlation, so the check for 1.0 below shows that
  // prepare_residuals writes it.
  flash.kVL()[1] = Value(7.0);
  flash.xL()[0] = Value(0.4);
  flash.prepare_residuals();
  EXPECT_EQ(flash.kVL()[0].value(), correlation(0, 2e5, 350.0));
  EXPECT_EQ(flash.kVL()[1].value(), 1.0);

  std::vector<Value> z{Value(0.5), Value(0.5)};
  flash.calculateSplit(Vector(z));
  // Without a positive fraction here the second prepare_residuals would take the absent branch
  // again, and the last check would not test the change to the correlation.
  ASSERT_GT(flash.xL()[1].value(), 0.0);
  flash.prepare_residuals();
  EXPECT_EQ(flash.kVL()[1].value(), correlation(1, 2e5, 350.0));
}

// No liquid fraction is set here, unlike in the PT test, so both K-values must come from the
// correlation whatever xL holds.
TEST_F(KValueFlashTest, OutsidePTEveryComponentTakesItsCorrelation) {
  for (int mode :
       {int(FlashMode::PA), int(FlashMode::PH), int(FlashMode::RT), int(FlashMode::SA)}) {
    SCOPED_TRACE(FlashMode::entry(mode).first);
    FlashDouble<FlashVlT> flash;
    flash.mode() = mode;
    flash.T() = kelvin(350.0);
    flash.Pflash() = pascal(2e5);
    flash.prepare_residuals();
    EXPECT_EQ(flash.kVL()[0].value(), correlation(0, 2e5, 350.0));
    EXPECT_EQ(flash.kVL()[1].value(), correlation(1, 2e5, 350.0));
  }
}

TEST_F(KValueFlashTest, CorrelationKValuesCarryTheirTemperatureDerivative) {
  FlashDouble<FlashVlT> flash;
  flash.mode() = FlashMode::PH;
  flash.T() = kelvin(350.0);
  flash.Pflash() = pascal(2e5);
  // The active state has to be open before T is seeded as variable 0. The derivative is read
  // before T is unseeded and the state popped.
  pushActiveState(1);
  flash.T().scalar().seed(0);
  flash.prepare_residuals();
  const double automatic = flash.kVL()[1].scalar().derivative(0);
  flash.T().scalar().unseed(0);
  popActiveState();
  const double h = 1e-3;
  // The five-point central difference: weights -1, 8, -8 and 1 over 12h cancel the h squared
  // error, leaving one of order h to the fourth. The tolerance below is relative to this slope.
  const double numeric = (-correlation(1, 2e5, 350.0 + 2 * h) + 8 * correlation(1, 2e5, 350.0 + h) -
                          8 * correlation(1, 2e5, 350.0 - h) + correlation(1, 2e5, 350.0 - 2 * h)) /
                         (12 * h);
  EXPECT_NEAR(automatic, numeric, 1e-7 * std::abs(numeric));
}

// estimate takes both K-values from the correlations even in PT mode with no liquid fraction set,
// where prepare_residuals would give an absent component one. It must also leave exactly one entry
// in eosEstimates.
TEST_F(KValueFlashTest, EstimateFillsEveryKValueBeforeTheSinglePhaseEstimate) {
  FlashDouble<FlashVlT> flash;
  flash.mode() = FlashMode::PT;
  flash.estimate(pascal(3e5), kelvin(400.0));
  EXPECT_EQ(flash.kVL()[0].value(), correlation(0, 3e5, 400.0));
  EXPECT_EQ(flash.kVL()[1].value(), correlation(1, 3e5, 400.0));
  EXPECT_EQ(flash.eosEstimates.size(), 1u);
}

TEST_F(KValueFlashTest, VapourFractionModesFixTheUnclippedAlfa) {
  for (int mode : {int(FlashMode::PA), int(FlashMode::SA)}) {
    SCOPED_TRACE(FlashMode::entry(mode).first);
    FlashDouble<FlashVlT> flash;
    flash.mode() = mode;
    flash.alfaset() = Value(0.3);
    flash.alfa() = Value(1.2);
    flash.alfaClipped() = Value(1.0);
    EXPECT_NEAR(flash.calculateResidualsFlashMode().value(), 0.3 - 1.2, 1e-15);
  }
  // Other modes: the single-phase residual.
  FlashDouble<FlashVlT> flash;
  flash.mode() = FlashMode::PT;
  // One kelvin above the set-point gives Tset - T = -1 K, scaled by 1000 / 298.15, so about
  // -3.354.
  flash.T() = flash.Tset() + kelvin(1.0);
  EXPECT_DOUBLE_EQ(flash.calculateResidualsFlashMode().value(), -1000.0 / 298.15);
}

// Set-points of the vapour-fraction modes (NaN: the default stays).
struct VapourFractionSetPointCase {
  const char* name;
  int mode;
  // The first set-point passed to setFlash_: a pressure for PA and PT, an entropy for SA.
  Value first;
  // The expected set-points in Pa and J/(kmol K), or the marker `unchanged` where the mode leaves
  // one alone.
  double Pset;
  double Sset;
};

TEST_F(KValueFlashTest, SetFlashTakesTheVapourFractionModes) {
  // Marks a set-point the mode does not touch; the test then expects the default, 101325 for Pset
  // and 0 for Sset. It is compared with ==, so it must differ from every real set-point in the
  // table and cannot be NaN.
  constexpr double unchanged = -1.0;
  // clang-format off
  const VapourFractionSetPointCase cases[] = {
      {.name = "PA", .mode = FlashMode::PA, .first = pascal(2e5),                 .Pset = 2e5,       .Sset = unchanged},
      {.name = "SA", .mode = FlashMode::SA, .first = perKmolKelvin(1.2e5),        .Pset = unchanged, .Sset = 1.2e5},
      {.name = "PT", .mode = FlashMode::PT, .first = pascal(3e5),                 .Pset = 3e5,       .Sset = unchanged},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (strict ? " strict" : " lenient"));
      FlashDouble<FlashVlT> flash;
      // The second argument is a temperature in PT and a vapour fraction in PA and SA, so alfaset
      // keeps its default 0.5 in PT.
      const Value second = c.mode == FlashMode::PT ? kelvin(330.0) : Value(0.3);
      flash.setFlash_(c.mode, c.first, second, strict);
      EXPECT_EQ(flash.mode(), c.mode);
      EXPECT_EQ(flash.Pset().value(), c.Pset == unchanged ? 101325.0 : c.Pset);
      EXPECT_EQ(flash.Sset().value(), c.Sset == unchanged ? 0.0 : c.Sset);
      EXPECT_EQ(flash.alfaset().value(), c.mode == FlashMode::PT ? 0.5 : 0.3);
    }
  }
}

TEST_F(KValueFlashTest, SetFlashChecksTheUnitsOfTheVapourFractionModes) {
  struct Case {
    const char* name;
    int mode;
    Value first;
    Value second;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "PA_temperature_first", .mode = FlashMode::PA, .first = kelvin(300.0),       .second = Value(0.3)},
      {.name = "PA_pressure_second",   .mode = FlashMode::PA, .first = pascal(2e5),         .second = pascal(2e5)},
      {.name = "SA_enthalpy_first",    .mode = FlashMode::SA, .first = perKmol(1e5),        .second = Value(0.3)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlashDouble<FlashVlT> flash;
    // A flag and a catch, because the message is checked as well as the type. An exception of
    // another type is not caught here and fails the test.
    bool unitError = false;
    std::string message;
    try {
      flash.setFlash_(c.mode, c.first, c.second, true);
    } catch (const ErrorUnit& e) {
      unitError = true;
      message = e.message();
    }
    EXPECT_TRUE(unitError);
    EXPECT_THAT(message, HasSubstr("Called from function: FlashVlT::setFlash_\n"));
  }
}

// The arguments are a valid PT pair throughout, so the mode alone causes the error. The message
// names setFlash_ twice, as the thrower and as the caller.
TEST_F(KValueFlashTest, LiquidLiquidFlashTakesOnlyPT) {
  for (int mode : {int(FlashMode::PA), int(FlashMode::PH), int(FlashMode::RH), int(FlashMode::RT),
                   int(FlashMode::PS), int(FlashMode::SA)}) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(FlashMode::entry(mode).first + (strict ? " strict" : " lenient"));
      FlashDouble<FlashLlTx> flash;
      const std::string message =
          messageOf([&] { flash.setFlash_(mode, pascal(2e5), kelvin(330.0), strict); });
      EXPECT_THAT(message, HasSubstr("Error was thrown by function: FlashLlTx::setFlash_\n"
                                     "Smart enumerator error: Unrecognized Flash mode: " +
                                     FlashMode::entry(mode).first +
                                     "\n"
                                     "Called from function: FlashLlTx::setFlash_\n"));
      // A refused call must leave the mode at PT.
      EXPECT_EQ(flash.mode(), int(FlashMode::PT));
    }
  }
  FlashDouble<FlashLlTx> flash;
  flash.setFlash_(FlashMode::PT, pascal(2e5), kelvin(330.0), true);
  EXPECT_EQ(flash.Pset().value(), 2e5);
  EXPECT_EQ(flash.Tset().value(), 330.0);
}

TEST_F(KValueFlashTest, LiquidLiquidKValuesStartFromOne) {
  FlashDouble<FlashLlTx> flash;
  // Values other than one, so the checks show that estimate overwrites them.
  flash.kVL()[0] = Value(3.0);
  flash.kVL()[1] = Value(0.2);
  flash.estimate(pascal(3e5), kelvin(400.0));
  EXPECT_EQ(flash.kVL()[0].value(), 1.0);
  EXPECT_EQ(flash.kVL()[1].value(), 1.0);
}

// Here the K-values are unknowns of the solver, so a refresh in prepare_residuals would overwrite
// its iterate. PH is a mode in which FlashVlT does refresh them.
TEST_F(KValueFlashTest, KValueUnknownsAreNotRefreshedFromTheCorrelations) {
  FlashDouble<FlashVlTx> flash;
  flash.mode() = FlashMode::PH;
  flash.kVL()[0] = Value(3.0);
  flash.prepare_residuals();
  EXPECT_EQ(flash.kVL()[0].value(), 3.0);
  // The correlations give the estimates.
  flash.estimate(pascal(3e5), kelvin(400.0));
  EXPECT_EQ(flash.kVL()[0].value(), correlation(0, 3e5, 400.0));
}

TEST_F(KValueFlashTest, ObjectiveNamesAndIdealFlags) {
  EXPECT_EQ(FlashDouble<FlashVl>().name(), "FlashVl");
  EXPECT_TRUE(FlashDouble<FlashVl>().isIdeal());
  EXPECT_EQ(FlashDouble<FlashVlT>().name(), "FlashVlT");
  EXPECT_TRUE(FlashDouble<FlashVlT>().isIdeal());
  EXPECT_EQ(FlashDouble<FlashVlTx>().name(), "FlashVlTx");
  EXPECT_FALSE(FlashDouble<FlashVlTx>().isIdeal());
  EXPECT_EQ(FlashDouble<FlashLlTx>().name(), "FlashLlTx");
  EXPECT_FALSE(FlashDouble<FlashLlTx>().isIdeal());
  EXPECT_EQ(FlashDouble<FlashVlT>().alfaset().value(), 0.5);
}

class KValueUnknownsTest : public KernelComponentsTest {};

// The order is two unknowns, the density if there is one, alfa, then five K-values. Without a
// density alfa has index 2 and the K-values 3 to 7, 8 unknowns in all; a density moves each up by
// one and makes 9.
TEST_F(KValueUnknownsTest, OneKValueUnknownPerComponentAfterAlfa) {
  for (bool density : {false, true}) {
    SCOPED_TRACE(density ? "with a density unknown" : "ideal");
    FlashDouble<FlashVlTx> flash(density);
    const unsigned densities = density ? 1u : 0u;
    ASSERT_EQ(flash.size(), 2 + densities + 1 + 5);
    EXPECT_EQ(flash.unknownName(2 + densities), "alfa");
    const std::vector<std::string> names{"kVL[CO2]", "kVL[CH4]", "kVL[H2O]", "kVL[N2]", "kVL[O2]"};
    for (unsigned i = 0; i < 5; ++i) {
      const unsigned k = 3 + densities + i;
      EXPECT_EQ(flash.unknownName(k), names[i]);
      // The same address, not just the same value: what is written to the unknown lands in kVL
      // itself.
      EXPECT_EQ(flash.unknown(k), &flash.kVL()[i]);
      const Scaler& scaler = flash.scaler(k);
      EXPECT_EQ(scaler.mode(), Scaler::Mode::log);
      EXPECT_EQ(scaler.xmin(), 1.0);
      EXPECT_EQ(scaler.xmax(), 100.0);
      EXPECT_EQ(scaler.ymin(), 1.0);
      EXPECT_EQ(scaler.ymax(), 10.0);
    }
    EXPECT_EQ(flash.solver().size(), static_cast<int>(densities) + 8);
  }
}

} // namespace
} // namespace flashtest
