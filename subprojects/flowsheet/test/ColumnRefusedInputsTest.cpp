// A column that has refused its inputs: what the library may still ask of it
// (its residuals, its results) answers with errors and the numbers it had,
// never with a signal or a number left from a calculation that did not run.

#include "ColumnTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace columnrefusedinputstest {

namespace {

using namespace columntest;

class ColumnRefusedInputsTest : public TwoComponentTest {
 protected:
  InTemporaryDirectory directory;
};

const std::vector<double> equimolar{0.5, 0.5};
constexpr double atmosphere = 101325.0;

TEST_F(ColumnRefusedInputsTest, ResidualsOfARefusedColumnAreAnErrorNotASignal) {
  struct Row {
    const char* tag;
    double value;
    std::string error;
  };
  const Row rows[] = {
      {"RR", 0.0, "RR = 0: Molar reflux ratio must be above 0"},
      {"RR", -1.0, "RR = -1: Molar reflux ratio must be above 0"},
      {"BR", std::nan(""), "BR = nan: Solids-free molar boilup ratio must be a finite number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.value));
    ColumnHost h(columnSettings(10, 4));
    feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
    h.host->setup();
    h.column->Q(row.tag) = Value(row.value, h.column->Q(row.tag).units());
    h.column->calculate(0);
    EXPECT_EQ(h.column->errors(), std::vector<std::string>{row.error});
    // As a solver of an enclosing flowsheet would ask.
    h.column->calculateResidualsLocal();
    EXPECT_EQ(h.column->errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(h.column->residualsWritten(), 0);
    EXPECT_EQ(h.column->calculations(), 0);
  }
}

// In a flowsheet, a column that refuses its inputs stops the whole
// calculation before any solve: the error is the column's, and its products
// keep the numbers they had.
TEST_F(ColumnRefusedInputsTest, AFlowsheetWithARefusedColumnCalculatesNothing) {
  ColumnHost h(columnSettings(10, 4));
  feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
  h.host->setup();
  const double distillate = ndotOf(h.stream("D"));
  const double bottoms = ndotOf(h.stream("B"));
  h.column->RR = Value(-1.0);
  EXPECT_NO_THROW(h.host->calculate(0));
  EXPECT_EQ(h.column->errors(),
            std::vector<std::string>{"RR = -1: Molar reflux ratio must be above 0"});
  EXPECT_EQ(ndotOf(h.stream("D")), distillate);
  EXPECT_EQ(ndotOf(h.stream("B")), bottoms);
  EXPECT_EQ(h.column->calculations(), 0);
}

} // namespace
} // namespace columnrefusedinputstest
