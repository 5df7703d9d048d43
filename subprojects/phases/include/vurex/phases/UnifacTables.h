#pragma once
// The UNIFAC (VLE) group-contribution tables, in the edition with 54 main
// groups and 113 subgroups, compiled into the program from data/unifac:
//
//   subgroup k:   its main group, the relative van der Waals volume R_k and
//                 surface Q_k (dimensionless);
//   pair (m, n):  the interaction parameter a_mn [K] of main group m with
//                 main group n (row m, column n of the published matrix),
//                 used as Psi = exp(-a_mn / T). a_mn and a_nm are separate
//                 values; the 635 pairs with a published value appear in
//                 both directions, none with m = n.
//
// Lookups of what the tables lack give 0: R = Q = 0 and main group 0 for an
// unknown subgroup, a = 0 (no interaction) for a pair without a value, for
// m = n and for main group 0. The tables are constants shared by all models.
//
// Source: the public UNIFAC (VLE) parameter table of the UNIFAC Consortium:
// the revision and extension of H. K. Hansen, P. Rasmussen, Aa. Fredenslund,
// M. Schiller and J. Gmehling, Ind. Eng. Chem. Res. 30, 2352 (1991), with its
// later published revisions and extensions.

#include <span>

namespace Phase::Activity {

struct UnifacSubgroup {
  int subgroup;
  int mainGroup;
  const char* name;
  double R;
  double Q;
};

struct UnifacMainGroup {
  int mainGroup;
  const char* name;
};

struct UnifacInteraction {
  int m;
  int n;
  double a; // K
};

class UnifacTables {
 public:
  // --- the tables, ascending by subgroup, main group and (m, n) -------------------
  static std::span<const UnifacSubgroup> subgroups();
  static std::span<const UnifacMainGroup> mainGroups();
  static std::span<const UnifacInteraction> interactions();

  // --- lookups (0 for what the tables lack) ---------------------------------------
  static double R(int subgroup);
  static double Q(int subgroup);
  static int mainGroup(int subgroup);
  static double a(int m, int n); // K
};

} // namespace Phase::Activity
