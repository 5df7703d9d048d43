/*
 * Pins down the text that components print when traced and the trail that an error collects on its
 * way out. The trace tests raise the global verbosity, capture standard output around one property
 * call, and compare either whole lines or lines with their numbers masked. The error tests pass a
 * pressure where a temperature belongs and compare the "Called from" lines of the message. Both
 * parameterised suites share two static components, CO2 for the names starting with dippr and
 * water for those starting with pdippr.
 */
#include "Support.h"

#include "vurex/components/RouteVolumeLiquidWater.h"
#include "vurex/utility/Error.h"

#include <cctype>
#include <functional>
#include <sstream>

namespace {

// Runs f with the given global verbosity and returns what it printed.
template <class F>
std::string printed(int global, F f) {
  // The verbosity is global, so it is put back for the tests that follow. f has to return
  // normally, because the restore and the end of the capture come after it.
  const int saved = globalVerbosity;
  globalVerbosity = global;
  testing::internal::CaptureStdout();
  f();
  globalVerbosity = saved;
  return testing::internal::GetCapturedStdout();
}

// Global and own verbosity add up for the route: 12 + 0 and 2 + 10 both print its line, while 11 +
// 0 does not. The component's line already appears at 7. In the last case, -5 with 10, neither is
// printed.
TEST(Trace, RoutesAreTenLevelsQuieterThanComponents) {
  purecomps::CO2 co2("CO2", true);
  const struct {
    int global, own;
    bool route, component;
  } cases[] = {
      // clang-format off
      {2,  0,  false, false},
      {7,  0,  false, true},
      {11, 0,  false, true},
      {12, 0,  true,  true},
      {2,  10, true,  true},
      {-5, 10, false, false},
      // clang-format on
  };
  for (const auto& c : cases) {
    co2.setVerbosity(c.own);
    const std::string route = printed(c.global, [&] { co2.rhol(kelvin(250), pascal(1e5)); });
    const std::string component = printed(c.global, [&] { co2.kvli(kelvin(250), pascal(1e5)); });
    // The line is searched for rather than compared with the whole output, since a call may print
    // other lines as well. Its brackets show the range of the density set.
    EXPECT_EQ(route.find("RouteVolumeLiquidDippr::rhol ** Entered T = 250 K TT = 250 [216.58, "
                         "304.21]\n") != std::string::npos,
              c.route)
        << c.global << " " << c.own << ": " << route;
    EXPECT_EQ(component.find("ComponentDippr::kvli *** Entered\n") != std::string::npos,
              c.component)
        << c.global << " " << c.own << ": " << component;
  }
}

TEST(Trace, WaterDensityHasItsOwnVerbosity) {
  purecomps::water water("H2O");
  water.setVerbosity(-100); // the component's, not the owned density route's
  // The whole output is compared here: one line at level 3 and nothing at level 2, so the
  // threshold is exactly 3. The pressure appears in base units, with Pa written as m^-1 kg s^-2.
  EXPECT_EQ(printed(3, [&] { water.rhol(kelvin(298.15), pascal(101325)); }),
            "RouteVolumeLiquidWater::rhol *** Entered with T = 298.15 K P = 101325 m^-1 kg s^-2\n");
  EXPECT_EQ(printed(2, [&] { water.rhol(kelvin(298.15), pascal(101325)); }), "");
}

// The lines printed under one qualified name.
std::string linesOf(const std::string& printed, const std::string& function) {
  std::istringstream in(printed);
  std::string line, kept;
  while (std::getline(in, line)) {
    // rfind from position 0 tests for a prefix, so "dippr::hl" does not pick up lines of
    // "pdippr::hl". The added space rules out longer names that merely begin the same way.
    if (line.rfind(function + " ", 0) == 0) kept += line + "\n";
  }
  return kept;
}

// The text with every traced number ("= 1.5e3") replaced by "= #".
std::string masked(const std::string& text) {
  // The exponent's e belongs to the number; without it "1.5e3" would leave "e3" behind. The cast
  // is needed because isdigit is undefined for negative char values.
  const auto isNumberCharacter = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
           c == 'e';
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    out += text[i];
    // When the '=' just copied starts "= " plus a number, " #" is written and the number skipped:
    // "T = 250 K" becomes "T = # K". Digits elsewhere, as in "p1" or "m^-1", are kept because no
    // "= " stands directly before them.
    if (text.compare(i, 2, "= ") == 0 && i + 2 < text.size() && isNumberCharacter(text[i + 2])) {
      out += " #";
      for (i += 2; i < text.size() && isNumberCharacter(text[i]); ++i) {
      }
    } else {
      ++i;
    }
  }
  return out;
}

