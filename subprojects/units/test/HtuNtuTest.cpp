// The packed column: construction, packing table, packed-bed correlations,
// loading and flooding points and the mass-transfer coefficient.

#include "HtuNtuTestAccess.h"
#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/HtuNtu.h"
#include "vurex/units/QuantityList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace unittest;

// Checks a packed column both through its public quantities and step by step through
// HtuNtuTestAccess, mostly against numbers worked out by hand. The fixtures build on each other:
// Column gives a fresh unit in its own flowsheet, Hydraulics adds packing constants, flows and
// fluid properties, and MassTransfer adds hold-up and the liquid film. The inner steps pass their
// results on through the unit's own quantities, so a test has to set or compute what a step reads
// before calling it. Failures show up as messages recorded on the unit, read with errorsOf, or as
// thrown text captured by messageOf.
struct Column {
  // Has to stay declared before unit: members are initialised in declaration order, and the
  // initialiser of unit calls fs.
  TestFlowsheet fs;
  HtuNtu& unit = fs.unit<HtuNtu>(Defaults("C1", "test column"));
};

// ---- construction ------------------------------------------------------------------------------

TEST_F(UnitTest, HtuNtuStartsWithItsDefaults) {
  Column c;
  HtuNtu& u = c.unit;
  // The four vectors hold one entry per component, and the test list has five. Checking the first
  // and last tags below also fixes the zero-based numbering.
  for (const auto* vector : {&u.KVL, &u.Hcomps, &u.outSplit[0], &u.outSplit[1]})
    EXPECT_EQ(vector->size(), 5u);
  EXPECT_EQ(u.KVL[0].tag(), "KVL[0]");
  EXPECT_EQ(u.KVL[4].tag(), "KVL[4]");
  EXPECT_EQ(u.outSplit[1][0].tag(), "outSplit[1][0]");
  EXPECT_EQ(u.outSplit[1][4].tag(), "outSplit[1][4]");
  // The first index of outSplit picks the outlet, 0 being vapor, and the second picks the
  // component.
  EXPECT_EQ(u.outSplit[0][1].description(), "Split to vapor outlet of " + components[1]->name());
  for (int i = 0; i < 5; ++i) {
    // Each component starts split evenly, so its two outlet shares add up to 1.
    EXPECT_EQ(u.outSplit[0][static_cast<std::size_t>(i)].value(), 0.5);
    EXPECT_EQ(u.outSplit[1][static_cast<std::size_t>(i)].value(), 0.5);
  }
  // clang-format off
  const struct { const char* tag; double value; const char* unit; } nonzero[] = {
      {.tag = "D",       .value = 1.0,   .unit = "m"},
      {.tag = "H",       .value = 10.0,  .unit = "m"},
      {.tag = "ap",      .value = 260.0, .unit = "1/m"},
      {.tag = "epsilon", .value = 0.68,  .unit = ""},
      // The coefficients of the default packing, ceramic Berl saddles of
      // 25 mm, as the packing table lists them.
      {.tag = "CS",      .value = 2.454, .unit = ""},
      {.tag = "CFl",     .value = 1.899, .unit = ""},
      {.tag = "CP0",     .value = 1.329, .unit = ""},
      {.tag = "CL",      .value = 1.246, .unit = ""},
      {.tag = "CG",      .value = 0.387, .unit = ""},
      // A design with the default options takes this fraction of the
      // flooding gas velocity.
      {.tag = "fractfloodV", .value = 0.7, .unit = ""},
  };
  // clang-format on
  for (const auto& row : nonzero) {
    // Exact comparison is right here because a default is stored and read back with no arithmetic
    // in between.
    EXPECT_EQ(u.Q(row.tag).value(), row.value) << row.tag;
    EXPECT_EQ(u.Q(row.tag).units(), Value(1.0, row.unit).units()) << row.tag;
  }
  // A tag in neither table goes unchecked, so a new quantity has to be added to one of them. The
  // zero of uVFl also steers a calculation: while it is 0, the start of the loading solve comes
  // from the correlation at twice uV.
  const char* zero[] = {
      "duty",   "deltaP", "V",    "L",     "T",          "P",          "rhov",        "rhol",
      "muv",    "mul",    "psiS", "psiFl", "Ac",         "uV",         "uVS",         "uVFl",
      "uVzero", "uL",     "uLS",  "uLFl",  "fractloadL", "fractloadV", "fractfloodL", "hL",
      "hLFl",   "dh",     "ReG",  "ReL",   "FrL",        "WeL",        "ae",          "K",
      "ReGdp",  "psi0",   "Fv2",  "dp",    "deltaP0",    "FrLdp",      "psiL",        "hLS"};
  for (const char* tag : zero)
    EXPECT_EQ(u.Q(tag).value(), 0.0) << tag;
  EXPECT_EQ(u.Q("mul").units(), Value(1.0, "Pa*s").units());
  EXPECT_EQ(u.Q("psiFl").units(), Value(1.0, "m/s2").units());
  EXPECT_EQ(u.NITER_load.value(), 0);
  EXPECT_EQ(u.NITER_flood.value(), 0);
  EXPECT_EQ(u.startID.value(), 3);
  EXPECT_EQ(u.packing.value(), "Ceramic BerlSaddle 25");
  EXPECT_EQ(u.hydraulics_calc.value(), "Rating");
  EXPECT_EQ(u.masstransfer_calc.value(), "Rating");
  EXPECT_EQ(u.masstransfer_calc.description(), "Mass trasfer calculation mode");
  EXPECT_EQ(u.CL.description(), "Coefficient for calculation of mass trasfer in the liquid phase");
  EXPECT_EQ(u.maxNIn.value(), 2);
  EXPECT_EQ(u.maxNOut.value(), 2);
  EXPECT_EQ(u.constraints.value(), "RR");
}

