// End-to-end tests of what the kernel program refuses from its command line:
// empty output names, descriptors that are no single well-formed object,
// texts the store could not hold whole, listings that cannot be written,
// and texts echoed back to the terminal. Each refusal ends with a message
// and a negative status and leaves the store and the file system as they
// were. The tests run the test build of the program against the data source
// "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace commandlinerefusalsendtoendtest {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::run;
using endToEnd::StandardOutput;
using endToEnd::StoreReader;

namespace {

const std::string program = RIVELT_TEST_PROGRAM;

// Whether the data source of this run is the PostgreSQL one (the tests of
// each back end run with their own ini file).
bool onPostgresql() {
  const char* ini = std::getenv("ODBCINI");
  return ini != nullptr && std::string(ini).find("postgresql") != std::string::npos;
}

// Exit statuses as a parent process sees them (modulo 256).
constexpr int unmatched = 255;  // -1
constexpr int caseError = 172;  // -84
constexpr int storeError = 163; // -93

std::set<std::string> entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// The first control character of the text other than a line end, or none.
std::string firstControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return "byte " + std::to_string(byte);
  }
  return "";
}

class CommandLineRefusals : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rivelt-refusals-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(kernel({"purge"}).status, 0);
  }
  void TearDown() override { fs::remove_all(directory_); }

  Result kernel(const std::vector<std::string>& arguments,
                StandardOutput output = StandardOutput::Captured) {
    return run(program, arguments, directory_, output);
  }

  fs::path directory_;
};

struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  StandardOutput output;
  int status;
  std::string messageStart; // standard error begins with this
};

const std::string esc = "\x1B";
const std::string longTag(51, 'a');
const std::string deepNesting = std::string(5000, '[') + std::string(5000, ']');

} // namespace

