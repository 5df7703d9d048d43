// The state check of a single-phase water stream by its own model: it is
// judged against IAPWS-95's saturation pressure, and the bubble or dew
// pressure in its warning is the model's.
//
// Expected saturation pressures from outside the code: the IAPWS-IF97
// tables (0.93220 MPa at 450 K, 0.010546 MPa at 320 K) and, for the cubics,
// the reference written in the test from the published equations
// (vurex/test/CubicSaturationReference.h). GERG-2004's liquid water is
// checked against IAPWS-95 (python3-iapws).

#include "FlashGrid.h"
#include "FlashTestFixture.h"
#include "PcsaftPureReference.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Iapws.h"
#include "vurex/streams/Stream.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/test/ListCubicReference.h"
#include "vurex/utility/SmartEnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace streamonephasestatetest {

namespace {

using Vurex::Value;

constexpr std::size_t waterIndex = 2;

class PhaseStateTest : public flashtest::KernelComponentsTest {};

// A stream of registered type `type` holding 1 kmol/s of fractions z at T
// [K] and P [Pa], flashed at them.
std::unique_ptr<StreamOne> flashed(const std::string& type, const std::vector<double>& z, double T,
                                   double P) {
  std::unique_ptr<StreamOne> stream = flashtest::makeFedStream<StreamOne>(type, "pure", z, T, P);
  stream->calculate(1);
  return stream;
}

// The same for one component of the kernel's five.
std::unique_ptr<StreamOne> flashedPure(const std::string& type, std::size_t component, double T,
                                       double P) {
  std::vector<double> z(5, 0.0);
  z[component] = 1.0;
  return flashed(type, z, T, P);
}

// The pressure quoted in a phase-state warning ("... pressure <p> Pa)").
double quotedPressure(const std::string& message) {
  static const std::regex quoted("pressure ([0-9.e+-]+) Pa\\)");
  std::smatch match;
  if (!std::regex_search(message, match, quoted)) return 0.0;
  return std::strtod(match[1].str().c_str(), nullptr);
}

// Every temperature quoted in a message ("... at <T> K ...").
std::vector<double> quotedTemperatures(const std::string& message) {
  static const std::regex quoted(" at ([0-9.e+-]+) K\\b");
  std::vector<double> found;
  for (auto it = std::sregex_iterator(message.begin(), message.end(), quoted);
       it != std::sregex_iterator(); ++it)
    found.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
  return found;
}

constexpr const char* aboveBubble = "is above its bubble point";
constexpr const char* belowDew = "is below its dew point";

// Whether the stream's phase-state warning is the row's verdict: none where
// `says` is empty, else one that says it; true where there is a warning to
// read the quoted pressure from.
bool warnsAs(const StreamOne& stream, const char* says) {
  const std::string& message = stream.phaseStateMessage();
  if (*says == '\0') {
    EXPECT_EQ(message, "");
    return false;
  }
  EXPECT_NE(message.find(says), std::string::npos) << message;
  return true;
}

TEST_F(PhaseStateTest, WaterIsJudgedByItsModelsSaturation) {
  struct Row {
    const char* name;
    const char* type;
    std::size_t component;
    double T, P;
    const char* says;  // "" silent
    double saturation; // Pa, from the tables
    double tolerance;  // relative
  };
  // clang-format off
  const Row rows[] = {
      {"water liquid at 450 K, 1 bar",  "StreamIapwsLiquid",        waterIndex, 450.0,  1e5, "is above its bubble point", 9.3220e5, 1e-3},
      {"steam at 320 K, 0.15 bar",      "StreamIapwsVapor",         waterIndex, 320.0,  1.5e4, "is below its dew point",    1.0546e4, 1e-3},
      {"water liquid at 300 K, 1 bar",  "StreamIapwsLiquid",        waterIndex, 300.0,  1e5, "",                          0.0,      0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<StreamOne> stream = flashedPure(row.type, row.component, row.T, row.P);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    if (!warnsAs(*stream, row.says)) continue;
    const std::string& message = stream->phaseStateMessage();
    EXPECT_NEAR(quotedPressure(message), row.saturation, row.tolerance * row.saturation) << message;
  }
}

// Water below its triple point (273.16 K), outside IAPWS-95's range: where
// the formulation's extrapolation holds an answer (the supercooled liquid,
// the gas up to its sublimation pressure) the range is its warning;
// elsewhere the range is the error, beside no residual of the extrapolation
// (overflowing to 1e36 for the vapour at 40 K) and no number that is not
// finite. Below 200 K nothing of it holds: the state means nothing, answered
// or not, and no dew or bubble pressure of the model is quoted there (the
// vapour at 150 K and 0.1 Pa, or at 199 K and 1 Pa, lies above any it
// gives).
//
// The supercooled liquid's densities at 0.1 MPa are Hare and Sorensen's
// measurements (J. Chem. Phys. 87, 4840 (1987): 998.117 kg/m3 at -10 C,
// 993.547 at -20 C), which the extrapolation meets within 1e-4; the
// vapour's at low pressure the ideal gas's, P / (R T) with IAPWS-95's
// R = 461.51805 J/(kg K), from which water's second virial coefficient moves
// it by some 1e-5.
TEST_F(PhaseStateTest, WaterBelowItsTriplePointAnswersOrNamesTheRange) {
  constexpr const char* iapwsRange = "outside the range of validity of IAPWS-95 (273.16 to";
  constexpr double floorT = 200.0; // K, below which the formulation means nothing
  struct Row {
    const char* type;
    double T;         // K
    double P;         // Pa
    bool answers;     // else an error names the range
    double rho;       // kg/m3 of the answer (0: not checked)
    double tolerance; // relative
  };
  constexpr double gasConstant = 461.51805; // J/(kg K)
  // clang-format off
  const Row rows[] = {
      {"StreamIapwsLiquid",       263.15, 1e5,  true,  998.117,                         1e-4},
      {"StreamIapwsLiquid",       253.15, 1e5,  true,  993.547,                         1e-4},
      {"StreamIapwsLiquid",       270.0,  1e8,  true,  0.0,                             0.0},
      {"StreamIapwsLiquid",       230.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsLiquid",       210.0,  0.1,  false, 0.0,                             0.0},
      {"StreamIapwsLiquid",       200.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsLiquid",       150.0,  10.0, false, 0.0,                             0.0},
      {"StreamIapwsLiquid",        80.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsLiquid",        40.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsVapor",        250.0,  10.0, true,  10.0 / (gasConstant * 250.0),   1e-4},
      {"StreamIapwsVapor",        200.0,  0.1,  true,  0.1 / (gasConstant * 200.0),    1e-4},
      {"StreamIapwsVapor",        150.0,  0.1,  true,  0.0,                             0.0},
      {"StreamIapwsVapor",        199.0,  1.0,  true,  0.0,                             0.0},
      {"StreamIapwsVapor",        250.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsVapor",        150.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsVapor",         90.0,  10.0, false, 0.0,                             0.0},
      {"StreamIapwsVapor",         40.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsVapor",         40.0,  1e7,  false, 0.0,                             0.0},
      {"StreamIapwsLiquidVapor",  263.15, 1e5,  true,  0.0,                             0.0},
      {"StreamIapwsLiquidVapor",  250.0,  10.0, true,  0.0,                             0.0},
      {"StreamIapwsLiquidVapor",  200.0,  1e5,  false, 0.0,                             0.0},
      {"StreamIapwsLiquidVapor",   40.0,  1e5,  false, 0.0,                             0.0},
  };
  // clang-format on
  static const std::regex number("[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)(e[-+]?[0-9]+)?");
  static const std::regex nonFinite("\\b(nan|inf)\\b", std::regex::icase);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T) + " K and " +
                 std::to_string(row.P) + " Pa");
    std::vector<double> z(5, 0.0);
    z[waterIndex] = 1.0;
    const std::unique_ptr<Stream> stream =
        flashtest::makeFedStream<Stream>(row.type, "pure", z, row.T, row.P);
    stream->calculate(1);
    EXPECT_EQ(stream->meaninglessState().empty(), row.T >= floorT) << stream->meaninglessState();
    // Below the floor no saturation of the model is quoted: the range says
    // what the state is.
    if (row.T < floorT) {
      EXPECT_EQ(stream->phaseStateMessage(), "");
    }
    std::vector<std::string> messages = stream->errors();
    for (const std::string& warning : stream->warnings())
      messages.push_back(warning);
    for (const std::string& message : messages) {
      EXPECT_EQ(message.find("residual"), std::string::npos) << message;
      EXPECT_FALSE(std::regex_search(message, nonFinite)) << message;
      for (std::sregex_iterator it(message.begin(), message.end(), number), end; it != end; ++it)
        EXPECT_LE(std::fabs(std::strtod(it->str().c_str(), nullptr)), 1e9) << message;
    }
    if (!row.answers) {
      const auto named =
          std::find_if(stream->errors().begin(), stream->errors().end(), [&](const std::string& m) {
            return m.find(iapwsRange) != std::string::npos;
          });
      EXPECT_NE(named, stream->errors().end()) << "no error names the range";
      continue;
    }
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    EXPECT_NE(stream->modelRangeMessage().find(iapwsRange), std::string::npos);
    if (row.rho == 0.0) continue;
    auto& water = dynamic_cast<Phase::Iapws&>(dynamic_cast<StreamOne&>(*stream).phase().model());
    EXPECT_NEAR(water.delta().value() * Phase::Iapws::criticalMassDensity(), row.rho,
                row.tolerance * row.rho);
  }
}

// ---- the cubics: a state judged by the model's own saturation or stability -----------

// Propane beside CO2 and N2 (FlashGrid.h): CH4, C2H6, C3H8, n-C4H10,
// n-C5H12, CO2, N2.
class CubicPhaseStateTest : public flashtest::ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    flashtest::fillLightAlkaneComponents();
  }
};