TEST_F(UnitTest, HtuNtuNeedsComponents) {
  // The list must be empty before the unit is built, since the refusal comes from construction.
  components.clear();
  // The unit's bases refuse an empty list before the unit itself does.
  EXPECT_NE(messageOf([] {
              // Only a part of the message is searched for, so text added around it does not break
              // the test.
              rootUnit<HtuNtu>("C1");
            }).find("Generic Run-Time error: no components defined"),
            std::string::npos);
}

TEST_F(UnitTest, HtuNtuPortsAndTheirSides) {
  Column c;
  Stream& s = c.fs.stream("StreamIdealLiquidVapor", "S3");
  // Port names count from 1 and the message counts from 0: in3 is index 2, one past the two inlets
  // that maxNIn allows.
  EXPECT_EQ(messageOf([&] { TestFlowsheet::attach(c.unit, s, "in3"); }),
            connectivityText("Connectivity::attach", "C1", "Invalid port [2]") +
                calledFrom("Connectivity::attach"));
  EXPECT_EQ(c.unit.locationFromPort("out1"), VertexBase::north);
  EXPECT_EQ(c.unit.locationFromPort("out2"), VertexBase::south);
  // Both inlets lie on the same side, while the two outlets lie on opposite ones.
  EXPECT_EQ(c.unit.locationFromPort("in1"), VertexBase::west);
  EXPECT_EQ(c.unit.locationFromPort("in2"), VertexBase::west);
}

// ---- the packing table
// ---------------------------------------------------------------------------

struct PackingRow {
  const char* name;
  double ap, epsilon, CS, CFl, CP0, CL, CG;
};

// Compares all seven constants that a packing name selects. The row name is printed with each
// failure, because the callers loop over several packings or names.
void expectPacking(HtuNtu& u, const PackingRow& row) {
  EXPECT_EQ(u.ap.value(), row.ap) << row.name;
  EXPECT_EQ(u.ap.units(), Value(1.0, "1/m").units()) << row.name;
  EXPECT_EQ(u.epsilon.value(), row.epsilon) << row.name;
  EXPECT_EQ(u.CS.value(), row.CS) << row.name;
  EXPECT_EQ(u.CFl.value(), row.CFl) << row.name;
  EXPECT_EQ(u.CP0.value(), row.CP0) << row.name;
  EXPECT_EQ(u.CL.value(), row.CL) << row.name;
  EXPECT_EQ(u.CG.value(), row.CG) << row.name;
}

