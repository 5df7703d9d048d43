#pragma once
// Times a code against a reference code on this thread's CPU clock, the two
// in alternating blocks, so that a load that comes and goes on a shared
// machine falls on both alike and the ratio of their costs stays put.
//
// The measured code is the body of a benchmark loop; tick() is called once
// per iteration and, every `block` iterations, runs the reference `block`
// times with the benchmark's timing paused. ratio() is the measured code's
// CPU time per call over the reference's.
//
//   InterleavedCpuTimer timer(256);
//   for (auto _ : state) {
//     measured();
//     timer.tick(state, [&] { reference(); });
//   }
//   state.counters["vsTextbook"] = timer.ratio();

#include <benchmark/benchmark.h>

#include <ctime>

namespace benchsupport {

// Seconds of CPU this thread has run: what another process on the machine
// does not change.
inline double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

class InterleavedCpuTimer {
 public:
  explicit InterleavedCpuTimer(long block) : block_(block), blockStart_(threadCpuSeconds()) {}

  template <class Reference>
  void tick(benchmark::State& state, Reference&& reference) {
    if (++sinceBlock_ < block_) return;
    const double referenceStart = threadCpuSeconds();
    measuredSeconds_ += referenceStart - blockStart_;
    measuredCalls_ += sinceBlock_;
    state.PauseTiming();
    const double start = threadCpuSeconds();
    for (long k = 0; k < block_; ++k)
      reference(k);
    referenceSeconds_ += threadCpuSeconds() - start;
    referenceCalls_ += block_;
    state.ResumeTiming();
    sinceBlock_ = 0;
    blockStart_ = threadCpuSeconds();
  }

  // The reference's CPU time per call [s]; 0 before the first whole block.
  double referenceSecondsPerCall() const {
    return referenceCalls_ == 0 ? 0.0 : referenceSeconds_ / static_cast<double>(referenceCalls_);
  }

  // Measured CPU time per call over the reference's; 0 before the first
  // whole block.
  double ratio() const {
    if (measuredCalls_ == 0 || referenceCalls_ == 0 || referenceSeconds_ <= 0.0) return 0.0;
    return (measuredSeconds_ / static_cast<double>(measuredCalls_)) /
           (referenceSeconds_ / static_cast<double>(referenceCalls_));
  }

 private:
  long block_;
  long sinceBlock_ = 0;
  double blockStart_;
  double measuredSeconds_ = 0.0, referenceSeconds_ = 0.0;
  long measuredCalls_ = 0, referenceCalls_ = 0;
};

} // namespace benchsupport
