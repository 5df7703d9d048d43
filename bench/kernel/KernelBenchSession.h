#pragma once
// What a benchmark program of whole kernel commands holds for its life: a
// scratch working directory of its own (commands write drawings, schedules
// and spreadsheet content there), standard output silenced (the kernel's
// banner and the cases' messages would drown the table), the kernel
// initialised with its traces quiet; all undone when it goes. The report of
// runBenchmarks goes to standard error.

#include "KernelStartup.h"
#include "vurex/utility/Diagnostic.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

class KernelBenchSession {
 public:
  // `name` prefixes the scratch directory.
  explicit KernelBenchSession(const std::string& name)
      : scratch_(std::filesystem::temp_directory_path() /
                 (name + "." + std::to_string(::getpid()))) {
    std::filesystem::create_directories(scratch_);
    std::filesystem::current_path(scratch_);
    quiet_ = std::freopen("/dev/null", "w", stdout);
    initializeKernel();
    globalVerbosity = -10;
  }
  ~KernelBenchSession() {
    uninitializeKernel();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(scratch_);
  }
  KernelBenchSession(const KernelBenchSession&) = delete;
  KernelBenchSession& operator=(const KernelBenchSession&) = delete;

  // Runs the registered benchmarks that the command line selects.
  static void runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  }

 private:
  std::filesystem::path scratch_;
  std::FILE* quiet_ = nullptr;
};