TEST_F(CommandLineRefusals, EndWithAMessageAndChangeNothing) {
  // One stored case of one stream: ids 0 to 2.
  const Result created = kernel(
      {"new", "KernelTestCase", "kept", "the kept case", R"({"integerOptions":{"stages":1}})"});
  ASSERT_EQ(created.status, 0) << created.err;

  const std::string createCase = "Error was thrown by function: Vurex::User::createCase\n";
  const std::string descriptor = "Failed to parse Case descriptor: ";
  const std::string tooLongTag =
      "Invalid characters error: Field tag is longer than 50 characters (UTF-16 code units): \"" +
      longTag + "\"\n";
  const std::string cannotList = "Error was thrown by function: Vurex::User::writeListing\n"
                                 "Generic Run-Time error: can not write to standard output\n"
                                 "Called from function: commandLineMain\n";
  const std::string invalidTag = "Invalid characters error: Field tag contains invalid characters "
                                 "or does not begin with an alphabetic element: ";
  const StandardOutput captured = StandardOutput::Captured;

  const Refusal refusals[] = {
      // Empty output names.
      {"txt into an empty name",
       {"txt", "0", ""},
       captured,
       caseError,
       "Error was thrown by function: Vurex::User::exportText\n"
       "Generic Run-Time error: the file name is empty\n"},
      {"xml into an empty directory",
       {"xml", "0", ""},
       captured,
       caseError,
       "Error was thrown by function: Vurex::User::Case::exportXml\n"
       "Generic Run-Time error: the directory name is empty\n"},
      // Descriptors.
      {"descriptor is a list",
       {"new", "KernelTestCase", "t", "d", "[1,2]"},
       captured,
       storeError,
       descriptor + "expected an object at the top level\n"},
      {"descriptor is a number",
       {"new", "KernelTestCase", "t", "d", "42"},
       captured,
       storeError,
       descriptor + "expected an object at the top level\n"},
      {"text after the descriptor",
       {"new", "KernelTestCase", "t", "d", R"({"tag":"x"} {"tag":"y"})"},
       captured,
       storeError,
       descriptor + "* Line 1, Column 13\n  Extra non-whitespace after JSON value.\n"},
      {"descriptor nested too deeply",
       {"new", "KernelTestCase", "t", "d", deepNesting},
       captured,
       storeError,
       descriptor + "Exceeded stackLimit"},
      {"quantity null",
       {"new", "KernelTestCase", "t", "d", R"({"quantities":{"T":null}})"},
       captured,
       storeError,
       descriptor + "quantities.T: expected a finite number\n"},
      {"quantity true",
       {"new", "KernelTestCase", "t", "d", R"({"quantities":{"T":true}})"},
       captured,
       storeError,
       descriptor + "quantities.T: expected a finite number\n"},
      {"integer option 3.7",
       {"new", "KernelTestCase", "t", "d", R"({"integerOptions":{"stages":3.7}})"},
       captured,
       storeError,
       descriptor + "integerOptions.stages: expected an integer\n"},
      {"integer option a text",
       {"new", "KernelTestCase", "t", "d", R"({"integerOptions":{"stages":"3"}})"},
       captured,
       storeError,
       descriptor + "integerOptions.stages: expected an integer\n"},
      {"string options a list",
       {"new", "KernelTestCase", "t", "d", R"({"stringOptions":["label"]})"},
       captured,
       storeError,
       descriptor + "stringOptions: expected an object\n"},
      {"string option not UTF-8",
       {"new", "KernelTestCase", "t", "d", "{\"stringOptions\":{\"label\":\"ab\xFF\"}}"},
       captured,
       storeError,
       descriptor + "stringOptions.label: not valid UTF-8\n"},
      {"description not UTF-8",
       {"new", "KernelTestCase", "t", "d", "{\"description\":\"\xC3\"}"},
       captured,
       storeError,
       descriptor + "description: not valid UTF-8\n"},
      // Texts longer than the store keeps.
      {"new with a tag of 51",
       {"new", "KernelTestCase", longTag},
       captured,
       storeError,
       createCase + tooLongTag},
      {"descriptor with a tag of 51",
       {"new", "KernelTestCase", "t", "d", R"({"tag":")" + longTag + R"("})"},
       captured,
       storeError,
       createCase + tooLongTag},
      {"duplicate with a tag of 51",
       {"duplicate", "0", longTag},
       captured,
       storeError,
       "Error was thrown by function: Vurex::User::duplicate\n" + tooLongTag},
      {"string option of 256",
       {"new", "KernelTestCase", "t", "d",
        R"({"stringOptions":{"label":")" + std::string(256, 'x') + R"("}})"},
       captured,
       storeError,
       createCase + "Invalid characters error: Field string option label is longer than 255 "
                    "characters (UTF-16 code units): \"xxx"},
      // Listings nobody can read.
      {"types into a full device", {"types"}, StandardOutput::FullDevice, caseError, cannotList},
      {"enumerators into a closed pipe",
       {"enumerators"},
       StandardOutput::ClosedPipe,
       caseError,
       cannotList},
      // Texts echoed back.
      {"terminal sequence in a new tag",
       {"new", "KernelTestCase", esc + "[31mred"},
       captured,
       storeError,
       "Error was thrown by function: Item::Item\n" + invalidTag + "\"\\u001B[31mred\"\n"},
      {"terminal sequence in a copy's tag",
       {"duplicate", "0", "ok" + esc + "[2J"},
       captured,
       storeError,
       "Error was thrown by function: Item::setTag\n" + invalidTag + "\"ok\\u001B[2J\"\n"},
      {"terminal sequence in a quantity path",
       {"new", "KernelTestCase", "t", "d", R"({"quantities":{"\u001b]0;x\u0007":1}})"},
       captured,
       storeError,
       "Error was thrown by function: Vurex::User::applyQuantitySettings\n"
       "Generic Run-Time error: quantity path \\u001B]0;x\\u0007 names nothing: the case has "
       "no quantity \\u001B]0;x\\u0007\n"},
      {"terminal sequence in an unmatched command line",
       {"frobnicate", esc + "[31m", "a\nb"},
       captured,
       unmatched,
       "Incorrect command line parameters: " + program + " frobnicate \\u001B[31m a\\u000Ab\n"},
  };

  StoreReader store;
  ASSERT_TRUE(store.connected());
  const std::string before = store.dump();
  ASSERT_NE(before, "");
  const std::set<std::string> files = entries(directory_);
  const std::set<std::string> rootFiles = entries("/");

  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const Result r = kernel(refusal.arguments, refusal.output);
    EXPECT_EQ(r.status, refusal.status) << r.err;
    EXPECT_EQ(r.err.substr(0, refusal.messageStart.size()), refusal.messageStart);
    EXPECT_EQ(firstControlCharacter(r.err), "") << r.err;
    EXPECT_EQ(firstControlCharacter(r.out), "");
    EXPECT_EQ(store.dump(), before);
    EXPECT_EQ(entries(directory_), files);
    EXPECT_EQ(entries("/"), rootFiles);
  }
}

