// The electrical consumption of a motor-driven unit: the line current from
// power, voltage and power factor.

#include "ReactionTestSupport.h"

#include "vurex/units/ElectricalConsumption.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace reactiontest;

// The smallest unit that can carry the mix-in.
class Motor : public ElectricalConsumption {
 public:
  // The constructor names Model directly because it is a virtual base, which the most derived
  // class has to initialize itself. The three null pointers leave the motor without a store,
  // parent or root.
  Motor() : Model(Defaults("M1", "motor"), 0, nullptr, nullptr, nullptr) {}
  int category() const override { return 3; }
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
};

TEST(ElectricalConsumptionTest, QuantitiesAreTheUnitsOwn) {
  // No calculation runs here, so the rows describe the state right after construction, with the
  // current still at 0.
  const Motor motor;
  struct Row {
    const char* tag;
    const char* description;
    double value;
    const char* unit;
    bool input;
  };
  const Row rows[] = {{"cosphi", "cosine of phi", 0.9, "", true},
                      {"We", "Electrical power", 1.0, "W", true},
                      {"V", "Voltage", 380.0, "V", true},
                      {"i", "Current", 0.0, "A", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const Quantity& q = *motor.quantities().at(row.tag);
    EXPECT_EQ(q.description(), row.description);
    EXPECT_EQ(q.value(), row.value);
    // The expected unit also goes through Value, so both sides are compared in the same spelling,
    // including the empty unit of cosphi.
    EXPECT_EQ(q.unitString(), Value(1.0, row.unit).unitString());
    EXPECT_EQ(q.input(), row.input);
    EXPECT_EQ(q.output(), !row.input);
  }
}

struct CurrentCase {
  const char* name;
  double We; // W
  double V;  // V
  double cosphi;
  double i; // A
  // The complete list expected after the calculation; an empty one demands that no error was
  // raised.
  std::vector<std::string> errors;
};

TEST(ElectricalConsumptionTest, CurrentFollowsThreePhasePower) {
  // clang-format off
  const CurrentCase cases[] = {
      {.name = "Defaults",        .We = 1,      .V = 380, .cosphi = 0.9,  .i = 0.0016881586818410109, .errors = {}},
      {.name = "Compressor",      .We = 15000,  .V = 400, .cosphi = 0.85, .i = 25.471335405424668,    .errors = {}},
      {.name = "Generating",      .We = -15000, .V = 400, .cosphi = 0.85, .i = -25.471335405424668,   .errors = {}},
      {.name = "NoVoltage",       .We = 15000,  .V = 0,   .cosphi = 0.85, .i = 0,
       .errors = {"zero voltage or power factor, current undefined"}},
      {.name = "NoPowerFactor",   .We = 15000,  .V = 400, .cosphi = 0,    .i = 0,
       .errors = {"zero voltage or power factor, current undefined"}},
  };
  // clang-format on
  for (const CurrentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new motor for each row keeps errors from one case out of the next.
    Motor motor;
    // A nonzero current beforehand shows that the undefined cases really set it to 0 instead of
    // leaving the old value.
    motor.i = Value(3.0, "A");
    motor.We = Value(c.We, "W");
    motor.V = Value(c.V, "V");
    motor.cosphi = Value(c.cosphi);
    motor.calculateElectricalConsumption();
    // The current is We / (sqrt(3) V cosphi): 15000 / (1.73205 * 400 * 0.85) = 25.47 A. Negative
    // power keeps its sign and is no error.
    EXPECT_DOUBLE_EQ(motor.i.value(), c.i);
    EXPECT_TRUE(std::isfinite(motor.i.value()));
    EXPECT_EQ(motor.i.unitString(), Value(1.0, "A").unitString());
    EXPECT_EQ(motor.errors(), c.errors);
  }
}

TEST(ElectricalConsumptionTest, CurrentInPower) {
  Motor motor;
  motor.We = Value(15000.0, "W");
  // The lambda recalculates before returning the current, so the result follows the power set at
  // that moment.
  const DerivativePair d = derivatives(motor.We, 1.0, [&] {
    motor.calculateElectricalConsumption();
    return Value(motor.i);
  });
  EXPECT_NEAR(d.automatic, d.numeric, 1e-12);
  // Voltage and power factor keep their defaults, 380 V and 0.9. The current is linear in power,
  // so the slope, about 0.001688 A/W, doesn't depend on the 15000 W.
  EXPECT_NEAR(d.automatic, 1.0 / (380.0 * 0.9 * std::sqrt(3.0)), 1e-15);
}

} // namespace
