/*
 * Checks that the two process-wide histories fill independently, and that a row is a leading
 * number followed by the tracked values as they stood when the row was added.
 */
#include "vurex/core/IterationHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Vurex::Value;

TEST(IterationHistory, ProcessWideHistories) {
  EXPECT_EQ(sequentialIterations().name(), "Sequential iterations");
  EXPECT_EQ(simultaneousIterations().name(), "Simultaneous iterations");
  EXPECT_NE(&sequentialIterations(), &simultaneousIterations());

  // The task runner numbers the rows by the count the history had before.
  IterationHistory& history = sequentialIterations();
  // Counts are compared with those at the start, since these histories outlive the test and may
  // already hold rows.
  const std::size_t before = history.rowCount();
  const std::size_t other = simultaneousIterations().rowCount();
  for (int run = 0; run < 3; ++run)
    history.addRow(static_cast<double>(history.rowCount()));
  ASSERT_EQ(history.rowCount(), before + 3);
  for (std::size_t i = before; i < before + 3; ++i)
    EXPECT_EQ(history.row(i), std::vector<double>{static_cast<double>(i)});
  EXPECT_EQ(simultaneousIterations().rowCount(), other);
}

TEST(IterationHistory, RowsRecordTheTrackedValuesAtTheTimeOfTheRow) {
  IterationHistory history("Test");
  Value p(1.5, "bar"), t(300.0, "K");
  history.addRow(0);
  history.track(&p, "P");
  history.track(&t, "T");
  history.addRow(1);
  p = Value(2.0, "bar");
  history.addRow(2);
  ASSERT_EQ(history.rowCount(), 3u);
  EXPECT_EQ(history.row(0), (std::vector<double>{0}));
  // 1.5 bar is recorded as 1.5e5, the value in Pa. Row 0 stays one number long because it was
  // added before any tracking.
  EXPECT_EQ(history.row(1), (std::vector<double>{1, 1.5e5, 300}));
  EXPECT_EQ(history.row(2), (std::vector<double>{2, 2e5, 300}));
}

} // namespace
