#pragma once
// The published GERG-2004 tables as compiled into the program: one row per
// line of the CSV files under data/gerg2004/, in the files' order, turned
// into constants at build time (data/CsvRows.cmake). An empty field of a
// file is 0 here. Gerg2004Data arranges these rows into its tables.

#include <span>

namespace gerg2004_tables {

struct FluidRow {
  int index;
  const char* fluid;
  double rhoc; // mol/dm3
  double Tc;   // K
  double M;    // g/mol
  int KPol;
  int KExp;
};

struct IdealGasRow {
  int index;
  const char* fluid;
  double n01, n02, n03, n04, n05, n06, n07;
  double theta04, theta05, theta06, theta07;
};

// kind "pol": n delta^d tau^t; "exp": n delta^d tau^t exp(-delta^c).
struct PureResidualRow {
  int index;
  const char* fluid;
  int k;
  const char* kind;
  double n, d, t, c;
};

// kind "pol": n delta^d tau^t; "exp": with
// exp(-eta (delta - epsilon)^2 - beta (delta - gamma)).
struct DepartureTermRow {
  const char* function;
  int k;
  const char* kind;
  double n, d, t, eta, epsilon, beta, gamma;
};

struct DeparturePairRow {
  int pair;
  int i;
  int j;
  const char* fluidI;
  const char* fluidJ;
  double F;
  const char* function;
  int KPol;
  int KExp;
};

// kind: "fitted", "fitted-gamma", "combining-rule" or "unity".
struct ReducingRow {
  int pair;
  int i;
  int j;
  const char* fluidI;
  const char* fluidJ;
  double betaV, gammaV, betaT, gammaT;
  const char* kind;
};

extern const std::span<const FluidRow> fluids;
extern const std::span<const IdealGasRow> idealGas;
extern const std::span<const PureResidualRow> pureResidual;
extern const std::span<const DepartureTermRow> departureTerms;
extern const std::span<const DeparturePairRow> departurePairs;
extern const std::span<const ReducingRow> reducing;

} // namespace gerg2004_tables
