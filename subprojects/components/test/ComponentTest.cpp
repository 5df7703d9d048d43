/*
 * Checks pure components through their public interface: tabled constants, vapour-liquid K-values
 * with and without Henry's law, and the errors raised for bad names and units. The fixture tests
 * look up ready-made components by name, while the others construct their own to vary a name, a
 * parameter or the Henry option. Expected numbers come from tables or from the formulas written
 * out in the tests.
 */
#include "Support.h"

#include "vurex/utility/Error.h"

#include <cmath>

namespace {

using Components = KernelComponents;

TEST_F(Components, ConstantsOfTheBuiltInComponents) {
  const struct {
    const char* name;
    double mw, Pc, Tc, zc, omega, diffvol, vb, dh0, dg0;
  } cases[] = {
      {"CO2", 44.00964, 7.383e6, 304.21, 0.274, 0.223621, 0, 0.0350189, -3.9351e8, -3.9437e8},
      {"CH4", 16.042568, 4.599e6, 190.564, 0.286, 0.0115478, 0, 0.0379694, -7.452e7, -5.049e7},
      {"H2O", 18.015324, 2.2055e7, 647.13, 0.229, 0.344861, 0, 0.0188308, -2.41814e8, -2.2859e8},
      {"N2", 28.01344, 3.4e6, 126.2, 0.289, 0.0377215, 17.9, 0.0346723, 0, 0},
      {"O2", 31.99886, 5.043e6, 154.58, 0.288, 0.0221798, 16.6, 0.0280225, 0, 0},
  };
  for (const auto& c : cases) {
    const ComponentGeneric& k = component(c.name);
    // The molecular weight gets a tolerance because it is a floating-point sum, while the
    // constants below must match their literals exactly.
    EXPECT_NEAR(k.mw().checkuom("kg/kmol"), c.mw, 1e-10) << c.name;
    EXPECT_EQ(k.Pc().checkuom("Pa"), c.Pc) << c.name;
    EXPECT_EQ(k.Tc().checkuom("K"), c.Tc) << c.name;
    EXPECT_EQ(k.zc().checkuom(""), c.zc) << c.name;
    EXPECT_EQ(k.omega().checkuom(""), c.omega) << c.name;
    EXPECT_EQ(k.diffvol().checkuom(""), c.diffvol) << c.name;
    EXPECT_EQ(k.vb().checkuom("m3/kmol"), c.vb) << c.name;
    EXPECT_EQ(k.dh0().checkuom("J/kmol"), c.dh0) << c.name;
    EXPECT_EQ(k.dg0().checkuom("J/kmol"), c.dg0) << c.name;
    // The critical volume follows from zc R Tc / Pc with R = 8314.4 J/(kmol K); for CO2, 0.274 *
    // 8314.4 * 304.21 / 7.383e6 gives about 0.0939 m3/kmol.
    EXPECT_DOUBLE_EQ(k.vc().checkuom("m3/kmol"), c.zc * 8314.4 * c.Tc / c.Pc) << c.name;
    EXPECT_FALSE(k.isSolid());
  }
  EXPECT_NEAR(component("CO2").vc().value(), 0.09387, 1e-5);
  EXPECT_NEAR(component("H2O").vc().value(), 0.05587, 1e-5);
}

TEST_F(Components, KValuesWithAndWithoutHenry) {
  const struct {
    const char* name;
    bool henry;
    double T, P, K;
  } cases[] = {
      // clang-format off
      {"CO2", true,  298.15, 1e5,    1541.90},
      {"N2",  true,  298.15, 1e5,    88108.5},
      {"O2",  true,  298.15, 1e5,    42698.7},
      {"CH4", false, 298.15, 1e5,    0},
      {"H2O", false, 373.15, 101325, 0.99936},
      // clang-format on
  };
  for (const auto& c : cases) {
    const ComponentGeneric& k = component(c.name);
    EXPECT_EQ(k.hasHenry(), c.henry) << c.name;
    const double K = k.kvli(kelvin(c.T), pascal(c.P)).checkuom("");
    if (c.henry) {
      EXPECT_NEAR(K, c.K, 0.05) << c.name;
    } else {
      // Vapour-pressure branch: psat / P exactly.
      EXPECT_EQ(K, k.psat(kelvin(c.T)).value() / c.P) << c.name;
      // A zero in the table means there is no reference number, as for CH4, so the exact ratio
      // above is its only check.
      if (c.K != 0) {
        EXPECT_NEAR(K, c.K, 5e-6) << c.name;
      }
    }
  }
}

TEST_F(Components, HenryKValueFollowsItsLaw) {
  // h0 = 0.036 / 100, h1 = 2200 for CO2.
  const ComponentGeneric& co2 = component("CO2");
  // One temperature lies on each side of 298.15 K, so a wrong sign in the exponent would show.
  for (double T : {280.0, 298.15, 330.0}) {
    // At 298.15 K the exponential is 1 and ps = 1e6 / (18.0153 * 0.00036), about 1.5419e8 Pa.
    // Divided by 1e5 Pa, this gives the 1541.90 tabled for CO2 in the previous test; at 2e5 Pa it
    // gives half of that.
    const double ps = 1e6 / (18.0153 * 0.00036 * std::exp(2200 * (1 / T - 1 / 298.15)));
    EXPECT_NEAR(co2.kvli(kelvin(T), pascal(2e5)).value(), ps / 2e5, 1e-9 * ps / 2e5) << T;
  }
  // Without the option, the same component follows its vapour pressure.
  const purecomps::CO2 plain("CO2", false);
  EXPECT_FALSE(plain.hasHenry());
  EXPECT_EQ(plain.kvli(kelvin(250), pascal(1e5)).value(), plain.psat(kelvin(250)).value() / 1e5);
}

TEST(Component, NameCharacters) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      // clang-format off
      {"CO2",         true},
      {"C O2",        true},
      {"n-Butane[1]", true},
      {"2CO",         false},
      {"CO/2",        false},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Both outcomes share this block: a rejected name that raises nothing fails the first check,
    // and an accepted name that raises fails the one in the handler.
    try {
      purecomps::methane m(c.name);
      EXPECT_TRUE(c.accepted) << c.name;
      // An accepted name is kept as given, with its spaces and brackets.
      EXPECT_EQ(m.name(), c.name);
    } catch (ErrorInvalidCharacter& e) {
      EXPECT_FALSE(c.accepted) << c.name;
      // The whole text is compared, so a change in the wording, the function name or the final
      // line break fails here.
      EXPECT_EQ(e.message(), std::string("Error was thrown by function: "
                                         "ComponentGeneric::ComponentGeneric\n"
                                         "Invalid characters error: Field NAME contains invalid "
                                         "characters or does not begin with an alphabetic "
                                         "element: \"") +
                                 c.name + "\"\n");
    }
  }
}

