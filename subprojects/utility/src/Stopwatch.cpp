/*
 * Measures elapsed time in seconds, formats the local time as text and computes the saturation
 * temperature of water. Stopwatch reads the steady clock, so setting the system time does not
 * disturb an interval; only timestamp uses the calendar clock.
 */
#include "vurex/utility/Stopwatch.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

Stopwatch::Stopwatch() : start_(now()) {}

double Stopwatch::now() const {
  // Whole milliseconds, the resolution callers rely on.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<double>(ms.count()) / 1000.0;
}

double Stopwatch::elapsed() const {
  return now() - start_;
}

double Stopwatch::restart() {
  start_ = now();
  // Returns the new start reading, not the time that had elapsed.
  return start_;
}

std::string Stopwatch::timestamp() const {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  std::snprintf(text, sizeof text, "%d%02d%02d-%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

double waterSaturationTemperature(double pressure) {
  if (pressure > 2.2055e7) return 647.096; // critical temperature
  constexpr double a0 = 0.00471683;
  constexpr double a1 = -0.000148349;
  constexpr double a2 = -2.76373e-06;
  constexpr double a3 = 2.55258e-08;
  // The reciprocal temperature is a cubic in ln(pressure), evaluated by Horner's scheme. A
  // pressure of 101325 gives L = 11.526 and about 373.3. The pressure must be positive for the
  // logarithm.
  const double L = std::log(pressure);
  return 1.0 / (((a3 * L + a2) * L + a1) * L + a0);
}