// Inputs no unit can have, asked of `new`: refused by the bounds the unit
// declares (those its calculation refuses), on its own items and on those
// of its ratings, with -93, the store unchanged.
// (Creating a case with compressor trains or columns writes their graphs
// into the working directory, refused or not: only the store is compared.)
TEST_F(CommandLineRefusals, InputsNoUnitCanHaveAreRefusedAtNew) {
  ASSERT_EQ(
      kernel({"new", "KernelTestCase", "kept", "d", R"({"integerOptions":{"stages":1}})"}).status,
      0);
  const std::string bound = "Error was thrown by function: Vurex::User::applyQuantitySettings\n"
                            "Generic Run-Time error: ";
  const auto units = [](const std::string& type, const std::string& quantity) {
    return std::vector<std::string>{"new", type, "refused", "d",
                                    R"({"quantities":{)" + quantity + "}}"};
  };
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string messageStart;
  };
  const Row rows[] = {
      {"compressor train's isentropic yield 1.5", units("Upgrading", R"("COMPR.theta":1.5)"),
       bound + "COMPR.theta = 1.5: Isentropic yield of all stages must be above 0 and at most 1\n"},
      {"compressor's mechanical efficiency 0", units("KernelTestUnits", R"("C.etaM":0)"),
       bound + "C.etaM = 0: Mechanical efficiency must be above 0 and at most 1\n"},
      {"pump's electrical efficiency 1.5", units("KernelTestUnits", R"("PU.etaE":1.5)"),
       bound + "PU.etaE = 1.5: Electrical efficiency must be above 0 and at most 1\n"},
      {"compressor's power factor 0", units("KernelTestUnits", R"("C.cosphi":0)"),
       bound + "C.cosphi = 0: cosine of phi must be above 0 and at most 1\n"},
      {"pump's power factor 1.5", units("KernelTestUnits", R"("PU.cosphi":1.5)"),
       bound + "PU.cosphi = 1.5: cosine of phi must be above 0 and at most 1\n"},
      {"multi-stream exchanger's couple U -1", units("KernelTestUnits", R"("MX.U[0]":-1)"),
       bound + "MX.U[0] = -1: Overall heat transfer coefficient of item 0 must be 0 or more\n"},
      {"heat-transfer unit's efficiency 0", units("KernelTestUnits", R"("HT.eta":0)"),
       bound + "HT.eta = 0: Heat transfer efficiency process duty divided by utility duty must be "
               "above 0 and at most 1\n"},
      {"exchanger's U -100", units("KernelTestUnits", R"("HX.U":-100)"),
       bound +
           "HX.U = -100: Overall heat transfer coefficient in terms of dutyhot must be above 0\n"},
      {"exchanger's efficiency 1.5", units("KernelTestUnits", R"("HX.eta":1.5)"),
       bound + "HX.eta = 1.5: Heat transfer efficiency dutycold divided by dutyhot must be above 0 "
               "and at most 1\n"},
      {"pipe's length -10 m", units("KernelTestUnits", R"("L.L":-10)"),
       bound + "L.L = -10: Length must be above 0\n"},
      {"pipe's diameter 0", units("KernelTestUnits", R"("L.de":0)"),
       bound + "L.de = 0: External diameter must be above 0\n"},
      {"rating's tube count 0", units("KernelTestUnits", R"("HT.ratings[0].N":0)"),
       bound + "HT.ratings[0].N = 0: Number of tubes must be above 0\n"},
      {"rating's passes -1", units("KernelTestUnits", R"("HT.ratings[0].m":-1)"),
       bound + "HT.ratings[0].m = -1: Number of passes must be above 0\n"},
      {"rating's tube length -1 m", units("KernelTestUnits", R"("HT.ratings[0].L":-1)"),
       bound + "HT.ratings[0].L = -1: Length of tubes must be above 0\n"},
      {"rating's tube diameter 0", units("KernelTestUnits", R"("HT.ratings[0].de":0)"),
       bound + "HT.ratings[0].de = 0: Tube external diameter must be above 0\n"},
      {"rating's shell diameter 0", units("KernelTestUnits", R"("HT.ratings[0].D":0)"),
       bound + "HT.ratings[0].D = 0: Shell inner diameter must be above 0\n"},
      {"rating's inlet nozzle -0.1 m", units("KernelTestUnits", R"("HT.ratings[0].d1":-0.1)"),
       bound + "HT.ratings[0].d1 = -0.1: Inner diameter of inlet nozzle must be above 0\n"},
      {"rating's outlet nozzle 0", units("KernelTestUnits", R"("HT.ratings[0].d2":0)"),
       bound + "HT.ratings[0].d2 = 0: Inner diameter of outlet nozzle must be above 0\n"},
      {"rating's wall -1 mm", units("KernelTestUnits", R"("HT.ratings[0].s":-0.001)"),
       bound + "HT.ratings[0].s = -0.001: Tube thickness must be 0 or more\n"},
      {"rating's process fouling below 0",
       units("KernelTestUnits", R"("HT.ratings[0].R1f":-0.0001)"),
       bound + "HT.ratings[0].R1f = -0.0001: Process side fouling thermal resistance must be 0 or "
               "more\n"},
      {"rating's utility fouling below 0",
       units("KernelTestUnits", R"("HT.ratings[0].R2f":-0.0001)"),
       bound + "HT.ratings[0].R2f = -0.0001: Utility side fouling thermal resistance must be 0 or "
               "more\n"},
      {"tray rating's column diameter 0", units("KernelTestUnits", R"("K.ratings[0].Dc":0)"),
       bound + "K.ratings[0].Dc = 0: Internal column diameter must be above 0\n"},
      {"tray rating's safety coefficient 1.5",
       units("KernelTestUnits", R"("K.ratings[0].eta":1.5)"),
       bound + "K.ratings[0].eta = 1.5: Safety coefficient must be above 0 and at most 1\n"},
      {"tray spacing 0", units("KernelTestUnits", R"("K.ratings[0].H":0)"),
       bound + "K.ratings[0].H = 0: Tray spacing must be above 0\n"},
      {"weir length -0.5 m", units("KernelTestUnits", R"("K.ratings[0].lw":-0.5)"),
       bound + "K.ratings[0].lw = -0.5: Weir length must be above 0\n"},
      {"weir height below 0", units("KernelTestUnits", R"("K.ratings[0].hw":-0.01)"),
       bound + "K.ratings[0].hw = -0.01: Weir height must be 0 or more\n"},
      {"skirt clearance 0", units("KernelTestUnits", R"("K.ratings[0].hcl":0)"),
       bound + "K.ratings[0].hcl = 0: Skirt clearance must be above 0\n"},
      {"hole diameter 0", units("KernelTestUnits", R"("K.ratings[0].d":0)"),
       bound + "K.ratings[0].d = 0: Hole or valve or bubble cap diameter must be above 0\n"},
      {"hole pitch -0.02 m", units("KernelTestUnits", R"("K.ratings[0].p":-0.02)"),
       bound + "K.ratings[0].p = -0.02: Hole or valve or bubble cap pitch must be above 0\n"},
      {"packed column's height -2 m", units("KernelTestUnits", R"("A.H":-2)"),
       bound + "A.H = -2: Packing height must be above 0\n"},
      {"packed column's diameter 0", units("KernelTestUnits", R"("A.D":0)"),
       bound + "A.D = 0: Column internal diameter must be above 0\n"},
      {"reflux ratio 0", units("KernelTestUnits", R"("K.RR":0)"),
       bound + "K.RR = 0: Molar reflux ratio must be above 0\n"},
      {"reflux ratio -1", units("KernelTestUnits", R"("K.RR":-1)"),
       bound + "K.RR = -1: Molar reflux ratio must be above 0\n"},
      {"boil-up ratio -1", units("KernelTestUnits", R"("K.BR":-1)"),
       bound + "K.BR = -1: Solids-free molar boilup ratio must be above 0\n"},
      // An efficiency lies in (0, 1], a share of a flow or a conversion in
      // [0, 1]; a permeance, a selectivity, an area ratio and a voltage
      // above 0.
      {"engine's electric yield 1e30", units("Benchmark", R"("ICE.eta":1e30)"),
       bound + "ICE.eta = 1e+30: Electric yield must be above 0 and at most 1\n"},
      {"engine's electric yield 0", units("Benchmark", R"("ICE.eta":0)"),
       bound + "ICE.eta = 0: Electric yield must be above 0 and at most 1\n"},
      {"engine's electric yield -0.35", units("Benchmark", R"("ICE.eta":-0.35)"),
       bound + "ICE.eta = -0.35: Electric yield must be above 0 and at most 1\n"},
      {"engine's conversion -1", units("Benchmark", R"("ICE.reactions[0].z":-1)"),
       bound + "ICE.reactions[0].z = -1: Fractional conversion in terms of key component must "
               "be 0 or more and at most 1\n"},
      {"engine's conversion 1e30", units("Benchmark", R"("ICE.reactions[0].z":1e30)"),
       bound + "ICE.reactions[0].z = 1e+30: Fractional conversion in terms of key component "
               "must be 0 or more and at most 1\n"},
      {"two-side module's permeance 0", units("Test2", R"("GM.permeance[0]":0)"),
       bound + "GM.permeance[0] = 0: "},
      {"one-side module's permeance -1", units("Test", R"("GM.permeance[1]":-1)"),
       bound + "GM.permeance[1] = -1: "},
      {"capture module's permeance 0", units("Ferlan2010Fig7a", R"("GM.permeance[0]":0)"),
       bound + "GM.permeance[0] = 0: "},
      {"selectivity -35", units("Upgrading", R"("alfa":-35)"),
       bound + "alfa = -35: Selectivity must be above 0\n"},
      {"share of biogas to the engine -0.2", units("Upgrading", R"("splitToIce":-0.2)"),
       bound + "splitToIce = -0.2: Fraction of raw biogas to ICE must be 0 or more and at most "
               "1\n"},
      {"divider's split -0.2", units("Ferlan2010Fig7b", R"("TEE.outSplit[0]":-0.2)"),
       bound + "TEE.outSplit[0] = -0.2: Split fraction to outlets of item 0 must be 0 or more and "
               "at most "
               "1\n"},
      {"divider's split 1.5", units("Ferlan2010Fig7b", R"("TEE.outSplit[0]":1.5)"),
       bound + "TEE.outSplit[0] = 1.5: Split fraction to outlets of item 0 must be 0 or more and "
               "at most "
               "1\n"},
      // A split the case derives, or the last one, which the divider
      // calculates, takes no number: out of a split's range it is that.
      {"derived split -0.2", units("Upgrading", R"("TEE.outSplit[0]":-0.2)"),
       bound + "TEE.outSplit[0] = -0.2: not an input: the case derives it from splitToIce (Split "
               "to ICE)\n"},
      {"calculated split 1.5", units("Upgrading", R"("TEE.outSplit[1]":1.5)"),
       bound + "TEE.outSplit[1] = 1.5: not an input: the case calculates it\n"},
      // Nor what an exchanger works out from its streams: its mean temperature
      // difference, an inlet's enthalpy flow.
      {"exchanger's mean temperature difference", units("KernelTestUnits", R"("HX.MTD":30)"),
       bound + "HX.MTD = 30: not an input: the case calculates it\n"},
      {"exchanger's hot inlet enthalpy flow", units("KernelTestUnits", R"("HX.hothfluxin":1e5)"),
       bound + "HX.hothfluxin = 100000: not an input: the case calculates it\n"},
      {"area ratio 0", units("Tavesk2010Fig2", R"("areaRatio":0)"),
       bound + "areaRatio = 0: Ratio of A2 by A1 must be above 0\n"},
      {"motor voltage -380", units("KernelTestUnits", R"("PU.V":-380)"),
       bound + "PU.V = -380: Voltage must be above 0\n"},
      {"third module's share of the area -0.1", units("Ferlan2010Fig11", R"("k3":-0.1)"),
       bound + "k3 = -0.1: Fraction of total area to module III must be 0 or more and at most "
               "1\n"},
      // The second and third modules' shares leave the first one 1 - 0.8 - 0.3.
      {"second and third modules' shares 0.8 and 0.3",
       units("Ferlan2010Fig11", R"("k2":0.8,"k3":0.3)"),
       bound + "k2 + k3 = 1.1: Fraction of total area to module II and Fraction of total area to "
               "module III must sum to at most 1\n"},
      {"second module's share 0.99 beside the third's default 1/3000",
       units("Ferlan2010Fig11", R"("k2":0.9999)"), bound + "k2 + k3 = 1.00023"},
      {"packing's liquid-side coefficient -1", units("KernelTestUnits", R"("A.CL":-1)"),
       bound + "A.CL = -1: Coefficient for calculation of mass trasfer in the liquid phase must "
               "be above 0\n"},
      {"packing's pressure-drop coefficient 0", units("KernelTestUnits", R"("A.CP0":0)"),
       bound + "A.CP0 = 0: Coefficient for pressure drop calculation must be above 0\n"},
      // More than any plant holds: 1e30 typed for 1e3.
      {"pipe's length 1e30 m", units("KernelTestUnits", R"("L.L":1e30)"),
       bound + "L.L = 1e+30: Length must be at most 1e+07 m\n"},
      {"rating's tube diameter 1e30 m", units("KernelTestUnits", R"("HT.ratings[0].de":1e30)"),
       bound + "HT.ratings[0].de = 1e+30: Tube external diameter must be at most 1e+07 m\n"},
      {"exchanger's U 1e30", units("KernelTestUnits", R"("HX.U":1e30)"),
       bound + "HX.U = 1e+30: Overall heat transfer coefficient in terms of dutyhot must be at "
               "most 1e+09 W/(m2*K)\n"},
      {"rating's fouling 1e30", units("KernelTestUnits", R"("HT.ratings[0].R1f":1e30)"),
       bound + "HT.ratings[0].R1f = 1e+30: Process side fouling thermal resistance must be at "
               "most 10 m2*K/W\n"},
      {"module's area 1e30 m2", units("Test", R"("GM.A":1e30)"), bound + "GM.A = 1e+30: "},
      {"feed at 1e30 K", units("Test", R"("FEED.T":1e30)"), bound + "FEED.T = 1e+30: "},
      {"feed at 1e30 Pa", units("Test", R"("FEED.P":1e30)"), bound + "FEED.P = 1e+30: "},
      {"motor voltage 1e30", units("KernelTestUnits", R"("PU.V":1e30)"),
       bound + "PU.V = 1e+30: Voltage must be at most 1e+06 V\n"},
      {"packing's flooding coefficient 1e30", units("KernelTestUnits", R"("A.CFl":1e30)"),
       bound + "A.CFl = 1e+30: Coefficient for flooding point calculation must be at most 100\n"},
      {"packing's specific area 1e30", units("KernelTestUnits", R"("A.ap":1e30)"),
       bound + "A.ap = 1e+30: Specific packing surface area must be at most 10000\n"},
      {"two-side module's feed flow -1", units("Test2", R"("GM.N":-1)"),
       bound + "GM.N = -1: feeds total mole flow must be 0 or more\n"},
  };
  StoreReader store;
  ASSERT_TRUE(store.connected());
  const std::string before = store.dump();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result r = kernel(row.arguments);
    EXPECT_EQ(r.status, storeError) << r.err;
    EXPECT_EQ(r.err.substr(0, row.messageStart.size()), row.messageStart);
    EXPECT_EQ(store.dump(), before);
  }
  // The same inputs at a possible value are taken.
  const Result taken = kernel(units(
      "KernelTestUnits",
      R"("C.theta":1,"HT.ratings[0].R1f":0,"HT.ratings[0].s":0,"K.RR":0.5,"K.ratings[0].hw":0,"L.L":0.1,"MX.U[1]":0,"PU.cosphi":1)"));
  EXPECT_EQ(taken.status, 3) << taken.err;
}

