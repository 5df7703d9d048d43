#pragma once
// The process-wide parameter sets of the activity models. Nothing in the
// system fills them: they start empty and stay so unless a caller (a test,
// an embedding program) writes them before the phases are created.
//
// NRTL tables hold a square matrix row by row: the ordered component pair
// (i, j) is entry i n + j, n being the current NCOMPONENTS; (i, j) and
// (j, i) are independent; the diagonal is stored but never read. Every table
// of a set must hold n^2 entries. The accessors make no bounds check.
//
// The UNIFAC map gives, per component index, the UNIFAC subgroup numbers the
// component is built from with their numbers of occurrences.

#include <map>
#include <vector>

// NRTL in its original form: alpha_ij (dimensionless), b_ij [K].
class ParametersNrtl1 {
 public:
  static double& alfa(int i, int j);
  static double& b(int i, int j);
  // sqrt(entries of alfa) rounded to the nearest whole number.
  static int size();

  // The tables themselves.
  static std::vector<double>& alfaTable();
  static std::vector<double>& bTable();
};

// NRTL with temperature-dependent parameters: a_ij, c_ij, e_ij
// (dimensionless), b_ij [K], d_ij and f_ij [1/K].
class ParametersNrtl2 {
 public:
  static double& a(int i, int j);
  static double& b(int i, int j);
  static double& c(int i, int j);
  static double& d(int i, int j);
  static double& e(int i, int j);
  static double& f(int i, int j);
  // sqrt(entries of a) rounded to the nearest whole number.
  static int size();

  static std::vector<double>& aTable();
  static std::vector<double>& bTable();
  static std::vector<double>& cTable();
  static std::vector<double>& dTable();
  static std::vector<double>& eTable();
  static std::vector<double>& fTable();
};

// Subgroup number -> occurrences in one component.
using UnifacSubgroups = std::map<int, int>;

// The subgroups of component k; std::out_of_range "invalid map<K, T> key"
// when the component has no entry.
UnifacSubgroups& unifacSubgroupsOf(int k);
// Component index -> its subgroups.
std::map<int, UnifacSubgroups>& unifacComponentSubgroupsMap();
// The number of components with an entry.
int unifacComponentCount();
