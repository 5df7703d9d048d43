// A two-phase stream restored from a store or cloned, then recalculated in
// PT on another feed at the same temperature and pressure, as a flowsheet
// recalculating a stored case does: the flash must solve the new split, not
// accept the stored vapour fraction with every K-value 1.

#include "StreamTwoTestFixture.h"

#include "../../persistency/test/RecordingStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace flashtest {
namespace {

TEST_F(StreamTwoTest, RecalculatedCopyOnAnotherFeedSolvesItsOwnSplit) {
  const std::vector<double> drier{0.1, 0.5, 0.3, 0.08, 0.02};
  const auto reference = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*reference, drier, 5e5, 300.0);
  reference->calculate(1);
  ASSERT_TRUE(reference->errors().empty());

  const auto source = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*source, wetGas(), 5e5, 300.0);
  source->calculate(1);
  ASSERT_TRUE(source->errors().empty());
  const double alfa = reference->phase0().fraction.value();
  ASSERT_GT(std::fabs(source->phase0().fraction.value() - alfa), 0.05);

  RecordingStore store;
  store.firstFreeId = 10;
  const int id = source->insert(store);
  const std::unique_ptr<Node> cloned = source->clone();
  auto restored =
      std::make_unique<OpenStreamTwo<FlashVlT>>(twoPhaseDefaults(idealVapourLiquid), &store, id);
  restored->readQuantities(store);
  struct Row {
    const char* name;
    StreamTwo<FlashVlT>* copy;
  };
  const Row rows[] = {{"clone", dynamic_cast<StreamTwo<FlashVlT>*>(cloned.get())},
                      {"restored", restored.get()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.copy, nullptr);
    StreamTwo<FlashVlT>& copy = *row.copy;
    copy.initializeNonPersistents();
    for (std::size_t i = 0; i < drier.size(); ++i)
      copy.totalPhase()->fracs()[i] = Value(drier[i]);
    copy.calculate(1);
    EXPECT_TRUE(copy.errors().empty());
    EXPECT_NEAR(copy.phase0().fraction.value(), alfa, 1e-7);
    for (std::size_t i = 0; i < drier.size(); ++i) {
      EXPECT_NEAR(copy.phase0().x[i].value(), reference->phase0().x[i].value(), 1e-7) << i;
      EXPECT_NEAR(copy.phase1().x[i].value(), reference->phase1().x[i].value(), 1e-7) << i;
    }
  }
}

} // namespace
} // namespace flashtest
