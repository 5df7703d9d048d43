#pragma once
// Helpers of the solution tests: a private working directory for the files a
// first calculation writes, and a flowsheet whose sequential error follows a
// script so the stopping rules of the sequential loop can be driven exactly.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FlowsheetTestSupport.h"

namespace flowsheettest {

// Runs the test in a private temporary directory: the first calculation of a
// flowsheet writes its schedule files into the working directory.
class InTemporaryDirectory {
 public:
  InTemporaryDirectory()
      : previous_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             ("flowsheet-solution-" + std::to_string(::getpid()) + "-" + oneLevelName())) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~InTemporaryDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  InTemporaryDirectory(const InTemporaryDirectory&) = delete;
  InTemporaryDirectory& operator=(const InTemporaryDirectory&) = delete;

 private:
  // A parameterised test's name holds a '/' ("Name/3"), which would make the
  // directory a subdirectory and leave its parent behind in the temporary
  // directory after remove_all.
  static std::string oneLevelName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }

  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// A flowsheet whose limits are set by the test and whose one user equation
// makes pass k of the sequential loop report the error script[k] (the last
// entry repeats), or, with a rhsFactor, assigns rhsFactor times its own left
// side in the simultaneous passes. Without either it has no user equation.
class ScriptedFlowSheet : public TestFlowSheet {
 public:
  ScriptedFlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        TestFlowSheet(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "ScriptedFlowSheet";
    return name;
  }
  int sequential() const override { return passLimit; }
  bool supportsSimultaneous() const override { return simultaneous; }
  int maximumIterations() const override { return iterationLimit; }
  // Before every sequential pass the left side restarts at 0, so the direct
  // step's relative change |r| / (|r| / 2 + 1) equals the scripted error e
  // for the right side r = e / (1 - e / 2).
  void pre(int mode, unsigned) override {
    if (mode == 3 && rhsFactor != 0.0) rhs_ = lhs_ * rhsFactor;
    if (mode != 1) return;
    if (!script.empty()) {
      const double e = script[std::min(passes, script.size() - 1)];
      lhs_ = Vurex::Value(0.0);
      rhs_ = Vurex::Value(e / (1.0 - e / 2.0));
    }
    ++passes;
  }
  void makeUserEquations(AssignmentPosition& position) override {
    if (script.empty() && rhsFactor == 0.0) return;
    makeAssignment(position, lhs_, rhs_, "scripted", "", 0, Vurex::Utility::ScalingMode::noscaling,
                   0.0, 1.0, Vurex::Value(1.0));
  }

  int passLimit = 5;
  bool simultaneous = true;
  int iterationLimit = 200; // of the simultaneous solve
  std::vector<double> script;
  double rhsFactor = 0.0;
  std::size_t passes = 0;

 private:
  Vurex::Value lhs_{2.0};
  Vurex::Value rhs_{0.0};
};

inline void registerScriptedFlowSheet() {
  static const bool done = [] {
    registerTestTypes();
    NodeFactory::registerType<ScriptedFlowSheet>("ScriptedFlowSheet", "scripted flowsheet",
                                                 "flowsheet", true);
    return true;
  }();
  (void)done;
}

// Runs `f` and returns what it printed on standard output.
template <class F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

// Number of times `needle` occurs in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++n;
  return n;
}

// The solution tests' fixture: a root flowsheet of type F run in a private
// directory, streams of the test stream type between its units, and the
// recycle flowsheet.
template <class F>
class SolutionFixture : public FlowsheetTest {
 protected:
  void addStream(const std::string& tag, const std::string& from, const std::string& to) {
    fs->addStream(streamType, Defaults(tag, "stream " + tag), from, "out", to, "in");
  }
  Stream& stream(const std::string& tag) { return dynamic_cast<Stream&>(fs->at(tag)); }
  double molarFlow(const std::string& tag) { return stream(tag).totalPhase()->totalFlow().value(); }
  // F: source -> M; S: M -> D; P: D -> sink; R: D -> M, not yet torn.
  void addRecycleLoop() {
    fs->addUnit("Mixer", Defaults("M", "mixer"));
    fs->addUnit("Divider", Defaults("D", "divider").setInteger("nOutlets", 2));
    addStream("F", "source", "M");
    addStream("S", "M", "D");
    addStream("P", "D", "sink");
    addStream("R", "D", "M");
  }
  // The loop with R carrying 0.4 of S, torn.
  void buildRecycle() {
    addRecycleLoop();
    dynamic_cast<Divider&>(fs->at("D")).outSplit[0] = Vurex::Value(0.6);
    dynamic_cast<Divider&>(fs->at("D")).outSplit[1] = Vurex::Value(0.4);
    feed(stream("F"), dryGas(), 1.0, 300.0, 2e5);
    fs->addCut("R");
    fs->setup();
  }

  InTemporaryDirectory directory;
  std::unique_ptr<F> fs;
};

} // namespace flowsheettest