// A stored case whose input was changed behind the program's back to a
// value no unit can have: the calculation ends, with the case's id, and the
// unit's error names the input with the words "new" refuses it with; a port that is no word and
// number, or a number that is no finite double, stops the case from being read, with a message
// naming it. No signal in any of them.
TEST_F(CommandLineRefusals, ImpossibleStoredInputsAreErrorsNotSignals) {
  struct Row {
    const char* name;
    const char* type;
    std::string node;    // the full tag of the node edited
    std::string table;   // Q or S
    std::string item;    // its tag
    std::string value;   // SQL literal
    int status;          // -1: the case's id
    std::string message; // in standard output (trace) or error
  };
  // clang-format off
  const Row rows[] = {
      {.name = "discharge pressure 0", .type = "Upgrading", .node = "stored:COMPR", .table = "Q", .item = "P", .value = "0", .status = -1,
       .message = "COMPR.P = 0: not an input: the case derives it from Q(\"COMPR.P\") + Pout - "
                  "Q(\"RETEB.P\") (Compressor pressure) @ COMPR"},
      {.name = "isentropic yield 1.5", .type = "Upgrading", .node = "stored:COMPR", .table = "Q", .item = "theta", .value = "1.5", .status = -1,
       .message = "theta = 1.5: Isentropic yield of all stages must be above 0 and at most 1 @ COMPR"},
      {.name = "divider's split -0.3", .type = "Ferlan2010Fig7b", .node = "stored:TEE", .table = "Q", .item = "outSplit[0]", .value = "-0.3", .status = -1,
       .message = "outSplit[0] = -0.3: Split fraction to outlets of item 0 must be 0 or more and at most 1"},
      // A split the case derives is no input, from "new" on.
      {.name = "derived split -0.3", .type = "Upgrading", .node = "stored:TEE", .table = "Q", .item = "outSplit[0]", .value = "-0.3", .status = -1,
       .message = "TEE.outSplit[0] = -0.3: not an input: the case derives it from splitToIce (Split to ICE) @ TEE"},
      {.name = "one-side module's area -10", .type = "Test<Membrane12Rtsc>", .node = "stored:GM", .table = "Q", .item = "A", .value = "-10", .status = -1,
       .message = "GM.A = -10: an area must be above 0 m2 @ GM"},
      {.name = "one-side module's area 0", .type = "Test<Membrane12Rtsc>", .node = "stored:GM", .table = "Q", .item = "A", .value = "0", .status = -1,
       .message = "GM.A = 0: an area must be above 0 m2 @ GM"},
      {.name = "engine's electric yield 1e30", .type = "Benchmark", .node = "stored:ICE", .table = "Q", .item = "eta", .value = "1e30", .status = -1,
       .message = "eta = 1e+30: Electric yield must be above 0 and at most 1"},
      {.name = "second module's share 1 beside the third's 1/3000", .type = "Ferlan2010Fig11", .node = "stored", .table = "Q", .item = "k2", .value = "1", .status = -1,
       .message = "k2 + k3 = 1.00033: Fraction of total area to module II and Fraction of total area to module III must sum to at most 1"},
      // No double the store can give: the case is not read, and nothing is
      // written back over the value.
      {.name = "retentate drop infinite", .type = "Test<Membrane12Rtsc>", .node = "stored:GM", .table = "Q", .item = "deltaPretentate", .value = onPostgresql() ? "'Infinity'" : "9e999", .status = 175,
       .message = "Could not read VALUE field in Q table (stored:GM:deltaPretentate, node 3)"},
      {.name = "port with a blank", .type = "KernelTestPlant", .node = "stored:F1", .table = "S", .item = "toPort", .value = "'in 1'", .status = 175,
       .message = "Flowsheet connectivity error: M1 Unparseable port [ 1]"},
  };
  // clang-format on
  StoreReader store;
  ASSERT_TRUE(store.connected());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    ASSERT_EQ(kernel({"new", row.type, "stored"}).status, 0);
    const long node = store.integer("SELECT ID FROM N WHERE FULLTAG='" + row.node + "'");
    ASSERT_GE(node, 0);
    ASSERT_TRUE(store.exec("UPDATE " + row.table + " SET VALUE=" + row.value +
                           " WHERE NID=" + std::to_string(node) + " AND TAG='" + row.item + "'"));
    const Result r = kernel({"calculate", "0"});
    EXPECT_EQ(r.status, row.status == -1 ? 0 : row.status) << r.err;
    EXPECT_NE((r.out + r.err).find(row.message), std::string::npos) << r.err;
    // No number the refused calculation left is missing or beyond any finite
    // one (the store keeps an infinity as half the largest double); the
    // edited one stays as it was written.
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM Q WHERE (VALUE IS NULL OR ABS(VALUE) > 1e300) "
                            "AND NOT (NID=" +
                            std::to_string(node) + " AND TAG='" + row.item + "')"),
              0);
  }
}