TEST(Component, ConstructionChecksUnits) {
  EXPECT_NO_THROW(makeDippr({}));
  // Each designated initialiser replaces one field and leaves the others at their defaults, so the
  // error can be put down to that field.
  EXPECT_THROW(makeDippr({.Tc = Value(304.21, "Pa")}), ErrorUnit);
  // The heat of vaporisation at 0 K must have the dimension of J/kg.
  EXPECT_THROW(makeDippr({.dhvl0 = Value(2.173e7, "J/kmol")}), ErrorUnit);
  // Two zero Henry values leave the flag clear.
  EXPECT_FALSE(makeDippr({.henry = Parameters(0.0, 0.0)}).hasHenry());
  // One nonzero Henry value is enough to set the flag, even with the second at zero.
  EXPECT_TRUE(makeDippr({.henry = Parameters(0.036, 0.0)}).hasHenry());
  // The direct class answers like the built-in one it copies.
  const ComponentDippr x = makeDippr({});
  const purecomps::CO2 co2("CO2", false);
  // Exact equality is asked for, so the two classes must agree in parameters and in arithmetic
  // down to the last bit.
  EXPECT_EQ(x.rhol(kelvin(250), pascal(1e5)).value(), co2.rhol(kelvin(250), pascal(1e5)).value());
  EXPECT_EQ(x.cpv(kelvin(250), pascal(1e5)).value(), co2.cpv(kelvin(250), pascal(1e5)).value());
}

TEST(Component, WrongDimensionsAreReportedWithTheCallers) {
  const purecomps::water water("H2O");
  try {
    water.kvli(pascal(300), pascal(1e5));
    // Reached only if kvli raises nothing; FAIL then ends the test.
    FAIL() << "a pressure was accepted as temperature";
  } catch (ErrorUnit& e) {
    EXPECT_NE(e.message().find("incompatible units"), std::string::npos);
    // The error starts below psat, and both callers must add their names as it passes up. The
    // searches require each line to be present but do not check their order.
    EXPECT_NE(e.message().find("Called from function: pdippr::psat\n"), std::string::npos);
    EXPECT_NE(e.message().find("Called from function: ComponentPdippr::kvli\n"), std::string::npos);
  }
}

} // namespace
