// The end of a calculation: the derivatives left in a tree's quantities go
// back, the values stay.

#include "vurex/core/ReleaseDerivatives.h"

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "vurex/value/Active.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace releasederivativestest {

using namespace testmodels;

namespace {

TEST(ReleaseDerivatives, EveryQuantityOfTheTreeDropsItsListAndKeepsItsValue) {
  auto root = makeRoot("M");
  TestModel& unit = addModel(*root, "U", 3, "UnitTest");
  TestModel& stage = addModel(unit, "S", 3, "StageTest");
  Quantity& a = root->quantity("a", "", 1.0, "");
  Quantity& b = unit.quantity("b", "", 2.0, "");
  Quantity& c = stage.quantity("c", "", 3.0, "");
  {
    // A sparse solve (more directions than the dense slots) leaves a list in
    // every quantity that an expression of its unknowns assigned.
    ActiveStateScope sparse(GenericActive<double>::denseSize + 3);
    GenericActive<double> x(0.5);
    x.seed(6);
    a.scalar() = x * 2.0;
    b.scalar() = x + 4.0;
    c.scalar() = x * x;
    x.unseed(6);
  }
  for (const Quantity* q : {&a, &b, &c})
    ASSERT_TRUE(q->scalar().sparseDerivatives().holdsBlock()) << q->tag();

  releaseDerivatives(*root);

  struct Row {
    const Quantity* quantity;
    double value;
  };
  for (const Row& row : {Row{&a, 1.0}, Row{&b, 4.5}, Row{&c, 0.25}}) {
    EXPECT_FALSE(row.quantity->scalar().sparseDerivatives().holdsBlock()) << row.quantity->tag();
    EXPECT_EQ(row.quantity->value(), row.value) << row.quantity->tag();
  }
}

} // namespace

} // namespace releasederivativestest