TEST_F(UnitTest, HtuNtuTakesThePackingConstantsByName) {
  // clang-format off
  const PackingRow rows[] = {
      {.name = "Plastic PallRing 35",    .ap = 151.1, .epsilon = 0.906, .CS = 2.654, .CFl = 1.742, .CP0 = 0.927, .CL = 0.856, .CG = 0.38},
      {.name = "Metallic PallRing 50",   .ap = 112.6, .epsilon = 0.951, .CS = 2.725, .CFl = 1.58,  .CP0 = 0.763, .CL = 1.192, .CG = 0.41},
      {.name = "Ceramic BerlSaddle 25",  .ap = 260,   .epsilon = 0.68,  .CS = 2.454, .CFl = 1.899, .CP0 = 1.329, .CL = 1.246, .CG = 0.387},
      {.name = "Ceramic RaschigRing 25", .ap = 190,   .epsilon = 0.68,  .CS = 2.454, .CFl = 1.899, .CP0 = 1.329, .CL = 1.361, .CG = 0.412},
  };
  // clang-format on
  Column c;
  for (const PackingRow& row : rows) {
    // Assigning the name alone does not refresh the constants in this test; the setPacking call
    // that follows does the lookup. One unit serves all rows, so each lookup must overwrite
    // everything the previous one left.
    c.unit.packing = std::string(row.name);
    HtuNtuTestAccess::setPacking(c.unit);
    expectPacking(c.unit, row);
  }
}

TEST_F(UnitTest, HtuNtuRefusesAPackingNameThatIsNotExactlyInTheTable) {
  Column c;
  c.unit.packing = std::string("Plastic PallRing 35");
  HtuNtuTestAccess::setPacking(c.unit);
  // The constants of the last valid name. They differ from those of the default packing, so a
  // failed lookup that fell back to the defaults would be noticed.
  const PackingRow before{"Plastic PallRing 35", 151.1, 0.906, 2.654, 1.742, 0.927, 0.856, 0.38};
  // The names miss the table entry by letter case, by a trailing space and by being empty, so the
  // match neither folds case nor trims.
  for (const char* name : {"plastic PallRing 35", "Plastic PallRing 35 ", ""}) {
    c.unit.packing = std::string(name);
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              thrownBy("HtuNtu::go") + "Model browsing error: Object " + name +
                  " not found in model C1 of type Packing type\n" + calledFrom("HtuNtu::go"))
        << '"' << name << '"';
    // A refused name must leave the constants whole. Since the unit is reused, this also shows
    // that repeated failures do not wear them away.
    expectPacking(c.unit, before);
  }
}

// ---- correlations
// ----------------------------------------------------------------------------------

TEST_F(UnitTest, HtuNtuGeometryOfTheBed) {
  Column c;
  HtuNtu& u = c.unit;
  HtuNtuTestAccess::hydraulicDiameter(u);
  // Four times epsilon over ap: 4 * 0.68 / 260 = 0.0104615 m, from the default packing.
  EXPECT_NEAR(u.dh.value(), 0.0104615385, 1e-10);
  EXPECT_EQ(u.dh.units(), Value(1.0, "m").units());
  HtuNtuTestAccess::crossSection(u);
  // The area of a circle of the default diameter of 1 m, pi / 4.
  EXPECT_EQ(u.Ac.value(), 0.7853981633974483);
  EXPECT_EQ(u.Ac.units(), Value(1.0, "m2").units());
  HtuNtuTestAccess::pressureDrop(u);
  // The particle diameter is 6 (1 - epsilon) / ap = 6 * 0.32 / 260 = 0.0073846 m. The wall factor
  // K then follows from 1 / K = 1 + (2 / 3) dp / ((1 - epsilon) D) = 1.0153846.
  EXPECT_NEAR(u.dp.value(), 0.0073846154, 1e-10);
  EXPECT_NEAR(u.K.value(), 0.984848, 1e-6);
  // The design diameter is a plain number: no derivatives.
  u.Ac = Value(2.0, "m2");
  HtuNtuTestAccess::designDiameter(u);
  // The inverse of the cross-section: D = sqrt(4 Ac / pi), which for 2 m2 is about 1.596 m.
  EXPECT_NEAR(u.D.value(), std::sqrt(8.0 / 3.141592653589793), 1e-15);
}

