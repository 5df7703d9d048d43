#pragma once
// What every flowsheet benchmark holds for its life: a private working
// directory for the files a setup and a first schedule write, quiet traces
// (no per-pass lines in the figures) and, afterwards, the previous directory,
// the usual verbosity and an empty global component list. The benchmarks fill
// the components and register their types themselves.

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Diagnostic.h"

#include <unistd.h>

#include <filesystem>
#include <string>

class BenchSession {
 public:
  // `name` prefixes the directory; `verbosity` is the global verbosity while
  // the benchmark runs.
  explicit BenchSession(const std::string& name, int verbosity = 0)
      : previous_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             (name + "-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    globalVerbosity = verbosity;
  }
  ~BenchSession() {
    globalVerbosity = 2;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    components.clear();
  }
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};
