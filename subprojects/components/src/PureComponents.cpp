/*
 * Supplies the constants of five pure components to their base classes. CO2, methane, N2 and O2
 * use the DIPPR routes, with vapour heat capacity from hyperbolic functions of temperature; water
 * uses a polynomial in ln T instead. The shared Parameters objects are built at program start, so
 * a component must not be created before them. Coefficients are positional: swapping two compiles
 * but changes the property. The limits that end the vapour heat capacity sets are not enforced by
 * RouteHeatVaporDippr, which reads just the first five numbers.
 */
#include "vurex/components/PureComponents.h"

#include "vurex/components/Formula.h"

using Vurex::Value;

namespace purecomps {

namespace {

// The unit text must match the formula's weight basis, as the number is tagged here and not
// converted.
Value molecularWeightOf(const char* formula) {
  return Value(molecularWeight(parseFormula(formula)), "kg/kmol");
}

// Without henry both numbers are 0, so Parameters::isNonZero is false unless forced. The
// two-number constructor divides a by 100: 0.036 for CO2 is stored as 3.6e-4.
Parameters henryPair(bool henry, double a, double b) {
  return henry ? Parameters(a, b) : Parameters(0.0, 0.0);
}

// ---- carbon dioxide
const Parameters co2Cpig(29370, 34540, 1428, 26400, 588, 50, 5000);
// One constant feeds both the volume route and ComponentDippr, so the two cannot drift apart. The
// upper limit repeats the third coefficient, 304.21; keep them equal when editing.
const Parameters co2Dnl(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21);

// ---- methane
const Parameters ch4Cpig(33298, 79933, 2086.9, 41602, 991.96, 50, 1500);
const Parameters ch4Dnl(2.9214, 0.28976, 190.56, 0.28881, 0, 90.69, 190.56);

// ---- nitrogen
const Parameters n2Cpig(29105, 8614.9, 1701.6, 103.47, 909.79, 50, 1500);
const Parameters n2Dnl(3.2091, 0.2861, 126.2, 0.2966, 0, 63.15, 126.2);

// ---- oxygen
const Parameters o2Cpig(29103, 10040, 2526.5, 9356, 1153.8, 50, 1500);
const Parameters o2Dnl(3.9143, 0.28772, 154.58, 0.2924, 0, 54.35, 154.58);

} // namespace

// Enthalpy and Gibbs energy of formation fix the entropy at 298.15 K and 101325 Pa: (-3.9351e8 +
// 3.9437e8) / 298.15 is about 2884 J/(kmol*K). Changing one of them alone shifts the entropy. The
// liquid conductivity line ends at 300 K with a falling slope, so it continues as a power law; the
// straight line would reach 0 near 362 K.
CO2::CO2(const std::string& name, bool henry)
    : RouteHeatVaporDippr(nullptr, co2Cpig), RouteVolumeLiquidDippr(nullptr, co2Dnl),
      ComponentDippr(name, molecularWeightOf("CO2"), Value(7.383e6, "Pa"), Value(304.21, "K"),
                     Value(468.189361702128, "kg/m3"), Value(0.0), Value(0.0350189, "m3/kmol"),
                     Value(-3.9351e8, "J/kmol"), Value(-3.9437e8, "J/kmol"), Value(2.173e7, "J/kg"),
                     Value(0.274), Value(0.223621),
                     {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21}, co2Cpig, co2Dnl,
                     Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
                     Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
                     Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
                     Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
                     Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21),
                     henryPair(henry, 0.036, 2200)) {}

// The vapour conductivity limit of 90.69 K matters: the denominator 1 + C/T + D/T^2 passes through
// 0 near 50 K, and below the limit the route extrapolates instead of using it. Surface tension
// ends at 190.56 K, just under the critical 190.564 K, so above that it stays at about 1.6e-7 N/m,
// not 0.
methane::methane(const std::string& name)
    : RouteHeatVaporDippr(nullptr, ch4Cpig), RouteVolumeLiquidDippr(nullptr, ch4Dnl),
      ComponentDippr(name, molecularWeightOf("CH4"), Value(4.599e6, "Pa"), Value(190.564, "K"),
                     Value(162.705882352941, "kg/m3"), Value(0.0), Value(0.0379694, "m3/kmol"),
                     Value(-7.452e7, "J/kmol"), Value(-5.049e7, "J/kmol"), Value(1.0194e7, "J/kg"),
                     Value(0.286), Value(0.0115478),
                     {39.205, -1324.4, 0, 0, -3.4366, 3.1019e-5, 2, 90.69, 190.56}, ch4Cpig, ch4Dnl,
                     Parameters(0.41768, -0.0024528, 3.5588e-6, 0, 0, 90.69, 180),
                     Parameters(6325.2, 0.43041, 7.704e8, -3.8725e10, 0, 90.69, 1000),
                     Parameters(-6.1572, 178.15, -0.95239, -9.0606e-24, 10, 90.69, 188),
                     Parameters(5.2546e-7, 0.59006, 105.67, 0, 0, 90.69, 1000),
                     Parameters(0.036557, 1.1466, 0, 0, 0, 90.69, 190.56), Parameters(0.0, 0.0)) {}