TEST_F(UnitTest, HtuNtuFloorsTheSurfaceTension) {
  Column c;
  HtuNtu& u = c.unit;
  // The film step needs dh for its Weber number, so the diameter is computed first.
  HtuNtuTestAccess::hydraulicDiameter(u);
  u.uL = Value(0.01, "m/s");
  u.rhol = Value(1000.0, "kg/m3");
  u.mul = Value(1e-3, "Pa*s");
  u.rhov = Value(1.2, "kg/m3");
  u.muv = Value(1.8e-5, "Pa*s");
  u.uV = Value(1.0, "m/s");
  // The numerator of WeL, uL squared times rhol times dh, about 0.00104615 N/m. A surface tension
  // of 0.02 is raised to 0.03 and gives 0.03487; 0.05 is used as it stands and gives 0.02092.
  const double inertia = 0.01 * 0.01 * 1000.0 * u.dh.value();
  // clang-format off
  const struct { const char* name; double sigma; double used; } rows[] = {
      {.name = "below the floor", .sigma = 0.02, .used = 0.03},
      {.name = "above the floor", .sigma = 0.05, .used = 0.05},
  };
  // clang-format on
  for (const auto& row : rows) {
    HtuNtuTestAccess::liquidFilm(u, Value(row.sigma, "N/m"));
    EXPECT_NEAR(u.WeL.value(), inertia / row.used, 1e-15) << row.name;
    EXPECT_GT(u.ae.value(), 0.0) << row.name;
  }
  // Raising the surface tension to its floor is silent: no error is recorded.
  EXPECT_TRUE(errorsOf(u).empty());
}

TEST_F(UnitTest, HtuNtuCorrelationsKeepTheirValueWhereTheyHaveNone) {
  Column c;
  HtuNtu& u = c.unit;
  HtuNtuTestAccess::setPacking(u);
  // Differs on purpose from the 0.01046 m that the default packing would give, so that a kept
  // value can be told from a recomputed one. The 7.0 of psiL below serves the same end.
  u.dh = Value(0.5, "m");
  u.hL = Value(0.9); // above epsilon: no free void
  u.hLS = Value(0.0);
  u.psiL = Value(7.0);
  u.deltaP = Value(3.0, "Pa");
  u.ap = Value(0.0, "1/m");
  HtuNtuTestAccess::hydraulicDiameter(u);
  EXPECT_EQ(u.dh.value(), 0.5);
  // Restores ap, zeroed above for the diameter alone, so that the second message comes from the
  // excess hold-up and not from a bed without surface.
  HtuNtuTestAccess::setPacking(u);
  u.uV = Value(1.0, "m/s");
  u.rhov = Value(1.2, "kg/m3");
  u.muv = Value(1.8e-5, "Pa*s");
  HtuNtuTestAccess::pressureDrop(u);
  EXPECT_EQ(u.psiL.value(), 7.0);
  // Only NaN is ruled out here; the kept psiL is what lets the pressure drop still come out as a
  // number.
  EXPECT_FALSE(std::isnan(u.deltaP.value()));
  EXPECT_EQ(errorsOf(u),
            (std::vector<std::string>{"zero denominator in the correlation of dh; value kept",
                                      "zero denominator in the correlation of psiL; value kept"}));
}

// ---- hydraulics
// ----------------------------------------------------------------------------------

// The operating state of the hydraulic examples.
struct Hydraulics : Column {
  Hydraulics() {
    HtuNtu& u = unit;
    // The packing constants come first, ahead of the steps that use them. The base Column is
    // complete by now, so unit can be used in this body.
    HtuNtuTestAccess::setPacking(u);
    u.V = Value(0.01, "kmol/s");
    u.L = Value(0.05, "kmol/s");
    u.rhov = Value(1.2, "kg/m3");
    u.rhol = Value(1000.0, "kg/m3");
    u.muv = Value(1.8e-5, "Pa*s");
    u.mul = Value(1e-3, "Pa*s");
    u.uV = Value(0.5, "m/s");
    HtuNtuTestAccess::referenceVelocity(u);
  }
};

