// End to end: the biogas upgrading cases Quorin2010Fig6b and Tavesk2010Fig2
// (with its two aliases) as `rivelt types` lists them, and created,
// calculated and dumped by the kernel program against the data source
// "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;

// Adds to the shared program fixture only the question of which back end the run uses, so that the
// test below can skip itself before its first kernel command.
class BiogasUpgradingProgramTest : public caseprogram::CaseProgramTest {
 protected:
  // Whether the data source of this run is the PostgreSQL one (the tests of
  // each back end run with their own ini file).
  static bool onPostgresql() {
    // getenv returns null when the variable is unset, and building a std::string from null is
    // undefined, so the null check has to come first. The match is case-sensitive and covers the
    // whole path, directory names included. An unset variable counts as not PostgreSQL.
    const char* ini = std::getenv("ODBCINI");
    return ini != nullptr && std::string(ini).find("postgresql") != std::string::npos;
  }
};

// The blocks of a text dump in order: each object's header line
// ("****** type = <type> TAG = <tag> << DESCRIPTION <description>") and the
// first word after " = " on each of its lines, by name.
struct Block {
  std::string header;
  // A name that occurs twice in one block keeps the word of its last line.
  std::map<std::string, std::string> words;
};

// One pass over the lines: a header line opens a block and the lines after it fill that block
// until the next header. The blocks keep the order of the dump, which expectStored needs to find a
// phase right behind its object.
std::vector<Block> blocksOf(const std::string& dump) {
  std::vector<Block> blocks;
  for (const std::string& line : endToEnd::lines(dump)) {
    if (line.rfind("****** type = ", 0) == 0) {
      // Cuts the six asterisks and the space, so that the kept text starts with "type = ", just as
      // header() builds it.
      blocks.push_back({line.substr(7), {}});
      continue;
    }
    const std::size_t equals = line.find(" = ");
    // Lines before the first header belong to no block, and back() on an empty vector is
    // undefined. Other lines that start with asterisks are passed over even if they hold an equals
    // sign.
    if (blocks.empty() || equals == std::string::npos || line.rfind("***", 0) == 0) continue;
    // Skips the three characters of " = " and reads up to the next white space: a line "T = 313.15
    // K" would give "313.15" under "T". With nothing after the sign, the stored word is empty. The
    // name is not trimmed, so any indentation would stay part of the key.
    std::istringstream rest(line.substr(equals + 3));
    std::string word;
    rest >> word;
    blocks.back().words[line.substr(0, equals)] = word;
  }
  return blocks;
}

// The header of an object in a dump.
std::string header(const std::string& type, const std::string& tag,
                   const std::string& description) {
  // find() compares this text as a whole with the header cut from the dump, so type, tag,
  // description and spacing must all agree exactly.
  return "type = " + type + " TAG = " + tag + " << DESCRIPTION " + description;
}

// The position of the block with `header` (blocks.size() when none) and how
// many there are.
std::pair<std::size_t, int> find(const std::vector<Block>& blocks, const std::string& header) {
  std::size_t at = blocks.size();
  int count = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].header == header) {
      // Only the first match sets the position, but counting goes on, so a caller can tell a
      // single object from a duplicate.
      if (count++ == 0) at = i;
    }
  return {at, count};
}

// Looks up one word and converts it. A missing block or name is recorded as a failure and gives
// NaN, which no tolerance accepts, so the caller's comparison fails too and the remaining numbers
// are still checked. The bounds test comes first because find() returns blocks.size() for an
// unknown header. A word that does not start with a number makes stod throw.
double number(const std::vector<Block>& blocks, std::size_t at, const std::string& name) {
  if (at >= blocks.size() || blocks[at].words.count(name) == 0) {
    ADD_FAILURE() << name << " not found";
    return std::nan("");
  }
  return std::stod(blocks[at].words.at(name));
}

