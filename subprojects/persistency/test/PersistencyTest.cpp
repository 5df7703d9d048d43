/*
 * Checks the parts of Persistency that need no model tree: the clean-up of doubles before storage,
 * the order in which purgeAll works through the tables, and the reads of one option by id and tag.
 * RecordingStore stands in for a database, so the tests compare its call log or seed its maps
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingStore.h"
#include "vurex/persistency/Persistency.h"

namespace {

TEST(SanitizeDouble, ReplacesWhatADatabaseCannotKeep) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in, out;
  };
  // Infinities become about half the largest finite double with the sign kept, and NaN becomes
  // zero.
  const Case cases[] = {
      {inf, 8.988465674311579e307},
      {-inf, -8.988465674311579e307},
      {std::nan(""), 0.0},
      // unchanged: every finite number, subnormals included
      {1e-310, 1e-310},
      {-1e-310, -1e-310},
      {5e-324, 5e-324},
      {1e-308, 1e-308},
      {0.0, 0.0},
      {1.2e-308, 1.2e-308},
      {1.1125369292536007e-308, 1.1125369292536007e-308},
      {2.2250738585072014e-308, 2.2250738585072014e-308},
      {1.7976931348623157e308, 1.7976931348623157e308},
      {-1.5, -1.5},
  };
  for (const Case& c : cases) {
    double x = c.in;
    sanitizeDouble(x);
    // The comparison is exact, so a subnormal such as 5e-324 flushed to zero would fail.
    EXPECT_EQ(x, c.out) << c.in;
  }
}

TEST(Persistency, PurgeAllEmptiesEveryTableInOneTransaction) {
  RecordingStore store;
  store.push_transaction(); // an outer transaction stays open
  // Drops the outer push from the log, which then holds purgeAll's own calls alone.
  store.calls.clear();
  // The result is the depth still open: 1 goes to 2 and back to 1. Once the outer transaction is
  // closed, the same call gives 0.
  EXPECT_EQ(store.purgeAll(), 1);
  EXPECT_EQ(store.calls, (std::vector<std::string>{
                             "push_transaction", "lockIds", "purge D -1", "purge I -1",
                             "purge IVV -1", "purge IV -1", "purge Q -1", "purge QMV -1",
                             "purge QM -1", "purge QVV -1", "purge QV -1", "purge S -1",
                             "purge SVV -1", "purge SV -1", "purge N -1", "pop_transaction"}));
  store.pop_transaction();
  EXPECT_EQ(store.purgeAll(), 0);
}

TEST(Persistency, SingleOptionReads) {
  RecordingStore store;
  store.integers[{3, "n"}] = 7;
  store.strings[{3, "s"}] = "text";
  EXPECT_EQ(store.readInteger(3, "n"), 7);
  EXPECT_EQ(store.readInteger(3, "missing"), -1);
  // Tag "n" exists under id 3 only, so both id and tag must match.
  EXPECT_EQ(store.readInteger(4, "n"), -1);
  EXPECT_EQ(store.readString(3, "s"), "text");
  EXPECT_EQ(store.readString(3, "missing"), "");
}

} // namespace