TEST_F(UnitTest, HtuNtuLoadingAndFloodingPoints) {
  Hydraulics c;
  HtuNtu& u = c.unit;
  EXPECT_NEAR(u.uVzero.value(), 5925.62, 0.01);
  // The flow parameter, 5 * sqrt(0.0012) = 0.173205. It lies below 0.4, so both solves take the
  // first branch of their correlations.
  EXPECT_NEAR((u.L / u.V * sqrt(u.rhov / u.rhol)).value(), 0.173205, 1e-6);
  u.calculateLoad_();
  // 9.806 / 2.454^2 = 1.62833, times (0.173205 * 55.556^0.4)^0.652 = 0.90901, gives 1.48016;
  // 55.556 is mul / muv.
  EXPECT_NEAR(u.psiS.value(), 1.48016, 1e-5);
  EXPECT_EQ(u.psiS.units(), Value(1.0, "m/s2").units());
  EXPECT_NEAR(u.uVS.value(), 0.7517, 1e-4);
  // The loading point is a fixed point: putting the solved velocity back into the correlation must
  // return the same velocity within the tolerance.
  EXPECT_NEAR(HtuNtuTestAccess::loadObjective(u).uVScalc(u.uVS.value()), u.uVS.value(), 1e-5);
  EXPECT_GT(u.NITER_load.value(), 0);
  // The flooding solve gets a start built from the loading point: about 1.503 m/s and a hold-up of
  // 0.4533. It has to move both well down, to 1.0134 and 0.2313.
  u.uVFl = 2.0 * u.uVS;
  u.hLFl = 2.0 / 3.0 * u.epsilon;
  u.calculateFlood_();
  EXPECT_NEAR(u.psiFl.value(), 1.88102, 1e-5);
  EXPECT_NEAR(u.uVFl.value(), 1.0134, 1e-4);
  EXPECT_NEAR(u.hLFl.value(), 0.2313, 1e-4);
  EXPECT_GT(u.NITER_flood.value(), 0);
  EXPECT_TRUE(errorsOf(u).empty());
  EXPECT_TRUE(warningsOf(u).empty());
}

TEST_F(UnitTest, HtuNtuLoadingStart) {
  // clang-format off
  const struct { const char* name; double uVFl; double uV; double start; } rows[] = {
      {.name = "correlation at twice uV", .uVFl = 0.0, .uV = 0.5, .start = 0.779038},
      {.name = "from the flooding point", .uVFl = 2.0, .uV = 1.0, .start = 2.0},
  };
  // clang-format on
  for (const auto& row : rows) {
    Hydraulics c;
    HtuNtu& u = c.unit;
    // Solving first leaves psiS and the other loading results in the unit. uVFl and uV are
    // overwritten only afterwards, so the estimate sees the values of the row. In the first row it
    // evaluates the correlation at 2 * 0.5 = 1.0 m/s.
    u.calculateLoad_();
    u.uVFl = Value(row.uVFl, "m/s");
    u.uV = Value(row.uV, "m/s");
    EXPECT_NEAR(HtuNtuTestAccess::initialLoadEstimate(u).value(), row.start, 1e-6) << row.name;
  }
}

TEST_F(UnitTest, HtuNtuLoadingStartProbesWhereTheCorrelationHasNoValue) {
  Hydraulics c;
  HtuNtu& u = c.unit;
  u.calculateLoad_();
  // A negative gas velocity has no correlation value (negative base under
  // a fractional power), so the start is probed.
  u.uVFl = Value(0.0, "m/s");
  u.uV = Value(-1.0, "m/s");
  // Guards the premise of the test: twice uV is -2.0, and only a NaN there leads the estimate to
  // probe.
  ASSERT_TRUE(std::isnan(HtuNtuTestAccess::loadObjective(u).uVScalc(-2.0)));
  const double start = HtuNtuTestAccess::initialLoadEstimate(u).value();
  double B = 0.0001;
  // The condition is negated so that a NaN also keeps the loop going, since any comparison with
  // NaN is false. The start must equal B exactly, so the probe has to begin at 0.0001 and grow by
  // the same factor of 1.01; other steps would round differently.
  while (!(std::fabs(HtuNtuTestAccess::loadObjective(u).uVScalc(B)) < 1000.0))
    B *= 1.01;
  EXPECT_EQ(start, B);
}

