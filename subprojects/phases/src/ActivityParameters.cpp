/*
 * Holds the process-wide parameter tables of the NRTL and UNIFAC activity models. Each is a
 * function-local static behind an accessor that returns a reference, so the same calls fill and
 * read it, and it exists from its first use on, even during static initialisation of other units.
 * The NRTL tables start empty and have to be sized before an entry is touched.
 */
#include "vurex/phases/ActivityParameters.h"

#include "vurex/components/ListComponents.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace {

// Entry (i, j) of a row-major table over the current component count.
double& entry(std::vector<double>& table, int i, int j) {
  // With 3 components, (1, 2) is entry 1 * 3 + 2 = 5. The index is not checked here, and a table
  // filled under another component count would be read at the wrong pairs.
  return table[static_cast<std::size_t>(i * NCOMPONENTS + j)];
}

// The order of a square table of `entries` values, rounded.
int orderOf(const std::vector<double>& table) {
  // 8 entries give sqrt(8) + 0.5 = 3.33, hence 3: a table without its last entry still counts as
  // order 3. An empty one gives 0.
  return static_cast<int>(std::sqrt(static_cast<double>(table.size())) + 0.5);
}

} // namespace

// ---- NRTL, original form -------------------------------------------------------------------

std::vector<double>& ParametersNrtl1::alfaTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl1::bTable() {
  static std::vector<double> table;
  return table;
}
double& ParametersNrtl1::alfa(int i, int j) {
  return entry(alfaTable(), i, j);
}
double& ParametersNrtl1::b(int i, int j) {
  return entry(bTable(), i, j);
}
int ParametersNrtl1::size() {
  return orderOf(alfaTable());
}

// ---- NRTL, temperature-dependent form --------------------------------------------------------

std::vector<double>& ParametersNrtl2::aTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl2::bTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl2::cTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl2::dTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl2::eTable() {
  static std::vector<double> table;
  return table;
}
std::vector<double>& ParametersNrtl2::fTable() {
  static std::vector<double> table;
  return table;
}
double& ParametersNrtl2::a(int i, int j) {
  return entry(aTable(), i, j);
}
double& ParametersNrtl2::b(int i, int j) {
  return entry(bTable(), i, j);
}
double& ParametersNrtl2::c(int i, int j) {
  return entry(cTable(), i, j);
}
double& ParametersNrtl2::d(int i, int j) {
  return entry(dTable(), i, j);
}
double& ParametersNrtl2::e(int i, int j) {
  return entry(eTable(), i, j);
}
double& ParametersNrtl2::f(int i, int j) {
  return entry(fTable(), i, j);
}
int ParametersNrtl2::size() {
  // Measures a alone; b to f may have another length.
  return orderOf(aTable());
}

// ---- UNIFAC component subgroups ---------------------------------------------------------------

std::map<int, UnifacSubgroups>& unifacComponentSubgroupsMap() {
  static std::map<int, UnifacSubgroups> map;
  return map;
}

UnifacSubgroups& unifacSubgroupsOf(int k) {
  auto& map = unifacComponentSubgroupsMap();
  // find() and not operator[], which would insert an empty component for an unknown index and so
  // raise unifacComponentCount().
  const auto found = map.find(k);
  // A fixed text, whatever the standard library would write for map::at.
  if (found == map.end()) throw std::out_of_range("invalid map<K, T> key");
  return found->second;
}

int unifacComponentCount() {
  return static_cast<int>(unifacComponentSubgroupsMap().size());
}
