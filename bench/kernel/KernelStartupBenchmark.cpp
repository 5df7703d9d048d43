// The kernel program's start-up cost: one run of `rivelt types` in a child
// process, from the start of the process to its exit, with the flowsheet,
// unit, stream, phase and reaction types registered before the entry and
// the whole listing written (to /dev/null). Run with repetitions to read
// the median, e.g. --benchmark_repetitions=21 --benchmark_report_aggregates_only=true.
//
// Counters: "childCpuMs", the processor time (user and system) of one run,
// which a loaded machine does not inflate as it does the real time; and
// "peakKiB", the largest resident set of the runs so far.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace {

// Runs the program once with its output discarded; its exit status.
int runTypesListing() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = RIVELT_PROGRAM;
  char command[] = "types";
  char* argv[] = {program, command, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The children's processor time already accounted for.
double childCpu_ = 0.0;

void KernelTypesListing(benchmark::State& state) {
  for (auto _ : state) {
    if (runTypesListing() != 0) {
      state.SkipWithError("rivelt types failed");
      break;
    }
  }
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; };
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime) - childCpu_;
  childCpu_ += cpu;
  state.counters["childCpuMs"] =
      1e3 * cpu / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["peakKiB"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(KernelTypesListing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
