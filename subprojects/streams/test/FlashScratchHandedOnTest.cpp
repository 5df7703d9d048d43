// A stream's flash storage outlives it: the thread's next stream takes it,
// and the next cubic models take the lists of its cubic models. What that
// storage held for the stream it served (feed, trials, K-values, split, the
// models' constants, sums and states) must not reach the next one. The
// invariant: a stream that takes storage another stream used (other
// components, another model, another state, or the same) answers to the bit
// as one that takes storage nobody used.

#include "FlashGrid.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/MassMolarProperties.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace scratchhandedon {

enum class List { naturalGas, condensate };

// One stream's flash: the list its feed is drawn from, the model, the state
// and the mode (PH from 20 K above T, at the PT answer's enthalpy there).
struct Flash {
  List list;
  GridModel model;
  double T, P;
  const char* mode = "PT";
};

struct Row {
  const char* name;
  Flash before; // the stream whose storage is handed on
  Flash fresh;
};

void fill(List list) {
  if (list == List::condensate) {
    fillLightAlkaneComponents();
    return;
  }
  components.clear();
  fillKernelComponents();
  setPcsaftParameters();
}

const std::vector<double>& feedOf(List list) {
  return list == List::condensate ? condensate : naturalGas();
}

// T, H, S, every phase's fraction and composition, bit for bit; the errors.
struct Answer {
  std::vector<std::uint64_t> bits;
  std::size_t errors = 0;
  bool operator==(const Answer&) const = default;
};

Answer answerOf(Stream& stream) {
  Answer answer;
  const auto keep = [&](double v) { answer.bits.push_back(std::bit_cast<std::uint64_t>(v)); };
  keep(stream.temperature.value());
  keep(stream.totalProperties()->H.value());
  keep(stream.totalProperties()->S.value());
  for (Phase::Mass* phase : stream.phases()) {
    keep(stream.phaseFraction(phase).value());
    for (int i = 0; i < NCOMPONENTS; ++i)
      keep(phase->fracs()[i].value());
  }
  answer.errors = stream.errors().size();
  return answer;
}

// The enthalpy of the PT answer at f's state, the set-point of its PH flash.
double enthalpyAt(const Flash& f) {
  auto stream = makeGridStream(f.model);
  feed(*stream, feedOf(f.list), f.P, f.T);
  stream->calculate(1);
  return stream->totalProperties()->H.value();
}

// The flash of one stream (a PH flash at the set-point H).
std::unique_ptr<Stream> flashed(const Flash& f, double H = 0.0) {
  const bool ph = std::string(f.mode) == "PH";
  auto stream = makeGridStream(f.model);
  feed(*stream, feedOf(f.list), f.P, ph ? f.T + 20.0 : f.T, f.mode);
  if (ph) stream->totalProperties()->H = Vurex::Value(H, "J/kmol");
  stream->calculate(1);
  return stream;
}

// The answer on storage no stream used: streams that have flashed hold every
// spare storage of the thread meanwhile (it keeps a few).
Answer onUnusedStorage(const Flash& f, double H) {
  std::vector<std::unique_ptr<Stream>> holders;
  for (int k = 0; k < 8; ++k)
    holders.push_back(flashed({f.list, GridModel::pengRobinson, f.T, f.P}));
  return answerOf(*flashed(f, H));
}

class FlashScratchHandedOnTest : public ComponentsTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    registerStreamTwoTypes();
  }
  void TearDown() override {
    clearPcsaftParameters();
    ComponentsTest::TearDown();
  }
};

TEST_P(FlashScratchHandedOnTest, UsedStorageGivesTheFreshAnswer) {
  const Row& row = GetParam();
  const bool sameList = row.before.list == row.fresh.list;
  fill(row.fresh.list);
  const double H = enthalpyAt(row.fresh);
  const Answer unused = onUnusedStorage(row.fresh, H);
  ASSERT_EQ(unused.errors, 0u);
  if (!sameList) fill(row.before.list);
  // The last stream to end leaves its storage on top for the next.
  flashed(row.before).reset();
  if (!sameList) fill(row.fresh.list);
  const Answer handedOn = answerOf(*flashed(row.fresh, H));
  EXPECT_TRUE(handedOn == unused) << row.name;
}

// States on both sides of the natural gas's envelope (two phases at 180 K,
// 3 MPa; a gas at 300 K) and by the condensate's critical point. Every
// test starts from Wilson's K-values, whose components' constants the thread
// keeps for the list they were read from: a stream of another list at the
// same state must read its own.
const Row rows[] = {
    {"other components",
     {List::condensate, GridModel::pengRobinson, 250.0, 10.0e6},
     {List::naturalGas, GridModel::pengRobinson, 180.0, 3.0e6}},
    {"other model",
     {List::naturalGas, GridModel::pcsaft, 180.0, 3.0e6},
     {List::naturalGas, GridModel::pengRobinson, 180.0, 3.0e6}},
    {"other state",
     {List::naturalGas, GridModel::pengRobinson, 160.0, 1.0e6},
     {List::naturalGas, GridModel::pengRobinson, 200.0, 5.0e6}},
    {"same list, model and state",
     {List::naturalGas, GridModel::redlichKwongSoave, 180.0, 3.0e6},
     {List::naturalGas, GridModel::redlichKwongSoave, 180.0, 3.0e6}},
    {"two phases before a gas",
     {List::naturalGas, GridModel::gerg2004, 170.0, 2.0e6},
     {List::naturalGas, GridModel::redlichKwongSoave, 300.0, 5.0e6}},
    {"other components before PH",
     {List::condensate, GridModel::redlichKwongSoave, 245.0, 9.0e6},
     {List::naturalGas, GridModel::pengRobinson, 180.0, 3.0e6, "PH"}},
    {"a gas before the same gas",
     {List::naturalGas, GridModel::pengRobinson, 300.0, 5.0e6},
     {List::naturalGas, GridModel::pengRobinson, 300.0, 5.0e6}},
    {"other components at the same state before a gas",
     {List::condensate, GridModel::pengRobinson, 300.0, 5.0e6},
     {List::naturalGas, GridModel::pengRobinson, 300.0, 5.0e6}},
    {"another model's gas before a gas",
     {List::naturalGas, GridModel::pcsaft, 300.0, 5.0e6},
     {List::naturalGas, GridModel::redlichKwongSoave, 300.0, 5.0e6}},
};

INSTANTIATE_TEST_SUITE_P(Rows, FlashScratchHandedOnTest, ::testing::ValuesIn(rows));

} // namespace scratchhandedon
} // namespace flashtest