// The numbers of one object's block, by name.
std::map<std::string, double> numbersOf(const std::string& dump, const std::string& type,
                                        const std::string& tag) {
  std::map<std::string, double> numbers;
  for (const Block& block : blocksOf(dump)) {
    // The prefix ends with " <<", so the description does not matter, yet tag "C1" cannot match a
    // block tagged "C10". Only the first matching block is read.
    if (block.header.rfind("type = " + type + " TAG = " + tag + " <<", 0) != 0) continue;
    for (const auto& [name, word] : block.words) {
      char* end = nullptr;
      const double value = std::strtod(word.c_str(), &end);
      // Keeps a word only if strtod used at least one character and reached its end: "0.75" is
      // kept, "12abc" is not. Other words are left out silently, so at() on such a name throws.
      if (end != word.c_str() && *end == '\0') numbers[name] = value;
    }
    break;
  }
  return numbers;
}

// What "new" stored for a case: its units and streams, read back from the
// store by "txt", and the inputs that setup gave.
struct StoredUnit {
  const char* type;
  const char* tag;
  const char* description;
};
// The type is not listed because expectStored looks up each of these as a StreamOne.
struct StoredStream {
  const char* tag;
  const char* description;
  const char* phase;
  const char* from; // unit:port
  const char* to;
};
struct StoredNumber {
  // A std::string because header() builds it at run time; the other text fields point to literals.
  std::string header;
  const char* name;
  double value; // as the dump prints it (12 significant digits, SI)
  bool ofPhase; // in the block of the object's total phase
};
// Lists only what must be present: further objects or values in the dump go unnoticed.
struct Stored {
  std::vector<StoredUnit> units;
  std::vector<StoredStream> streams;
  std::vector<StoredNumber> numbers;
};

// The ASSERT in here ends this function only, so the calling test goes on to its next step after a
// failure.
void expectStored(const std::string& dump, const Stored& expected) {
  const std::vector<Block> blocks = blocksOf(dump);
  for (const StoredUnit& u : expected.units) {
    SCOPED_TRACE(u.tag);
    EXPECT_EQ(find(blocks, header(u.type, u.tag, u.description)).second, 1);
  }
  for (const StoredStream& s : expected.streams) {
    SCOPED_TRACE(s.tag);
    const auto [at, count] = find(blocks, header("StreamOne", s.tag, s.description));
    // Must hold before blocks[at] is read: for a missing stream the position is one past the last
    // block.
    ASSERT_EQ(count, 1);
    const auto& w = blocks[at].words;
    EXPECT_EQ(w.at("embeddedTypePhase"), s.phase);
    EXPECT_EQ(w.at("fromTAG") + ":" + w.at("fromPort"), s.from);
    EXPECT_EQ(w.at("toTAG") + ":" + w.at("toPort"), s.to);
  }
  for (const StoredNumber& n : expected.numbers) {
    SCOPED_TRACE(n.header + " " + n.name);
    // The total phase is taken to be the block directly after its object: with FEED at index 7,
    // its ndot is read from index 8. For a missing object the index lies past the end, which
    // number() reports.
    const std::size_t at = find(blocks, n.header).first + (n.ofPhase ? 1 : 0);
    // The tolerance is relative. Rounding to 12 significant digits shifts a value by at most 5e-12
    // of itself, so 1e-11 leaves a margin of two. An expected value of zero would have to match
    // exactly.
    EXPECT_NEAR(number(blocks, at, n.name), n.value, 1e-11 * std::fabs(n.value));
  }
}

constexpr double gpu = 3.3464279057284493e-13; // kmol/(m2*s*Pa)
// These names must hold no white space, since blocksOf keeps only the first word of a value.
constexpr const char* vapor = "PhaseIdeal<vapor>";
constexpr const char* liquid = "PhaseIdeal<liquid>";

