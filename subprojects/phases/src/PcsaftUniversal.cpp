#include "vurex/phases/PcsaftUniversal.h"

#include <cstddef>
#include <iterator>

namespace Phase {

namespace {

// One line of the published table: a_{q,l} and b_{q,l}.
struct Row {
  int q;
  int l;
  double a;
  double b;
};

constexpr Row rows[] = {
#include "pcsaft/pcsaft-universal.inc"
};

// Every (q, l) exactly once, in the file's order.
constexpr bool complete() {
  std::size_t k = 0;
  for (int q = 0; q < PcsaftUniversal::nq; ++q)
    for (int l = 0; l < PcsaftUniversal::nl; ++l, ++k)
      if (rows[k].q != q || rows[k].l != l) return false;
  return true;
}
static_assert(std::size(rows) == PcsaftUniversal::nq * PcsaftUniversal::nl && complete(),
              "the PC-SAFT constants must hold q = 0..2, l = 0..6 in order");

constexpr PcsaftUniversal::Table column(double Row::*field) {
  PcsaftUniversal::Table table{};
  for (const Row& row : rows)
    table[static_cast<std::size_t>(row.q)][static_cast<std::size_t>(row.l)] = row.*field;
  return table;
}

} // namespace

constinit const PcsaftUniversal::Table PcsaftUniversal::a = column(&Row::a);
constinit const PcsaftUniversal::Table PcsaftUniversal::b = column(&Row::b);

} // namespace Phase
