#pragma once
// A model for the study tests and a scratch directory that the tests run in
// (the studies write their results into the current directory's files).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"

namespace studytest {

// A case with two inputs P and T and a "converged state" that each
// calculation starts from and overwrites: P / 1e5 + T when it converges, -999
// with an error "diverged" when `fails` says so for that call (0-based).
// Every call is recorded with the values it started from; `before` runs at the
// start of every call.
class StudyModel : public Model {
 public:
  struct Call {
    double P;     // Pa
    double T;     // K
    double state; // at entry
    bool pInput;  // P marked as an input
    bool pristine;
  };

  StudyModel() : Model(Defaults("case", "model of the study tests"), 0, nullptr, nullptr, nullptr) {
    typeName_ = "StudyModel";
    addQuantity(P);
    addQuantity(T);
    addQuantity(state);
    addQuantity(duty);
    addInteger(NITER);
  }

  int category() const override { return 4; }
  void calculate(int) override {
    const int call = static_cast<int>(calls.size());
    calls.push_back({P.value(), T.value(), state.value(), P.input(), isPristine()});
    if (before) before(call);
    NITER = 10 + call;
    if (fails && fails(call)) {
      state.scalar() = -999.0;
      addError("diverged");
    } else {
      state.scalar() = P.value() / 1e5 + T.value();
      duty.scalar() = 2.0 * T.value();
      if (after) after(call);
    }
    incrementCalculations();
  }
  void setup() override {}
  void initializeNonPersistents() override { ++initializations; }
  ObjectiveNleAd* objective() override { return nullptr; }

  Quantity P{"P", "pressure", 1e5, "Pa", this};
  Quantity T{"T", "temperature", 300.0, "K", this};
  Quantity state{"state", "converged state", 0.0, "", this};
  Quantity duty{"duty", "heat duty", 0.0, "W", this};
  Integer NITER{"NITER", "iterations", 0, this};

  std::function<bool(int call)> fails;
  std::function<void(int call)> before; // runs first; may throw
  std::function<void(int call)> after;  // runs last when the call converged

  std::vector<Call> calls;
  int initializations = 0;
};

// Runs each test in a fresh directory, removed afterwards.
class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() /
                 ("study-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  static void write(const std::string& fileName, const std::string& text) {
    std::ofstream(fileName) << text;
  }
  static std::string read(const std::string& fileName) {
    std::ifstream in(fileName);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

} // namespace studytest