// The module areas follow from the plant's inputs: 1167 * 0.79 = 921.93 for MODULE1 and 1167 *
// 0.21 = 245.07 for MODULE2. Change A, k1 or k2 and both must change with them.
Stored storedQuorin() {
  // Tag and description repeat the arguments that the test passes to "new"; the two places have to
  // change together.
  const std::string plant = header("Quorin2010Fig6b", "plant", "a biogas plant");
  const std::string module1 = header("MembraneMulti12", "MODULE1", "Gas membrane unit 1");
  const std::string module2 = header("MembraneMulti12", "MODULE2", "Gas membrane unit 2");
  const std::string c1 = header("MultiCompressorIntercooled3", "C1", "Compressor 1");
  const std::string c2 = header("MultiCompressorIntercooled3", "C2", "Compressor 2");
  const std::string feed = header("StreamOne", "FEED", "System feed");
  // clang-format off
  return {
      .units = {{"MembraneMulti12", "MODULE1", "Gas membrane unit 1"}, {"MembraneMulti12", "MODULE2", "Gas membrane unit 2"},
                {"MultiCompressorIntercooled3", "C1", "Compressor 1"}, {"MultiCompressorIntercooled3", "C2", "Compressor 2"},
                {"Mixer", "MIX", "Retentate mixer"}},
      .streams = {{"FEED", "System feed", vapor, "source:out1", "C1:in1"},
                  {"FEED1", "Membrane 1 feed", vapor, "C1:out1", "MODULE1:in1"},
                  {"FEED1A", "Dummy water condensate", liquid, "C1:out2", "sink:in1"},
                  {"PERMEATE1", "Permeate from membrane 1", vapor, "MODULE1:out1", "C2:in1"},
                  {"RETENTATE1", "Retentate from membrane 1", vapor, "MODULE1:out2", "MIX:in1"},
                  {"FEED2", "Membrane 2 feed", vapor, "C2:out1", "MODULE2:in1"},
                  {"FEED2A", "Dummy water condensate", liquid, "C2:out2", "sink:in2"},
                  {"PERMEATE2", "Permeate from membrane 2", vapor, "MODULE2:out1", "sink:in3"},
                  {"RETENTATE2", "Retentate from membrane 2", vapor, "MODULE2:out2", "MIX:in2"},
                  {"RETENTATES", "Total retentate from membranes 1 and 2", vapor, "MIX:out1", "sink:in4"}},
      .numbers = {{plant, "A", 1167.0, false}, {plant, "k1", 0.79, false}, {plant, "k2", 0.21, false},
                  {module1, "A", 921.93, false}, {module2, "A", 245.07, false},
                  {module1, "permeance[0]", 100 * gpu, false}, {module1, "permeance[1]", 10.0 / 3.0 * gpu, false},
                  {module1, "permeance[2]", 150 * gpu, false}, {module1, "permeance[3]", 2 * gpu, false},
                  {module1, "permeance[4]", gpu, false}, {module2, "permeance[4]", gpu, false},
                  {module2, "permeance[1]", 10.0 / 3.0 * gpu, false}, {module2, "Ppermeate", 1e5, false},
                  {c1, "P", 2e6, false}, {c2, "P", 2e6, false}, {c1, "T", 313.15, false}, {c2, "theta", 0.75, false},
                  {c1, "etaM", 0.95, false}, {c2, "etaE", 0.98, false},
                  {feed, "P", 120000.0, false}, {feed, "T", 313.15, false},
                  {feed, "ndot", 0.012231096146668308, true}, {feed, "x[0]", 0.35, true}, {feed, "x[1]", 0.65, true}}};
  // clang-format on
}

