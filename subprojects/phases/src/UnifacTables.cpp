/*
 * Serves the UNIFAC parameter rows compiled in from the include files, either whole as spans or
 * one value at a time by key. Single values come from a binary search over rows that the
 * static_asserts hold in strictly ascending order, by subgroup number or by the pair (m, n). A key
 * without a row yields 0 instead of an error, so a caller can't tell a missing row from a stored
 * 0.
 */
#include "vurex/phases/UnifacTables.h"

#include <algorithm>
#include <iterator>

namespace Phase::Activity {

namespace {

constexpr UnifacSubgroup subgroupRows[] = {
#include "unifac/subgroups.inc"
};

constexpr UnifacMainGroup mainGroupRows[] = {
#include "unifac/main-groups.inc"
};

constexpr UnifacInteraction interactionRows[] = {
#include "unifac/interactions.inc"
};

constexpr bool bySubgroup(const UnifacSubgroup& l, const UnifacSubgroup& r) {
  return l.subgroup < r.subgroup;
}
constexpr bool byPair(const UnifacInteraction& l, const UnifacInteraction& r) {
  return l.m < r.m || (l.m == r.m && l.n < r.n);
}

// The lookups search the rows in the order of the files; a damaged order
// (or a repeated key) would not compile.
static_assert(std::is_sorted(std::begin(subgroupRows), std::end(subgroupRows), bySubgroup));
// Finds the first neighbours that don't strictly ascend; numbers 5, 5 pass is_sorted but stop
// here.
static_assert(std::adjacent_find(std::begin(subgroupRows), std::end(subgroupRows),
                                 [](const UnifacSubgroup& l, const UnifacSubgroup& r) {
                                   return !bySubgroup(l, r);
                                 }) == std::end(subgroupRows));
static_assert(std::adjacent_find(std::begin(interactionRows), std::end(interactionRows),
                                 [](const UnifacInteraction& l, const UnifacInteraction& r) {
                                   return !byPair(l, r);
                                 }) == std::end(interactionRows));

const UnifacSubgroup* findSubgroup(int subgroup) {
  // Only the subgroup number takes part in the comparison; the other fields are fillers.
  const UnifacSubgroup key{subgroup, 0, "", 0.0, 0.0};
  const auto* found =
      std::lower_bound(std::begin(subgroupRows), std::end(subgroupRows), key, bySubgroup);
  // lower_bound may stop at the next larger subgroup or at the end, which must not be
  // dereferenced.
  return found != std::end(subgroupRows) && found->subgroup == subgroup ? found : nullptr;
}

} // namespace

std::span<const UnifacSubgroup> UnifacTables::subgroups() {
  return subgroupRows;
}

std::span<const UnifacMainGroup> UnifacTables::mainGroups() {
  return mainGroupRows;
}

std::span<const UnifacInteraction> UnifacTables::interactions() {
  return interactionRows;
}

double UnifacTables::R(int subgroup) {
  const UnifacSubgroup* row = findSubgroup(subgroup);
  return row != nullptr ? row->R : 0.0;
}

double UnifacTables::Q(int subgroup) {
  const UnifacSubgroup* row = findSubgroup(subgroup);
  return row != nullptr ? row->Q : 0.0;
}

int UnifacTables::mainGroup(int subgroup) {
  const UnifacSubgroup* row = findSubgroup(subgroup);
  return row != nullptr ? row->mainGroup : 0;
}

double UnifacTables::a(int m, int n) {
  const UnifacInteraction key{m, n, 0.0};
  const auto* found =
      std::lower_bound(std::begin(interactionRows), std::end(interactionRows), key, byPair);
  // The order of m and n matters: (m, n) and (n, m) are separate rows.
  return found != std::end(interactionRows) && found->m == m && found->n == n ? found->a : 0.0;
}

} // namespace Phase::Activity
