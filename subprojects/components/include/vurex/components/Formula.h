#pragma once
// Chemical formulas of the built-in components and their molecular weights.
//
// Only plain empirical formulas are read: element symbols (an upper-case
// letter, optionally one lower-case letter), each followed by an optional
// unsigned count. Reading stops silently at the first character that cannot
// start a symbol, so "CH3-OH" yields C 1, H 3 and "(CH3)2" nothing at all.

#include <map>
#include <string>

// Element symbol -> number of atoms; a symbol written twice holds the sum.
using ElementCounts = std::map<std::string, double>;

// Element symbol -> atomic weight in kg/kmol. Filled by the first
// parseFormula call that finds it empty, never changed afterwards.
extern std::map<std::string, double> atomicWeights;

// Element counts of `formula`. An empty formula prints
// "========== wmpty formula" on standard output and gives no elements.
ElementCounts parseFormula(const std::string& formula);

// Sum of atomic weight times count, in kg/kmol; symbols without a tabled
// weight add nothing.
double molecularWeight(const ElementCounts& counts);