constexpr std::size_t propane = 2;
constexpr std::size_t co2 = 5;
constexpr std::size_t n2 = 6;

std::vector<double> pureFractions(std::size_t component) {
  std::vector<double> z(7, 0.0);
  z[component] = 1.0;
  return z;
}

// CO2/N2 95/5.
const std::vector<double> co2n2{0.0, 0.0, 0.0, 0.0, 0.0, 0.95, 0.05};

// Each row a state a share off the model's saturation (bubble or dew
// pressure at T from the reference), on one side or the other: a vapour
// above its dew pressure or a liquid below its bubble pressure is in the
// other phase's region and warns, quoting the model's pressure; the same
// share on the phase's own side is silent. Above the critical temperature
// there is no phase boundary to cross.
TEST_F(CubicPhaseStateTest, StatesAreJudgedByTheModelsOwnSaturation) {
  using cubicreference::Cubic;
  enum class Fluid { co2, propane, co2n2 };
  struct Row {
    const char* name;
    Fluid fluid;
    bool liquid;
    double T;        // K
    double boundary; // the stream's P over the reference's bubble or dew pressure
    bool warns;
  };
  // clang-format off
  const Row rows[] = {
      {"CO2 vapour 1 % above its dew pressure at 240 K",     Fluid::co2,     false, 240.0,  1.01, true},
      {"CO2 vapour 1 % below its dew pressure at 240 K",     Fluid::co2,     false, 240.0,  0.99, false},
      {"CO2 liquid at 10 bar and 273.15 K",                  Fluid::co2,     true,  273.15, 0.0,  true},
      {"CO2 liquid 1 % below its bubble pressure at 273.15 K", Fluid::co2,   true,  273.15, 0.99, true},
      {"CO2 liquid 1 % above its bubble pressure at 273.15 K", Fluid::co2,   true,  273.15, 1.01, false},
      {"propane vapour 1 % above its dew pressure at 300 K", Fluid::propane, false, 300.0,  1.01, true},
      {"propane vapour 1 % below its dew pressure at 300 K", Fluid::propane, false, 300.0,  0.99, false},
      {"propane liquid 1 % below its bubble pressure",       Fluid::propane, true,  300.0,  0.99, true},
      {"propane liquid 1 % above its bubble pressure",       Fluid::propane, true,  300.0,  1.01, false},
      {"CO2/N2 vapour 2 % above its dew pressure",           Fluid::co2n2,   false, 240.0,  1.02, true},
      {"CO2/N2 vapour 2 % below its dew pressure",           Fluid::co2n2,   false, 240.0,  0.98, false},
      {"CO2/N2 liquid 2 % below its bubble pressure",        Fluid::co2n2,   true,  240.0,  0.98, true},
      {"CO2/N2 liquid 2 % above its bubble pressure",        Fluid::co2n2,   true,  240.0,  1.02, false},
  };
  // clang-format on
  for (const Cubic cubic : {Cubic::pengRobinson, Cubic::soaveRedlichKwong}) {
    const bool pr = cubic == Cubic::pengRobinson;
    SCOPED_TRACE(pr ? "Peng-Robinson" : "Soave-Redlich-Kwong");
    const cubicreference::CubicSaturation model = listCubicReference(cubic);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const std::vector<double> z = row.fluid == Fluid::co2       ? pureFractions(co2)
                                    : row.fluid == Fluid::propane ? pureFractions(propane)
                                                                  : co2n2;
      const std::optional<double> saturation =
          row.fluid == Fluid::co2n2
              ? model.mixturePressure(z, row.T, row.liquid, row.liquid ? 4e6 : 1.3e6)
              : model.purePressure(row.fluid == Fluid::co2 ? co2 : propane, row.T);
      ASSERT_TRUE(saturation.has_value());
      const double P = row.boundary > 0.0 ? row.boundary * *saturation : 1e6;
      const std::string type = std::string(pr ? "StreamPengRobinson" : "StreamKwongRedlichSoave") +
                               (row.liquid ? "Liquid" : "Vapor");
      const std::unique_ptr<StreamOne> stream = flashed(type, z, row.T, P);
      ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
      if (!warnsAs(*stream, !row.warns ? "" : row.liquid ? aboveBubble : belowDew)) continue;
      const std::string& message = stream->phaseStateMessage();
      // The message gives six digits.
      EXPECT_NEAR(quotedPressure(message), *saturation, 1e-5 * *saturation) << message;
    }
  }
}

