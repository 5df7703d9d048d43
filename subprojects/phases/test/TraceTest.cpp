// Trace lines of the phases and their models: which line prints at which
// verbosity, and how the values are split over lines.

#include "PhasesSupport.h"

#include "vurex/phases/Eos.h"

#include "../src/PhysicalUnits.h"

namespace phasetest {
namespace {

using TraceTest = BuiltInComponents;

// Runs f with the given global verbosity and returns what it printed.
std::string printed(int global, const std::function<void()>& f) {
  // The level is kept beyond this call, so the caller's value is saved here and put back after f;
  // otherwise every later test would run at this case's verbosity.
  const int saved = globalVerbosity;
  globalVerbosity = global;
  // googletest holds one stdout capture at a time, so each start here is paired with the
  // GetCapturedStdout that ends it and hands over the text.
  testing::internal::CaptureStdout();
  f();
  globalVerbosity = saved;
  return testing::internal::GetCapturedStdout();
}

// True when some printed line starts with `start`.
bool hasLine(const std::string& out, const std::string& start) {
  // The newline put before both strings ties the match to a line start and lets the first line
  // match too: in "a\nb" the start "b" is found, in "a b" it is not.
  return ("\n" + out).find("\n" + start) != std::string::npos;
}

TEST_F(TraceTest, LinesAndTheirLevels) {
  const Value P = pascal(1e5), T = kelvin(300);

  IdealPhase vapour("v");
  const auto heatCapacity = [&] { vapour.calculate_Cp(P, T); };

  Phase::Eos<Phase::EosCubic::PengRobinson> pr;
  std::vector<Value> fractions(static_cast<std::size_t>(NCOMPONENTS), Value(0.2));
  // The closures capture by reference, so the phases, the model and the fractions must outlive the
  // table of cases that runs them.
  const auto estimate = [&] { pr.estimate(P, T, Vector(fractions), PhaseType::vapor); };
  const auto pressure = [&] {
    // eos is given no composition, so precompute has to hand the fractions to the model first.
    pr.precompute(T, Vector(fractions));
    pr.eos(T, Value(0.1), Value(1.0));
  };

  IdealPhase a("a");
  IdealPhase b("b");
  const auto adding = [&] { a += b; };

  const std::string cp = "Phase::Ideal::calculate_Cp_ ";
  const std::string est = "Phase::EosCubic::Interface::estimate ";
  const std::string eos = "Phase::EosCubic::Interface::eos *** ";
  const std::string sum = "Phase::MassMolarProperties::operator += **** ";
  const struct {
    const char* what;
    int global;
    std::function<void()> run;
    // With `shown` false, each line listed here must be missing from the output.
    std::vector<std::string> lines; // line starts
    bool shown;
  } cases[] = {
      {"heat capacity per component at 3", 3, heatCapacity, {cp + "*** x[0] = "}, true},
      {"heat capacity per component quiet at 2", 2, heatCapacity, {cp + "*** x[0] = "}, false},
      {"estimate result at 4", 4, estimate, {est + "**** Done beta = "}, true},
      {"estimate result not at 3", 3, estimate, {est + "*** Done beta = "}, false},
      {"cubic pressure on entry at 3", 3, pressure, {eos + "Entered with sumx = "}, true},
      {"mixing before and after, one line each",
       4,
       adding,
       {sum + "Before summing:\n", sum + "H = ", sum + "rhs.H = ", sum + "After summing:\n",
        sum + "h = "},
       true},
  };
  for (const auto& c : cases) {
    // Each case gets a capture of its own, so a line printed by one case cannot satisfy another.
    const std::string out = printed(c.global, c.run);
    for (const std::string& line : c.lines)
      EXPECT_EQ(hasLine(out, line), c.shown) << c.what << ": " << line << "\n" << out;
  }
}

} // namespace
} // namespace phasetest
