#pragma once
// Elapsed times, compact local time stamps and the saturation temperature of
// water.

#include <string>

// Times a piece of work with a monotonic clock (millisecond resolution), so an
// interval is never negative, whatever happens to the calendar in between.
class Stopwatch {
 public:
  // Starts timing now.
  Stopwatch();

  // Seconds on the stopwatch's monotonic scale (an arbitrary origin).
  double now() const;
  // Seconds since construction or the last restart.
  double elapsed() const;
  // Starts again from now; returns the new start time (seconds, same scale as now()).
  double restart();

  // The current local date and time as "YYYYMMDD-HHMM", for example
  // "20240305-0907". Leaves the start time alone.
  std::string timestamp() const;

 private:
  double start_; // s
};

// Saturation temperature of water [K] at pressure [Pa]: a fit in reciprocal
// temperature over ln P, capped at the critical temperature 647.096 K above
// 2.2055e7 Pa.
double waterSaturationTemperature(double pressure);