// Above the critical temperature a pure fluid has no saturation: a dense or
// light CO2 phase of either kind there is silent (Tc 304.21 K, the
// component's).
TEST_F(CubicPhaseStateTest, NoBoundaryAboveTheCriticalTemperature) {
  for (const char* type : {"StreamPengRobinsonVapor", "StreamPengRobinsonLiquid",
                           "StreamKwongRedlichSoaveVapor", "StreamKwongRedlichSoaveLiquid"}) {
    SCOPED_TRACE(type);
    const std::unique_ptr<StreamOne> stream = flashed(type, pureFractions(co2), 320.0, 2e7);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    EXPECT_EQ(stream->phaseStateMessage(), "");
  }
}

// PC-SAFT (Gross and Sadowski's parameters, FlashGrid.h) judges pure CO2
// by its own saturation as well: states 1 K off the saturation temperature
// of the independent PC-SAFT (PcsaftPureReference.h) at 1.3 and 3.5 MPa,
// and the pressure the warning quotes is the reference's saturation
// pressure at the stream's temperature: the reference's saturation
// temperature at it is the stream's.
class PcsaftPhaseStateTest : public flashtest::KernelPcsaftComponentsTest {};

// The grid's PC-SAFT water (FlashGrid.h), without association.
constexpr pcsaftreference::Fluid pcsaftWater{"water", 1.0656, 3.0007, 366.51};

