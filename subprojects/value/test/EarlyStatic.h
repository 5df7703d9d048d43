#pragma once
#include <string>

// What a static initialiser saw before the value library's statics ran.
struct EarlyReading {
  double bar;
  std::string barUnits;
  double gasConstant;
  std::string gasConstantUnits;
  std::string concentrationUnits;
};

extern const EarlyReading earlyReading;