// The "Called from" lines of an error's message.
std::string trailOf(const std::function<void()>& f) {
  try {
    f();
  } catch (Error& e) {
    // linesOf adds a space to the name it looks for, which matches the one after the colon in the
    // message.
    return linesOf(e.message(), "Called from function:");
  }
  // Cannot equal an expected trail, so a call that fails to throw fails its test.
  return "no error";
}

// One traced call and the lines expected from one of the functions it passes through. The same
// call can serve several cases: cpl of CO2 is used once to show that dippr::cpl prints nothing and
// once for the lines of dippr::dhvl.
struct BundleCase {
  const char* name;
  std::function<void()> call;
  const char* function; // whose lines are compared
  const char* expected;
};

// GoogleTest finds this overload through the parameter's type, so it must stay in the same
// namespace. Without it a failure would show the raw bytes of the struct.
void PrintTo(const BundleCase& c, std::ostream* out) {
  *out << c.name;
}

const purecomps::CO2& co2() {
  // Built on first use and then shared by the cases. Being const, it keeps the same verbosity
  // throughout.
  static const purecomps::CO2 component("CO2", false);
  return component;
}
const purecomps::water& water() {
  static const purecomps::water component("H2O");
  return component;
}

// The two saturation bundles word their liquid-heat traces differently.
class BundleTraces : public testing::TestWithParam<BundleCase> {};