// The limits hold whole texts: a tag of 50 and a string option of 255
// UTF-16 code units are stored and read back unchanged, whatever their
// length in bytes.
TEST_F(CommandLineRefusals, TextsAtTheStoreLimitsAreKeptWhole) {
  const std::string tag = std::string(49, 'a') + "\xC3\xA9"; // 50 units, 51 bytes
  std::string label = "a";
  for (int i = 0; i < 127; ++i)
    label += "\xF0\x9F\x98\x80"; // two units each: 255 units, 509 bytes
  const Result created =
      kernel({"new", "KernelTestCase", tag, "d",
              R"({"stringOptions":{"label":")" + label + R"("},"integerOptions":{"stages":1}})"});
  ASSERT_EQ(created.status, 0) << created.err;
  const Result copied = kernel({"duplicate", "0", tag});
  ASSERT_EQ(copied.status, 3) << copied.err;

  for (const std::string id : {"0", "3"}) {
    const Result dumped = kernel({"txt", id});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const std::string dump = endToEnd::readFile(directory_ / (id + ".txt"));
    EXPECT_NE(dump.find("TAG = " + tag + " <<"), std::string::npos) << dump;
    EXPECT_NE(dump.find(label), std::string::npos) << dump;
  }
}

} // namespace commandlinerefusalsendtoendtest