// With areaRatio 4 the total of 2800 splits into 2800 / 5 = 560 for GMA and 4 * 560 = 2240 for
// GMB, and alfa 35 makes permeance[1] equal to permeance[0] / 35. The way from GMB back to the
// mixer is cut into two streams: PERMB ends in the sink, and PERMBbis enters MIX from the source.
Stored storedTavesk() {
  const std::string plant = header("Tavesk2010Fig2", "plant", "a biogas plant");
  const std::string gma = header("MembraneMulti12", "GMA", "Gas membrane unit A");
  const std::string gmb = header("MembraneMulti12", "GMB", "Gas membrane unit B");
  const std::string compr = header("MultiCompressorIntercooled2", "COMPR", "Compressor");
  const std::string feed = header("StreamOne", "FEED", "System feed");
  const std::string permb = header("StreamOne", "PERMB", "Permeate from GMB");
  // clang-format off
  return {
      .units = {{"MembraneMulti12", "GMA", "Gas membrane unit A"}, {"MembraneMulti12", "GMB", "Gas membrane unit B"},
                {"MultiCompressorIntercooled2", "COMPR", "Compressor"}, {"Mixer", "MIX", "Mixer"}},
      .streams = {{"FEED", "System feed", vapor, "source:out1", "MIX:in1"},
                  {"LOWP", "Combined feed", vapor, "MIX:out1", "COMPR:in1"},
                  {"HIGHP", "Combined feed pressurized", vapor, "COMPR:out1", "GMA:in1"},
                  {"HIGHPLIQ", "Condensate", liquid, "COMPR:out2", "sink:in1"},
                  {"PERMA", "Permeate from GMA", vapor, "GMA:out1", "sink:in2"},
                  {"RETEA", "Retentate from GMA", vapor, "GMA:out2", "GMB:in1"},
                  {"PERMB", "Permeate from GMB", vapor, "GMB:out1", "sink:in4"},
                  {"RETEB", "Retentate from GMB", vapor, "GMB:out2", "sink:in3"},
                  {"PERMBbis", "Permeate from GMB cut", vapor, "source:out2", "MIX:in2"}},
      .numbers = {{plant, "A", 2800.0, false}, {plant, "areaRatio", 4.0, false}, {plant, "alfa", 35.0, false},
                  {gma, "A", 560.0, false}, {gmb, "A", 2240.0, false},
                  {gma, "permeance[0]", 100 * gpu, false}, {gma, "permeance[1]", 100.0 / 35.0 * gpu, false},
                  {gmb, "permeance[0]", 100 * gpu, false}, {gmb, "permeance[1]", 100.0 / 35.0 * gpu, false},
                  {gma, "permeance[2]", gpu, false},
                  {compr, "P", 1e6, false}, {compr, "T", 313.15, false}, {compr, "theta", 0.8, false},
                  {compr, "etaM", 0.9, false}, {compr, "etaE", 1.0, false},
                  {feed, "P", 1e5, false}, {feed, "T", 298.15, false},
                  {feed, "ndot", 0.012231096146668308, true}, {feed, "x[0]", 0.4, true}, {feed, "x[1]", 0.6, true},
                  {permb, "P", 1e5, false}, {permb, "T", 298.15, false},
                  {permb, "ndot", 0.001388888888888889, true}, {permb, "x[0]", 0.9, true}, {permb, "x[1]", 0.1, true}}};
  // clang-format on
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Each case created, calculated and dumped: the commands succeed with the
// id, the store holds what setup gave, the calculation adds no node, and
// the dump holds the results.
TEST_F(BiogasUpgradingProgramTest, CasesAreCreatedCalculatedAndDumped) {
  // Storing these trees takes tens of seconds on PostgreSQL; the store's
  // back ends are compared by the store tests, the cases on SQLite.
  if (onPostgresql()) GTEST_SKIP() << "the biogas cases are calculated on SQLite";
  endToEnd::StoreReader rows;
  ASSERT_TRUE(rows.connected());
  struct Row {
    // The name given to "new". The aliases differ only here: their dump names Tavesk2010Fig2,
    // which is why storedTavesk() serves three rows.
    const char* type;
    const char* caseType; // the class the dump names
    const char* product;  // whose CH4 purity exceeds the feed's
    Stored stored;
  };
  // clang-format off
  const Row cases[] = {
      {"Quorin2010Fig6b",            "Quorin2010Fig6b", "RETENTATES", storedQuorin()},
      {"Tavesk2010Fig2",             "Tavesk2010Fig2",  "RETEB",      storedTavesk()},
      {"Tavesk2010Fig2FreeFlowRtsc", "Tavesk2010Fig2",  "RETEB",      storedTavesk()},
      {"Tavesk2010Fig2FreeFlowCstr", "Tavesk2010Fig2",  "RETEB",      storedTavesk()},
  };
  // clang-format on
  for (const Row& c : cases) {
    SCOPED_TRACE(c.type);
    // Emptying the store in each round makes ids start at 0 again. The fixed "0" in the commands
    // below relies on this, and so does the zero status expected of "new", which returns the id.
    ASSERT_EQ(kernel({"purge"}).status, 0);
    const auto start = std::chrono::steady_clock::now();
    Result r = kernel({"new", c.type, "plant", "a biogas plant"});
    const auto created = std::chrono::steady_clock::now();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const long nodes = rows.count("N");
    ASSERT_GT(nodes, 0);
    // The third argument names the dump file. This dump is taken before "calculate", so its
    // numbers are the ones that setup gave.
    r = kernel({"txt", "0", "created"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectStored(endToEnd::readFile(directory() / "created.txt"), c.stored);

    r = kernel({"calculate", "0"});
    const auto calculated = std::chrono::steady_clock::now();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Vurex::User::Case::calculateSync * Computation complete with 0 errors"),
              std::string::npos);
    EXPECT_EQ(rows.count("N"), nodes);
    std::cout << c.type << ": new " << seconds(created - start) << " s, calculate "
              << seconds(calculated - created) << " s" << std::endl;

    r = kernel({"txt", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = endToEnd::readFile(directory() / "0.txt");
    const std::map<std::string, double> results = numbersOf(dump, c.caseType, "plant");
    // An empty map means that the plant's block was not found or held no numbers. Stopping here
    // shows the start of the dump instead of an exception from at().
    ASSERT_FALSE(results.empty()) << dump.substr(0, 2000);
    EXPECT_GT(results.at("power"), 0.0);
    EXPECT_GT(results.at("purity[1]"), 0.9);
    EXPECT_GT(results.at("recovery[1]"), 0.5);
    EXPECT_LT(results.at("recovery[1]"), 1.0);
    EXPECT_NEAR(results.at("purity[0]") + results.at("purity[1]"), 1.0, 1e-9);
    // The conversion to std::string makes this compare the text and not two pointers.
    if (std::string(c.caseType) == "Quorin2010Fig6b") {
      EXPECT_NEAR(results.at("k2"), 0.21, 1e-12);
      // The tolerance scales with the power, so the check does not depend on its magnitude.
      EXPECT_NEAR(results.at("power"), results.at("powerC1") + results.at("powerC2"),
                  1e-9 * results.at("power"));
      const double a1 = numbersOf(dump, "MembraneMulti12", "MODULE1").at("A");
      const double a2 = numbersOf(dump, "MembraneMulti12", "MODULE2").at("A");
      // Only the total is checked here; the share of the second module is covered by k2 above.
      EXPECT_NEAR(a1 + a2, 1167.0, 1e-6);
    } else {
      EXPECT_GT(results.at("specificPower"), 0.0);
      // The areas must still be the 560 and 2240 that setup derived, now read from the dump made
      // after the calculation.
      EXPECT_NEAR(numbersOf(dump, "MembraneMulti12", "GMA").at("A"), 560.0, 1e-6);
      EXPECT_NEAR(numbersOf(dump, "MembraneMulti12", "GMB").at("A"), 2240.0, 1e-6);
    }
  }
}

} // namespace