// The liquid of a pure-water PC-SAFT stream at T [K] and P [Pa] on the
// reference's liquid root (packing fraction, PC-SAFT's reduced density),
// within two root tolerances of P in its pressure: each model evaluates a
// liquid's pressure to some 5e-11 of itself, and the reference's bulk
// modulus turns that into a density.
void expectPcsaftWaterLiquidRoot(Stream& stream, double T, double P) {
  const pcsaftreference::PureFluid water(pcsaftWater, T);
  const std::optional<double> root = pcsaftreference::rootsAt(water, P).liquid;
  ASSERT_TRUE(root.has_value());
  const double stiffness = *root * water.slope(*root) / P; // rho dP/drho / P
  const double width = 2.0 * Phase::rootTolerance / stiffness * *root;
  for (Phase::Mass* phase : stream.phases()) {
    Phase::Generic* generic = phase->asGeneric();
    if (generic == nullptr || phase->phaseType() != Vurex::Utility::PhaseType::liquid) continue;
    if (!(stream.Fraction(phase->phaseIndex(), true).value() > 0.5)) continue;
    EXPECT_NEAR(generic->model().equationOfState()->beta().value(), *root, width) << phase->tag();
  }
}

TEST_F(PcsaftPhaseStateTest, PureCo2IsJudgedByTheModelsOwnSaturation) {
  constexpr pcsaftreference::Fluid co2Fluid{"CO2", 2.0729, 2.7852, 169.21};
  const pcsaftreference::Critical critical = pcsaftreference::criticalPoint(co2Fluid);
  struct Row {
    const char* name;
    const char* type;
    double P;      // Pa
    double offset; // K from the reference's saturation temperature at P
    bool warns;
  };
  // clang-format off
  const Row rows[] = {
      {"vapour 1 K below its saturation temperature", "StreamPcsaftVapor",  1.3e6, -1.0, true},
      {"vapour 1 K above it",                         "StreamPcsaftVapor",  1.3e6,  1.0, false},
      {"liquid 1 K above its saturation temperature", "StreamPcsaftLiquid", 3.5e6,  1.0, true},
      {"liquid 1 K below it",                         "StreamPcsaftLiquid", 3.5e6, -1.0, false},
  };
  // clang-format on
  constexpr std::size_t kernelCo2 = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<pcsaftreference::Saturation> line =
        pcsaftreference::saturation(co2Fluid, critical, row.P);
    ASSERT_TRUE(line.has_value());
    const double T = line->T + row.offset;
    const std::unique_ptr<StreamOne> stream = flashedPure(row.type, kernelCo2, T, row.P);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    if (!warnsAs(*stream, !row.warns ? "" : row.offset < 0.0 ? belowDew : aboveBubble)) continue;
    const std::string& message = stream->phaseStateMessage();
    const std::optional<pcsaftreference::Saturation> quoted =
        pcsaftreference::saturation(co2Fluid, critical, quotedPressure(message));
    ASSERT_TRUE(quoted.has_value()) << message;
    // Six digits of the pressure: its saturation temperature within 2e-4 K.
    EXPECT_NEAR(quoted->T, T, 2e-4) << message;
  }
}

