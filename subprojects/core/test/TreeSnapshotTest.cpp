// A snapshot retaken over another tree (as each fresh stream's calculate
// retakes the thread's snapshot) puts back that tree's numbers, and no
// longer the first tree's, whatever the two trees' shapes. A snapshot puts
// back the start of each model's next calculation beyond its items, as it
// puts back its quantities.

#include "ModelTestSupport.h"

#include "vurex/core/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testmodels;

// Item i of a tree at `first` + i K.
std::vector<double> sequence(double first, std::size_t n) {
  std::vector<double> numbers(n);
  for (std::size_t i = 0; i < n; ++i)
    numbers[i] = first + static_cast<double>(i);
  return numbers;
}

// A root with one quantity and `parts` parts, each holding `items`.
struct Tree {
  std::unique_ptr<TestModel> root;
  std::vector<Quantity*> items;

  Tree(int parts, int perPart) : root(makeRoot("R")) {
    items.push_back(&root->quantity("T", "Temperature", 0.0, "K"));
    for (int j = 0; j < parts; ++j)
      addPart("P" + std::to_string(j), perPart);
  }
  void addPart(const std::string& tag, int perPart) {
    TestModel& part = addModel(*root, tag, 2, "StreamTest");
    for (int k = 0; k < perPart; ++k)
      items.push_back(&part.quantity("q" + std::to_string(k), "Item", 0.0, "K"));
  }
  void set(const std::vector<double>& numbers) {
    for (std::size_t i = 0; i < items.size(); ++i)
      *items[i] = Vurex::Value(numbers[i], "K");
  }
  std::vector<double> numbers() const {
    std::vector<double> values;
    for (const Quantity* q : items)
      values.push_back(q->value());
    return values;
  }
};

struct Shapes {
  int firstParts, firstItems, secondParts, secondItems;
};

const Shapes shapes[] = {
    {2, 2, 2, 2}, // the same shape, other models
    {3, 2, 1, 2}, // fewer models
    {1, 2, 4, 2}, // more models
    {2, 1, 2, 5}, // more numbers per model
    {0, 0, 3, 3}, // a root alone first
};

TEST(TreeSnapshotTest, RetakenOverAnotherTreePutsBackThatTreesNumbersOnly) {
  for (const Shapes& row : shapes) {
    SCOPED_TRACE(testing::Message() << row.firstParts << "x" << row.firstItems << " then "
                                    << row.secondParts << "x" << row.secondItems);
    Tree first(row.firstParts, row.firstItems);
    Tree second(row.secondParts, row.secondItems);
    const std::size_t n1 = first.items.size(), n2 = second.items.size();
    first.set(sequence(1000.0, n1));
    second.set(sequence(2000.0, n2));
    Vurex::Core::TreeSnapshot snapshot(*first.root);
    snapshot.retake(*second.root);
    first.set(sequence(-1.0, n1));
    second.set(sequence(-2.0, n2));
    snapshot.restore();
    EXPECT_EQ(second.numbers(), sequence(2000.0, n2));
    EXPECT_EQ(first.numbers(), sequence(-1.0, n1));
    // Back to the first tree, over the storage the second left.
    first.set(sequence(3000.0, n1));
    snapshot.retake(*first.root);
    first.set(sequence(-3.0, n1));
    second.set(sequence(-4.0, n2));
    snapshot.restore();
    EXPECT_EQ(first.numbers(), sequence(3000.0, n1));
    EXPECT_EQ(second.numbers(), sequence(-4.0, n2));
  }
}

// The same tree grown by a part between two takes: the parts before it
// keep their places, those after it move one on (the parts are in the
// order of their tags).
struct Growth {
  int parts;
  const char* addedTag;
};

const Growth growths[] = {
    {3, "P1a"}, // in the middle
    {3, "A"},   // before every part
    {3, "Z"},   // after every part
    {0, "P0"},  // to a root alone
};

TEST(TreeSnapshotTest, RetakenOverItsTreeGrownByAPartPutsBackEveryNumber) {
  for (const Growth& row : growths) {
    SCOPED_TRACE(testing::Message() << row.parts << " parts, then " << row.addedTag);
    Tree tree(row.parts, 2);
    Vurex::Core::TreeSnapshot snapshot(*tree.root);
    tree.addPart(row.addedTag, 3);
    const std::size_t n = tree.items.size();
    tree.set(sequence(500.0, n));
    snapshot.retake(*tree.root);
    tree.set(sequence(-5.0, n));
    snapshot.restore();
    EXPECT_EQ(tree.numbers(), sequence(500.0, n));
    // Retaken again in place, over the grown tree.
    tree.set(sequence(700.0, n));
    snapshot.retake(*tree.root);
    tree.set(sequence(-7.0, n));
    snapshot.restore();
    EXPECT_EQ(tree.numbers(), sequence(700.0, n));
  }
}

// A model whose next calculation starts from a number that is none of its
// items (as a stream's flash starts from its unknowns).
class StartHolder : public TestModel {
 public:
  using TestModel::TestModel;
  double start = 0.0;
  void takeCalculationStart(std::vector<double>& numbers) override { numbers.push_back(start); }
  void restoreCalculationStart(const double* numbers, std::size_t count) override {
    if (count == 1) start = numbers[0];
  }
};

TEST(TreeSnapshotTest, PutsBackTheStartOfTheNextCalculationBeyondTheItems) {
  enum class Taken { made, retakenInPlace, retakenAfterAnotherTree };
  for (const Taken taken : {Taken::made, Taken::retakenInPlace, Taken::retakenAfterAnotherTree}) {
    SCOPED_TRACE(static_cast<int>(taken));
    const std::unique_ptr<TestModel> root = makeRoot("R");
    auto held = std::make_unique<StartHolder>("S", "", root->newId(), root.get(), 2, "StreamTest");
    StartHolder& part = *held;
    root->addChild(std::move(held));
    part.quantity("T", "Temperature", 300.0, "K");
    part.start = 7.0;
    Tree other(1, 1);
    Vurex::Core::TreeSnapshot snapshot(taken == Taken::retakenAfterAnotherTree ? *other.root
                                                                               : *root);
    if (taken != Taken::made) snapshot.retake(*root);
    part.start = -1.0;
    part.Q("T").set(400.0, "K");
    snapshot.restore();
    EXPECT_EQ(part.start, 7.0);
    EXPECT_EQ(part.Q("T").value(), 300.0);
  }
}

} // namespace
