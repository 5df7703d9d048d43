// Flashes of gases of the kernel's five components with little or much water
// at 280-400 K and 1-50 bar, on the vapour-liquid streams of each model. A
// model whose parameters are missing for a component in use refuses the flash
// with an error naming that component; no flash ends in NaN.

#include "FlashGrid.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/PcsaftParameters.h"
#include "vurex/utility/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;

class WetGasFlashTest : public StreamTwoTest {
 protected:
  void TearDown() override {
    Phase::PcsaftParameters::resize(0);
    StreamTwoTest::TearDown();
  }
};

// CO2, CH4, H2O, N2, O2.
const std::vector<double> dryGas{0.1, 0.7, 0.0, 0.15, 0.05};
const std::vector<double> dilutelyWetGas{0.1, 0.69, 0.01, 0.15, 0.05};

std::unique_ptr<Stream> flashed(GridModel model, const std::vector<double>& z, double T, double P) {
  auto stream = makeGridStream(model);
  feed(*stream, z, P, T);
  stream->go(1, 0);
  return stream;
}

// The kernel leaves PC-SAFT's parameter tables empty: a flash must say which
// component has none instead of failing on a NaN density.
TEST_F(WetGasFlashTest, PcsaftWithoutParametersRefusesNamingTheComponent) {
  struct Row {
    const std::vector<double>* z;
    double T, P;
  };
  const Row rows[] = {
      {&wetGas(), 330.0, 3e5}, {&dryGas, 330.0, 3e5}, {&dilutelyWetGas, 280.0, 5e6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    // The unit that flashes the stream records the error (its run catches it).
    try {
      flashed(GridModel::pcsaft, *row.z, row.T, row.P);
      ADD_FAILURE() << "the flash was not refused";
    } catch (const ErrorRunTime& e) {
      EXPECT_THAT(e.message(), HasSubstr("component CO2 has no PC-SAFT parameters"));
    }
  }
}

} // namespace
} // namespace flashtest