TEST_P(BundleTraces, AreKept) {
  const BundleCase& c = GetParam();
  // Level 14 is high enough for the four-star line of pdippr::hl. Masking leaves names, units and
  // order to be compared, so a change in the computed values does not break these cases.
  EXPECT_EQ(masked(linesOf(printed(14, c.call), c.function)), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bundles, BundleTraces, testing::Values(
    BundleCase{.name = "dippr_hl", .call = [] { co2().hl(kelvin(250), pascal(1e5)); }, .function = "dippr::hl",
               .expected = "dippr::hl ** Entered with T = # K\n"
                           "dippr::hl *** psat = # m^-1 kg s^-2 hv = # kmol^-1 m^2 kg s^-2 dhvl = # kmol^-1 m^2 kg s^-2\n"},
    BundleCase{.name = "dippr_cpl", .call = [] { co2().cpl(kelvin(250), pascal(1e5)); }, .function = "dippr::cpl",
               .expected = ""},
    BundleCase{.name = "dippr_dhvl", .call = [] { co2().cpl(kelvin(250), pascal(1e5)); }, .function = "dippr::dhvl",
               .expected = "dippr::dhvl *** psat = # m^-1 kg s^-2 dpsatdt = # d2psatdt2 = #\n"
                           "dippr::dhvl *** vv = # kmol^-1 m^3 vl = # kmol^-1 m^3\n"
                           "dippr::dhvl *** dRhovdT = # dRhovdP = # dRhol = # dRhov = #\n"
                           "dippr::dhvl *** derT = # dhvl = # kmol^-1 m^2 kg s^-2 T*dpsatdt*(dRhol*vl2 - dRhov*vv2) + dpsatdt*deltav = # T*deltav*d2psatdt2 = # Dpsatdt = #\n"},
    BundleCase{.name = "pdippr_hl", .call = [] { water().hl(kelvin(350), pascal(1e5)); }, .function = "pdippr::hl",
               .expected = "pdippr::hl **** p1 = # m^-1 kg s^-2 hv(TT, p1) = # kmol^-1 m^2 kg s^-2 dhvl(TT) = # kmol^-1 m^2 kg s^-2\n"},
    BundleCase{.name = "pdippr_cpl", .call = [] { water().cpl(kelvin(350), pascal(1e5)); }, .function = "pdippr::cpl",
               .expected = "pdippr::cpl *** cpv(TT, p1) = # kmol^-1 m^2 kg K^-1 s^-2 dhvl(TT) = # kmol^-1 m^2 kg s^-2 derT = #\n"},
    BundleCase{.name = "pdippr_dhvl", .call = [] { water().hl(kelvin(350), pascal(1e5)); }, .function = "pdippr::dhvl",
               .expected = "pdippr::dhvl *** psat = # m^-1 kg s^-2 dpsatdt = # d2psatdt2 = #\n"
                           "pdippr::dhvl *** vv = # kmol^-1 m^3 vl = # kmol^-1 m^3\n"
                           "pdippr::dhvl *** dRhovdT = # dRhovdP = # dRhol = # dRhov = #\n"
                           "pdippr::dhvl *** dhvl = # kmol^-1 m^2 kg s^-2\n"}),
    [](const testing::TestParamInfo<BundleCase>& info) { return std::string(info.param.name); });
// clang-format on

// A pressure passed as temperature: the trail names each operation on the way out.
struct TrailCase {
  // Also becomes the last part of the generated test name, so it must be unique and made of
  // letters, digits and underscores.
  const char* name;
  std::function<void()> call;
  const char* expected;
};

void PrintTo(const TrailCase& c, std::ostream* out) {
  *out << c.name;
}

class BundleErrorTrails : public testing::TestWithParam<TrailCase> {};

TEST_P(BundleErrorTrails, NameEachOperation) {
  // The innermost operation comes first, because each caller adds its line as the error passes.
  // For sl the order is psat, dhvl, sl; for hl it is just psat, hl, as hl asks for the pressure
  // itself before it needs dhvl. A change in the order of these inner calls therefore shows up
  // here.
  EXPECT_EQ(trailOf(GetParam().call), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bundles, BundleErrorTrails, testing::Values(
    TrailCase{.name = "dippr_psat", .call = [] { co2().psat(pascal(250)); }, .expected = "Called from function: dippr::psat\n"},
    TrailCase{.name = "dippr_dhvl", .call = [] { co2().dhvl(pascal(250)); }, .expected = "Called from function: dippr::psat\nCalled from function: dippr::dhvl\n"},
    TrailCase{.name = "dippr_hl", .call = [] { co2().hl(pascal(250), pascal(1e5)); }, .expected = "Called from function: dippr::psat\nCalled from function: dippr::hl\n"},
    TrailCase{.name = "dippr_sl", .call = [] { co2().sl(pascal(250), pascal(1e5)); }, .expected = "Called from function: dippr::psat\nCalled from function: dippr::dhvl\nCalled from function: dippr::sl\n"},
    TrailCase{.name = "dippr_cpl", .call = [] { co2().cpl(pascal(250), pascal(1e5)); }, .expected = "Called from function: dippr::psat\nCalled from function: dippr::dhvl\nCalled from function: dippr::cpl\n"},
    TrailCase{.name = "pdippr_psat", .call = [] { water().psat(pascal(350)); }, .expected = "Called from function: pdippr::psat\n"},
    TrailCase{.name = "pdippr_dhvl", .call = [] { water().dhvl(pascal(350)); }, .expected = "Called from function: pdippr::psat\nCalled from function: pdippr::dhvl\n"},
    TrailCase{.name = "pdippr_hl", .call = [] { water().hl(pascal(350), pascal(1e5)); }, .expected = "Called from function: pdippr::psat\nCalled from function: pdippr::hl\n"},
    TrailCase{.name = "pdippr_sl", .call = [] { water().sl(pascal(350), pascal(1e5)); }, .expected = "Called from function: pdippr::psat\nCalled from function: pdippr::dhvl\nCalled from function: pdippr::sl\n"},
    TrailCase{.name = "pdippr_cpl", .call = [] { water().cpl(pascal(350), pascal(1e5)); }, .expected = "Called from function: pdippr::psat\nCalled from function: pdippr::dhvl\nCalled from function: pdippr::cpl\n"},
    TrailCase{.name = "co2_kvli", .call = [] { co2().kvli(pascal(250), pascal(1e5)); }, .expected = "Called from function: dippr::psat\nCalled from function: ComponentDippr::kvli\n"},
    TrailCase{.name = "water_gv", .call = [] { water().gv(pascal(350), pascal(1e5)); }, .expected = "Called from function: RouteHeatVaporVolp::sv\nCalled from function: RouteHeatVapor::gv\n"}),
    [](const testing::TestParamInfo<TrailCase>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