// The six-number set is the vapour heat capacity in powers of ln T, lowest first, in kJ/(kmol*K);
// RouteHeatVaporVolp asserts the count and multiplies by 1000. At 298.15 K it gives about 33.4,
// hence 33400 J/(kmol*K).
water::water(const std::string& name)
    : ComponentPdippr(name, molecularWeightOf("H2O"), Value(2.2055e7, "Pa"), Value(647.13, "K"),
                      Value(322.001937520331, "kg/m3"), Value(0.0), Value(0.0188308, "m3/kmol"),
                      Value(-2.41814e8, "J/kmol"), Value(-2.2859e8, "J/kmol"),
                      Value(5.2053e7, "J/kg"), Value(0.229), Value(0.344861),
                      {73.649, -7258.2, 0, 0, -7.3037, 4.1653e-6, 2, 273.16, 647.13},
                      Parameters(-2558.7254408, 1954.64102748, -573.43988184, 81.5422031,
                                 -5.6045238, 0.14904476),
                      Parameters(-0.432, 0.0057255, -8.078e-6, 1.861e-9, 0, 273.16, 633.15),
                      Parameters(0.0021606, 0.76839, 3940.5, -445340, 0, 273.16, 1073.15),
                      Parameters(-52.843, 3703.6, 5.866, -5.879e-29, 10, 273.16, 646.15),
                      Parameters(6.1839e-7, 0.67779, 847.23, -73930, 0, 273.16, 1073.15),
                      Parameters(0.18548, 2.717, -3.554, 2.047, 0, 273.16, 647.13),
                      Parameters(0.0, 0.0)) {}

// Both formation values are 0 for an element in its reference state, so vapour enthalpy and
// entropy are 0 at 298.15 K and 101325 Pa.
N2::N2(const std::string& name, bool henry)
    : RouteHeatVaporDippr(nullptr, n2Cpig), RouteVolumeLiquidDippr(nullptr, n2Dnl),
      ComponentDippr(
          name, molecularWeightOf("N2"), Value(3.4e6, "Pa"), Value(126.2, "K"),
          Value(314.017486828831, "kg/m3"), Value(17.9), Value(0.0346723, "m3/kmol"),
          Value(0.0, "J/kmol"), Value(0.0, "J/kmol"), Value(7.4905e6, "J/kg"), Value(0.289),
          Value(0.0377215), {58.282, -1084.1, 0, 0, -8.3144, 0.044127, 1, 63.15, 126.2}, n2Cpig,
          n2Dnl, Parameters(0.2654, -0.001677, 0, 0, 0, 63.15, 124),
          Parameters(3.3143e-4, 0.7722, 16.323, 373.72, 0, 63.15, 2000),
          Parameters(16.004, -181.61, -5.1551, 0, 0, 63.15, 124),
          Parameters(6.5592e-7, 0.6081, 54.714, 0, 0, 63.15, 1970),
          Parameters(0.02901, 1.2485, 0, 0, 0, 63.15, 126.2), henryPair(henry, 6.3e-4, 1300)) {}

// The sets start at different temperatures, from 54.35 K up to 80 K for vapour conductivity; each
// transport property is extrapolated from its own limit.
O2::O2(const std::string& name, bool henry)
    : RouteHeatVaporDippr(nullptr, o2Cpig), RouteVolumeLiquidDippr(nullptr, o2Dnl),
      ComponentDippr(
          name, molecularWeightOf("O2"), Value(5.043e6, "Pa"), Value(154.58, "K"),
          Value(435.950953678474, "kg/m3"), Value(16.6), Value(0.0280225, "m3/kmol"),
          Value(0.0, "J/kmol"), Value(0.0, "J/kmol"), Value(9.008e6, "J/kg"), Value(0.288),
          Value(0.0221798), {51.245, -1200.2, 0, 0, -6.4361, 0.028405, 1, 54.36, 154.58}, o2Cpig,
          o2Dnl, Parameters(0.2741, -0.00138, 0, 0, 0, 60, 150),
          Parameters(4.4994e-4, 0.7456, 56.699, 0, 0, 80, 2000),
          Parameters(-4.1476, 94.04, -1.207, 0, 0, 54.36, 150),
          Parameters(1.101e-6, 0.5634, 96.3, 0, 0, 54.35, 1500),
          Parameters(0.038066, 1.2136, 0, 0, 0, 54.35, 154.58), henryPair(henry, 1.3e-3, 1650)) {}

} // namespace purecomps