// GERG-2004 the same: its CO2 equation follows the reference equation of
// Span and Wagner, whose vapour pressure is 1.2825 MPa at 240 K and 3.4851
// MPa at 273.15 K (their tables), to within 0.1 %; states 10 % off it are
// plainly on their side, and the warning quotes the model's pressure. Its
// vapour of methane with 3 % water at 300 K, whose liquid water lies beyond
// the co-volume of the cubic that reduces its density, is judged the same
// way and in the cubics' words: its dew pressure is Raoult's, water's vapour
// pressure over its fraction (IAPWS-95, python3-iapws, IAPWS95(T=300, x=0).P
// = 3536.8068 Pa, over 0.03), raised by the non-ideality of the vapour and
// the liquid's Poynting factor by no more than 2 % at 1.2 bar; at 25 times
// that pressure (29.5 bar) the vapour is far beyond its dew point, at 0.9
// times it short of it.
TEST_F(PhaseStateTest, Gerg2004IsJudgedByTheModelsOwnSaturation) {
  const std::vector<double> co2{1.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> wetMethane{0.0, 0.97, 0.03, 0.0, 0.0};
  struct Row {
    const char* name;
    const char* type;
    const std::vector<double>* z;
    double T;        // K
    double measured; // Pa, the vapour or dew pressure at T
    double share;    // the stream's P over it
    bool warns;
    double tolerance; // of the quoted pressure, relative
  };
  // clang-format off
  const Row rows[] = {
      {"vapour 10 % above the vapour pressure at 240 K",    "StreamGerg2004Vapor",  &co2, 240.0,  1.2825e6, 1.1, true, 1e-3},
      {"vapour 10 % below it",                              "StreamGerg2004Vapor",  &co2, 240.0,  1.2825e6, 0.9, false, 1e-3},
      {"liquid 10 % below the vapour pressure at 273.15 K", "StreamGerg2004Liquid", &co2, 273.15, 3.4851e6, 0.9, true, 1e-3},
      {"liquid 10 % above it",                              "StreamGerg2004Liquid", &co2, 273.15, 3.4851e6, 1.1, false, 1e-3},
      {"wet methane at 25 times its dew pressure",          "StreamGerg2004Vapor",  &wetMethane, 300.0, 3536.8068 / 0.03, 25.0, true, 2e-2},
      {"wet methane at 0.9 times it",                       "StreamGerg2004Vapor",  &wetMethane, 300.0, 3536.8068 / 0.03, 0.9, false, 2e-2},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<StreamOne> stream =
        flashed(row.type, *row.z, row.T, row.share * row.measured);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    if (!warnsAs(*stream, !row.warns ? "" : row.share > 1.0 ? belowDew : aboveBubble)) continue;
    const std::string& message = stream->phaseStateMessage();
    EXPECT_NEAR(quotedPressure(message), row.measured, row.tolerance * row.measured) << message;
  }
}

// A liquid whose model's stability test finds a phase below its plane is
// told what forms. Liquid CO2 at 250 K: its vapour pressure there is 1.785
// MPa (Span and Wagner's tables; GERG-2004's CO2 equation follows theirs
// to within 0.1 %). At 60 bar, over three times that, a nearly pure CO2
// liquid forms no vapour: the water it holds beyond its solubility (a few
// tenths of a mole per cent at room temperature, less when colder) forms a
// second liquid, and the warning says so with no bubble point. At 15 bar,
// below it, the liquid boils, and the warning gives the bubble pressure:
// pure CO2's vapour pressure; with 0.2 % water Raoult's 0.998 times it
// (water's own, under 100 Pa at 250 K, adds under a fifth of a pascal),
// which the model's small non-ideality moves by far less than 0.1 %. The
// cubics share the judgement: Peng-Robinson's liquid CO2 with 1 % water
// at 60 bar (beyond the solubility), and its wet CO2's bubble pressure at
// 15 bar as the reference written from the published equations gives it
// (vurex/test/CubicSaturationReference.h, over the kernel's critical
// constants, no interaction parameter).
TEST_F(PhaseStateTest, ALiquidIsToldWhatFormsBesideIt) {
  constexpr const char* secondLiquid = "is unstable: a second liquid phase forms";
  const std::vector<double> co2{1.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> wetCo2{0.998, 0.0, 0.002, 0.0, 0.0};
  const std::vector<double> wetterCo2{0.99, 0.0, 0.01, 0.0, 0.0};
  const cubicreference::CubicSaturation pengRobinson =
      listCubicReference(cubicreference::Cubic::pengRobinson);
  constexpr double spanWagner = 1.785e6; // Pa, CO2's vapour pressure at 250 K
  struct Row {
    const char* name;
    const char* type;
    const std::vector<double>* z;
    double P;         // Pa, at 250 K
    const char* says; // what the warning says
    double bubble;    // Pa, the quoted bubble pressure (0: none)
    double tolerance; // of it, relative
  };
  const double prBubble = pengRobinson.mixturePressure(wetCo2, 250.0, true, 1.5e6).value_or(0.0);
  // clang-format off
  const Row rows[] = {
      {"GERG-2004 CO2 with 0.2 % water at 60 bar", "StreamGerg2004Liquid",     &wetCo2,    60e5, secondLiquid, 0.0,                 0.0},
      {"GERG-2004 CO2 at 15 bar",                  "StreamGerg2004Liquid",     &co2,       15e5, aboveBubble,  spanWagner,          1e-3},
      {"GERG-2004 CO2 with 0.2 % water at 15 bar", "StreamGerg2004Liquid",     &wetCo2,    15e5, aboveBubble,  0.998 * spanWagner,  1e-3},
      {"PR CO2 with 1 % water at 60 bar",          "StreamPengRobinsonLiquid", &wetterCo2, 60e5, secondLiquid, 0.0,                 0.0},
      {"PR CO2 with 0.2 % water at 15 bar",        "StreamPengRobinsonLiquid", &wetCo2,    15e5, aboveBubble,  prBubble,            1e-5},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<StreamOne> stream = flashed(row.type, *row.z, 250.0, row.P);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    if (!warnsAs(*stream, row.says)) continue;
    const std::string& message = stream->phaseStateMessage();
    if (row.bubble == 0.0) {
      EXPECT_EQ(message.find("bubble"), std::string::npos) << message;
      continue;
    }
    ASSERT_GT(row.bubble, 0.0);
    EXPECT_NEAR(quotedPressure(message), row.bubble, row.tolerance * row.bubble) << message;
  }
}

// Liquid water on GERG-2004, denser than the co-volume of the cubic its
// density unknown is reduced by, against IAPWS-95 (python3-iapws,
// IAPWS95(T, P): rho, h): the density within 0.3 % (GERG-2004's water
// equation in the liquid), the enthalpy above that at 300 K and 1 bar
// within 2 % (GERG-2004's own, evaluated independently by
// phases/test/gerg2004_reference.py, lies 1.6 % above IAPWS-95's at 350 K
// and 0.5 % below at 450 K). Each is a liquid below its boiling point.
TEST_F(PhaseStateTest, Gerg2004LiquidWaterAgainstIapws95) {
  struct Row {
    double T;   // K
    double P;   // Pa
    double rho; // kg/m3
    double h;   // J/kg
  };
  const Row rows[] = {
      {300.0, 1e5, 996.55634, 112653.679688},
      {350.0, 1e6, 974.12883, 322560.635270},
      {450.0, 5e6, 892.98691, 751283.005794},
  };
  double h0 = 0.0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    const std::unique_ptr<StreamOne> stream =
        flashedPure("StreamGerg2004Liquid", waterIndex, row.T, row.P);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    warnsAs(*stream, "");
    EXPECT_NEAR(stream->Q("Tphase.rho").value(), row.rho, 3e-3 * row.rho);
    const double h = stream->Q("Tphase.h").value();
    if (&row == rows) {
      h0 = h;
      continue;
    }
    const double rise = row.h - rows[0].h;
    EXPECT_NEAR(h - h0, rise, 2e-2 * rise);
  }
}

// Water far below its triple point on the kernel's PC-SAFT water (no
// association terms: m 1.0656, sigma 3.0007 A, epsilon / k 366.51 K) at
// 1 bar, on every stream kind. Its vapour pressure, from the independent
// phases/test/pcsaft_water_reference.py (`pcsaft_water_reference.py T 1`:
// the liquid's ln phi at 1 Pa, whose fugacity, the Poynting factor at
// these pressures being 1 within 1e-7, is the vapour pressure), is
// exp(-8.2455341) = 2.6267e-4 Pa at 90 K and exp(-12.269543) = 4.69e-6 Pa
// at 80 K, below the lowest pressure of the program (1e-5 Pa): no
// saturation search reaches it, yet the vapour at 1 bar is far below its
// dew point and its warning says so by the model's stability. The liquid is
// the stable phase at both, silent. At 40 K, below the flash's temperature
// range (50 to 1500 K), every kind names that range: beside the cause of a
// failed flash, or as a warning beside an answer, as a liquid below its
// vapour-pressure correlation's range is warned. Peng-Robinson and
// IAPWS-95 rows beside them: IAPWS-95 below its published range (from
// 273.16 K) names that one in its place. The cubics' liquid, from 50 to
// 90 K so stiff that a rounding of its density moves its pressure by more
// than 1e-10 of it, answers on its root; the Peng-Robinson vapour has none
// at 90 K (the cubic's only root there is the liquid's, by the 60-digit
// phases/test/cubic_cold_water_reference.py). GERG-2004 below its own
// range (from 90 K) names that one. Every temperature a message quotes is
// the row's, not the one the flash's range clips it to, nor where its
// failed steps ended, and so is the one of the causes a unit records for
// such an outlet; those name the range the state lies outside as the
// failed flash does, beside a missing root (IAPWS-95's kinds at 150 K,
// below the 200 K under which the formulation means nothing, and at 230 K,
// where its extrapolation holds no liquid root at 1 bar). PC-SAFT's liquid
// from 110 to 135 K (rho dP/drho near 5e4 P, its density the middle of its
// unknown's range, whose scaling rounds it by up to 3000 doubles) answers on
// its root: the independent pcsaftreference's, within the two models' root
// tolerances. Below 8 K the cubics' liquid root lies within 1e-3 of the
// co-volume and exists (the 60-digit script), so beside the flash's range
// nothing says it is missing.
TEST_F(PcsaftPhaseStateTest, ColdWaterNamesWhatItIs) {
  constexpr const char* flashRange = "outside the range of validity of the flash (50 to 1500 K)";
  constexpr const char* iapwsRange = "outside the range of validity of IAPWS-95 (273.16 to";
  constexpr const char* gergRange = "outside the range of validity of GERG-2004 (90 to";
  constexpr const char* byStability = "is below its dew point (unstable by its model's stability";
  constexpr const char* noVapourRoot = "its model has no vapor density root";
  constexpr const char* noLiquidRoot = "its model has no liquid density root";
  struct Row {
    const char* type;
    double T;                    // K, at 1 bar
    const char* says;            // among the errors or warnings ("": no error, no state warning)
    double dew;                  // Pa, the quoted dew pressure (0: none quoted)
    const char* never = nullptr; // in no message
  };
  // clang-format off
  const Row rows[] = {
      {"StreamPcsaftVapor",             40.0, flashRange,  0.0},
      {"StreamPcsaftLiquid",            40.0, flashRange,  0.0},
      {"StreamPcsaftLiquidVapor",       40.0, flashRange,  0.0},
      {"StreamPcsaftVapor",             80.0, byStability, 0.0},
      {"StreamPcsaftLiquid",            80.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",       80.0, "",          0.0},
      {"StreamPcsaftVapor",             90.0, belowDew,    2.6267e-4},
      {"StreamPcsaftLiquid",            90.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",       90.0, "",          0.0},
      {"StreamPcsaftLiquid",           110.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",      110.0, "",          0.0},
      {"StreamPcsaftLiquid",           115.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",      115.0, "",          0.0},
      {"StreamPcsaftLiquid",           123.0, "",          0.0},
      {"StreamPcsaftLiquid",           124.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",      124.0, "",          0.0},
      {"StreamPcsaftLiquid",           135.0, "",          0.0},
      {"StreamPcsaftLiquidVapor",      135.0, "",          0.0},
      {"StreamPengRobinsonLiquid",       1.0, flashRange,  0.0, noLiquidRoot},
      {"StreamPengRobinsonLiquidVapor",  4.0, flashRange,  0.0, noLiquidRoot},
      {"StreamKwongRedlichSoaveLiquid",  1.0, flashRange,  0.0, noLiquidRoot},
      {"StreamKwongRedlichSoaveLiquidVapor", 5.0, flashRange, 0.0, noLiquidRoot},
      {"StreamPengRobinsonLiquid",      40.0, flashRange,  0.0},
      {"StreamPengRobinsonLiquidVapor", 40.0, flashRange,  0.0},
      {"StreamPengRobinsonVapor",       40.0, flashRange,  0.0},
      {"StreamPengRobinsonLiquid",      50.0, "",          0.0},
      {"StreamPengRobinsonLiquidVapor", 50.0, "",          0.0},
      {"StreamPengRobinsonLiquid",      65.0, "",          0.0},
      {"StreamPengRobinsonLiquidVapor", 65.0, "",          0.0},
      {"StreamPengRobinsonLiquid",      90.0, "",          0.0},
      {"StreamPengRobinsonLiquidVapor", 90.0, "",          0.0},
      {"StreamPengRobinsonVapor",       90.0, noVapourRoot, 0.0},
      {"StreamKwongRedlichSoaveVapor",  40.0, flashRange,  0.0},
      {"StreamKwongRedlichSoaveLiquid", 60.0, "",          0.0},
      {"StreamKwongRedlichSoaveLiquidVapor", 90.0, "",          0.0},
      {"StreamGerg2004Vapor",           40.0, gergRange,   0.0},
      {"StreamGerg2004LiquidVapor",     40.0, gergRange,   0.0},
      {"StreamIapwsLiquid",             40.0, iapwsRange,  0.0},
      {"StreamIapwsLiquidVapor",        40.0, iapwsRange,  0.0},
      {"StreamIapwsLiquid",             80.0, iapwsRange,  0.0},
      {"StreamIapwsVapor",              90.0, iapwsRange,  0.0},
      {"StreamIapwsLiquidVapor",       150.0, iapwsRange,  0.0},
      {"StreamIapwsVapor",             150.0, iapwsRange,  0.0},
      {"StreamIapwsLiquid",            230.0, iapwsRange,  0.0},
      {"StreamIapwsLiquidVapor",       230.0, iapwsRange,  0.0},
      {"StreamIapwsVapor",             230.0, iapwsRange,  0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T) + " K");
    std::vector<double> z(5, 0.0);
    z[waterIndex] = 1.0;
    const std::unique_ptr<Stream> stream =
        flashtest::makeFedStream<Stream>(row.type, "pure", z, row.T, 1e5);
    stream->calculate(1);
    std::vector<std::string> messages = stream->errors();
    for (const std::string& warning : stream->warnings())
      messages.push_back(warning);
    // The causes a unit records for such an outlet, which name a range the
    // state lies outside as the failed flash does.
    std::vector<std::string> causes;
    if (!stream->errors().empty()) causes = stream->unreachableState();
    const bool range = std::string(row.says).find("outside the range") != std::string::npos;
    if (!causes.empty() && range) {
      EXPECT_TRUE(std::any_of(causes.begin(), causes.end(), [&](const std::string& m) {
        return m.find(row.says) != std::string::npos;
      })) << ::testing::PrintToString(causes);
    }
    for (const std::string& cause : causes)
      messages.push_back(cause);
    for (const std::string& message : messages) {
      for (const double quoted : quotedTemperatures(message))
        EXPECT_EQ(quoted, row.T) << message;
      if (row.never != nullptr) {
        EXPECT_EQ(message.find(row.never), std::string::npos) << message;
      }
    }
    if (*row.says == '\0') {
      EXPECT_TRUE(stream->errors().empty()) << stream->errors().front();
      EXPECT_EQ(stream->phaseStateMessage(), "");
      if (std::string(row.type).find("Pcsaft") != std::string::npos)
        expectPcsaftWaterLiquidRoot(*stream, row.T, 1e5);
      continue;
    }
    const auto named = std::find_if(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find(row.says) != std::string::npos;
    });
    if (named == messages.end()) {
      ADD_FAILURE() << "no message says: " << row.says;
      continue;
    }
    // Beside an answer, the range is its warning.
    if (row.says != belowDew && row.says != byStability && stream->errors().empty()) {
      EXPECT_NE(stream->modelRangeMessage().find(row.says), std::string::npos);
    }
    if (row.says == belowDew || row.says == byStability) {
      EXPECT_TRUE(stream->errors().empty()) << stream->errors().front();
    }
    const double quoted = quotedPressure(*named);
    if (row.dew == 0.0) {
      EXPECT_EQ(quoted, 0.0) << *named;
      continue;
    }
    // The reference's and the model's liquid pressures at 1e-4 Pa rest on a
    // compressibility near 1e-11: within 2 % of each other.
    EXPECT_NEAR(quoted, row.dew, 2e-2 * row.dew) << *named;
  }
}

} // namespace
} // namespace streamonephasestatetest