TEST_F(UnitTest, HtuNtuFlowParameterOfExactlyPointFourTakesTheFirstBranch) {
  Hydraulics c;
  HtuNtu& u = c.unit;
  // LV = (L / V) sqrt(rhov / rhol) = 0.4 exactly.
  u.V = Value(1.0, "kmol/s");
  // With equal densities the square root is 1, which leaves 0.4 / 1.0 free of rounding. The limit
  // itself must belong to the lower branch, with exponents 0.326 for loading and 0.194 for
  // flooding.
  u.L = Value(0.4, "kmol/s");
  u.rhov = Value(1000.0, "kg/m3");
  u.calculateLoad_();
  // The viscosities set by Hydraulics, mul / muv = 55.6. Loading raises this ratio to 0.4 and
  // flooding to 0.2.
  const double ratio = 1e-3 / 1.8e-5;
  EXPECT_NEAR(u.psiS.value(),
              9.806 / (2.454 * 2.454) * std::pow(0.4 * std::pow(ratio, 0.4), 2 * 0.326), 1e-12);
  u.uVFl = Value(0.01, "m/s");
  u.hLFl = Value(0.4);
  u.calculateFlood_();
  EXPECT_NEAR(u.psiFl.value(),
              9.806 / (1.899 * 1.899) * std::pow(0.4 * std::pow(ratio, 0.2), 2 * 0.194), 1e-12);
}

TEST_F(UnitTest, HtuNtuObjectivesScaling) {
  Column c;
  double load[] = {150.0};
  HtuNtuTestAccess::loadObjective(c.unit).scalex(load);
  HtuNtuTestAccess::loadObjective(c.unit).unscalex(load);
  EXPECT_NEAR(load[0], 25.0, 1e-12);
  // For flooding only the first unknown is scaled, by a factor of ten: 0.5 becomes 0.05 and
  // returns to 0.5, while the 0.3 beside it stays as it is.
  double flood[] = {0.5, 0.3};
  HtuNtuTestAccess::floodObjective(c.unit).unscalex(flood);
  EXPECT_EQ(flood[0], 0.05);
  EXPECT_EQ(flood[1], 0.3);
  HtuNtuTestAccess::floodObjective(c.unit).scalex(flood);
  EXPECT_EQ(flood[0], 0.5);
}

TEST_F(UnitTest, HtuNtuObjectivesRefuseAJacobian) {
  Hydraulics c;
  // Any non-null pointer triggers the refusal, so an empty matrix is enough.
  JacobianMatrix J;
  double x[] = {5.0, 0.3};
  double f[] = {0.0, 0.0};
  EXPECT_EQ(messageOf([&] { HtuNtuTestAccess::loadObjective(c.unit)(x, f, &J); }),
            invariant("ObjectiveLoad::operator()", "J == nullptr", "HtuNtu"));
  EXPECT_EQ(messageOf([&] { HtuNtuTestAccess::floodObjective(c.unit)(x, f, &J); }),
            invariant("ObjectiveFlood::operator()", "J == nullptr", "HtuNtu"));
}

TEST_F(UnitTest, HtuNtuRecordsASolverStoppedAtItsLimit) {
  Hydraulics c;
  HtuNtu& u = c.unit;
  // One iteration is too few from the starts chosen below, which makes both solves stop at their
  // limit.
  HtuNtuTestAccess::loadSolver(u).setMaxIterations(1);
  HtuNtuTestAccess::floodSolver(u).setMaxIterations(1);
  u.uV = Value(0.001, "m/s"); // a start far from the loading point
  u.calculateLoad_();
  u.uVFl = Value(10.0, "m/s");
  u.hLFl = Value(0.01);
  u.calculateFlood_();
  // Each failure leaves two messages, first that of the solver and then that of the calculation
  // that called it. The flooding solve still runs after the loading solve has failed.
  EXPECT_EQ(errorsOf(u), (std::vector<std::string>{
                             "exceeded maximum iterations limit",
                             "load convergence failure in HtuNtu::calculateLoad_;",
                             "exceeded maximum iterations limit", "flood convergence failure;"}));
  EXPECT_EQ(u.NITER_load.value(), HtuNtuTestAccess::loadSolver(u).iterations());
  EXPECT_EQ(u.NITER_flood.value(), HtuNtuTestAccess::floodSolver(u).iterations());
  EXPECT_GT(u.NITER_load.value(), 0);
  // After a failure uVS still receives the last iterate of the solver, so the recorded error is
  // what tells it from a converged velocity.
  EXPECT_EQ(u.uVS.value(), HtuNtuTestAccess::loadSolver(u).x()[0]);
}

// ---- mass transfer ------------------------------------------------------------------------------

struct MassTransfer : Hydraulics {
  // Order matters: the film step reads both dh and uL, so the diameter and the liquid velocity are
  // set before it. The surface tension of 0.07 lies above the floor of 0.03 and is used unchanged.
  MassTransfer() {
    HtuNtu& u = unit;
    u.T = Value(300.0, "K");
    u.P = Value(101325.0, "Pa");
    HtuNtuTestAccess::hydraulicDiameter(u);
    u.uL = Value(0.005, "m/s");
    HtuNtuTestAccess::holdUp(u);
    HtuNtuTestAccess::liquidFilm(u, Value(0.07, "N/m"));
  }
  // Fixes every argument but the last, so that two results differ only through Ki.
  Value kog(double Ki) {
    return unit.calculateKog_(3, Value(29.0, "kg/kmol"), Value(18.0, "kg/kmol"), Value(20.1),
                              Value(Ki));
  }
};

TEST_F(UnitTest, HtuNtuOverallCoefficientFromBothFilms) {
  MassTransfer c;
  // With Ki = 0 the liquid term drops out and the overall coefficient is that of the gas film
  // alone.
  const Value KG = c.kog(0.0);
  EXPECT_GT(KG.value(), 0.0);
  EXPECT_EQ(KG.units(), (Value(1.0, "kmol/s") / Value(1.0, "m2")).units());
  // KOG = 1 / (1/KG + Ki/KL): the liquid coefficient from two volatilities.
  const double k1 = c.kog(1.0).value();
  // Solves 1 / k1 = 1 / KG + 1 / KL for KL, k1 being the coefficient at Ki = 1.
  const double KL = 1.0 / (1.0 / k1 - 1.0 / KG.value());
  double previous = KG.value();
  for (double Ki : {10.0, 100.0, 1e4, 1e6}) {
    const double KOG = c.kog(Ki).value();
    EXPECT_LT(KOG, previous) << Ki;
    // KOG * Ki / KL equals 1 / (1 + KL / (KG * Ki)), which falls short of 1 by less than KL / (KG
    // * Ki). The tolerance is that bound with a tenth to spare, so it tightens as Ki grows.
    EXPECT_NEAR(KOG * Ki / KL, 1.0, 1.1 * KL / KG.value() / Ki) << Ki;
    previous = KOG;
  }
}

TEST_F(UnitTest, HtuNtuWithoutFreeVoidTheGasFilmOffersNoResistance) {
  MassTransfer c;
  // The first value equals epsilon and the second exceeds it, so the free void is zero and then
  // negative.
  for (double hL : {0.68, 0.9}) {
    c.unit.hL = Value(hL);
    // Only the liquid film remains: KOG = KL / Ki.
    const double one = c.kog(1.0).value();
    EXPECT_TRUE(std::isfinite(one)) << hL;
    EXPECT_GT(one, 0.0) << hL;
    // Doubling Ki must halve the coefficient exactly. Any gas resistance left over would make
    // twice the second value larger than the first.
    EXPECT_NEAR(c.kog(2.0).value() * 2.0, one, 1e-12 * one) << hL;
  }
}

// ---- trace form ---------------------------------------------------------------------------------

TEST(QuantityList, PrintsCountAndElementsWithTheirUnits) {
  std::vector<Quantity> lengths;
  for (int i = 1; i <= 3; ++i)
    lengths.emplace_back("l", "length", double(i), "m", nullptr);
  std::ostringstream out;
  out << Vurex::Units::QuantityList(lengths);
  EXPECT_EQ(out.str(), "vector(3) [ 1 m, 2 m, 3 m ]");
  std::ostringstream none;
  none << Vurex::Units::QuantityList(std::vector<Quantity>{});
  // An empty list keeps the space after the opening bracket, and the count is still printed.
  EXPECT_EQ(none.str(), "vector(0) [ ]");
}

} // namespace
