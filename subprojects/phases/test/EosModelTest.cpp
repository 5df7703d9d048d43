// The property model of a cubic equation of state: ideal values plus
// residual parts, the pressure and density from the reduced density, the
// start of beta after a restore, error names, and no heap allocation in the
// evaluations a flash repeats.

#include "EosTestSupport.h"

#include "vurex/phases/Eos.h"
#include "vurex/utility/Error.h"

#include "vurex/test/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Counts every allocation of the test program (this is the one file of it
// that includes the counter), so a test can tell whether a stretch of code
// allocates.
using allocationcounter::allocations;

namespace {

using namespace eostest;
using Vurex::Utility::PhaseType;

using KRS = Phase::Eos<Phase::EosCubic::KwongRedlichSoave>;
using PR = Phase::Eos<Phase::EosCubic::PengRobinson>;
using VDW = Phase::Eos<Phase::EosCubic::VanDerWaals>;

struct Instance {
  const char* name; // as messages show it
  std::function<std::unique_ptr<Phase::Ideal>()> make;
};

const Instance instances[] = {
    {"Phase::Eos<class Phase::EosCubic::KwongRedlichSoave>",
     [] { return std::unique_ptr<Phase::Ideal>(new KRS); }},
    {"Phase::Eos<class Phase::EosCubic::PengRobinson>",
     [] { return std::unique_ptr<Phase::Ideal>(new PR); }},
    {"Phase::Eos<class Phase::EosCubic::VanDerWaals>",
     [] { return std::unique_ptr<Phase::Ideal>(new VDW); }},
};

Phase::EosInterface& eosOf(Phase::Ideal& model) {
  return dynamic_cast<Phase::EosInterface&>(model);
}
Phase::EosCubic::Interface& cubicOf(Phase::Ideal& model) {
  return dynamic_cast<Phase::EosCubic::Interface&>(model);
}

// A state of a model: temperature [K], pressure [Pa] and reduced density.
struct CubicState {
  double T, P, beta;
};

std::string stateName(const Instance& instance, int phaseType, const CubicState& state) {
  return std::string(instance.name) + " phase " + std::to_string(phaseType) + " " +
         std::to_string(state.T) + " K " + std::to_string(state.P) + " Pa beta " +
         std::to_string(state.beta);
}

class EosModel : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    fillKernelComponents();
  }
};

// Properties are the ideal gas's plus the residual parts, for a liquid as
// for a vapour; the density is beta / b; calculate_P_ ignores its density
// argument.
TEST_F(EosModel, IdealValuesPlusResidualParts) {
  Composition x{0.1, 0.6, 0.05, 0.2, 0.05};
  const Value T = kelvin(310.0);
  const Value P = pascal(4e6);
  const Value s = x.sum();
  for (const Instance& instance : instances) {
    for (int phaseType : {int(PhaseType::vapor), int(PhaseType::liquid)}) {
      SCOPED_TRACE(std::string(instance.name) + " " + std::to_string(phaseType));
      auto model = instance.make();
      Phase::Ideal ideal;
      model->setPhaseType(Phase::Ideal::PhaseType(phaseType));
      ideal.setPhaseType(PhaseType::vapor);
      Phase::EosInterface& eos = eosOf(*model);

      model->prepare(T, x.view());
      eos.beta() = Value(phaseType == PhaseType::vapor ? 0.05 : 0.5);
      const double Pa = model->calculate_P_(Value(1.0, "kmol/m3"), T, x.view(), s).value();
      const double Pb = model->calculate_P_(Value(30.0, "kmol/m3"), T, x.view(), s).value();
      EXPECT_EQ(Pa, Pb);

      const Value& rho = model->calculate_rho_(P, T, x.view());
      EXPECT_NEAR(rho.checkuom("kmol/m3"), eos.beta().value() / cubicOf(*model).B().value(),
                  1e-12 * rho.value());
      const double H = model->calculate_H_(P, T, x.view()).checkuom("J/kmol");
      const double S = model->calculate_S_(P, T, x.view()).checkuom("J/(kmol*K)");
      const double Cp = model->calculate_Cp_(P, T, x.view()).checkuom("J/(kmol*K)");
      // The ideal model's vapour values are the ideal-gas reference.
      EXPECT_NEAR(H - ideal.calculate_H_(P, T, x.view()).value(), eos.hResidual().value(), 1e-6);
      EXPECT_NEAR(S - ideal.calculate_S_(P, T, x.view()).value(), eos.sResidual().value(), 1e-9);
      EXPECT_NEAR(Cp - ideal.calculate_Cp_(P, T, x.view()).value(), eos.cpResidual().value(), 1e-9);
    }
  }
}

// After a restore beta starts from the stored density: B rho / (Mw sumx),
// within [1e-6, 0.99]; a new model (B = 0) starts at 1e-6.
TEST_F(EosModel, InitialReducedDensity) {
  Composition x{0.0, 1.0, 0.0, 0.0, 0.0};
  const Value Mw(16.043, "kg/kmol");
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.name);
    auto fresh = instance.make();
    fresh->initializeNonPersistents(x.view(), Value(10.0, "kg/m3"), Mw);
    EXPECT_EQ(eosOf(*fresh).beta().value(), 1e-6);

    auto model = instance.make();
    model->prepare(kelvin(200.0), x.view());
    const double b = cubicOf(*model).B().value();
    const struct {
      double rho; // kg/m3
      double beta;
    } cases[] = {
        {10.0, b * 10.0 / 16.043},
        {1e-9, 1e-6},
        {16.043 * 0.995 / b, 0.99},
    };
    for (const auto& c : cases) {
      model->initializeNonPersistents(x.view(), Value(c.rho, "kg/m3"), Mw);
      EXPECT_NEAR(eosOf(*model).beta().value(), c.beta, 1e-15);
    }
  }
}

TEST_F(EosModel, ErrorsNameTheInstance) {
  Composition x{0.1, 0.6, 0.05, 0.2, 0.05};
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.name);
    auto model = instance.make();
    model->setPhaseType(PhaseType::vapor);
    eosOf(*model).beta() = Value(0.05);
    const Value notATemperature = pascal(300.0);
    const struct {
      const char* operation;
      std::function<void()> call;
    } cases[] = {
        {"calculate_P_", [&] { model->calculate_P_(Value(), notATemperature, x.view(), x.sum()); }},
        {"initializeNonPersistents",
         [&] { model->initializeNonPersistents(x.view(), pascal(1.0), pascal(1.0)); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.operation);
      try {
        c.call();
        ADD_FAILURE() << "no error";
      } catch (Error& e) {
        const std::string caller =
            std::string("Called from function: ") + instance.name + "::" + c.operation + "\n";
        EXPECT_NE(e.message().find(caller), std::string::npos) << e.message();
      }
    }
  }
}

// The plain pressure and slope a density root's search reads are, to the
// bit, the pressure and dP/dbeta of the model's own energy with its
// derivatives in T and the amounts (its Value path), on both sides of the
// critical density, in the negative-pressure loop below it and near close
// packing.
TEST_F(EosModel, PlainPressureIsTheModelsOwn) {
  Composition x{0.1, 0.6, 0.05, 0.2, 0.05};
  const struct {
    double T;    // K
    double beta; // reduced density
  } rows[] = {{150.0, 1e-4}, {150.0, 0.05}, {150.0, 0.3},  {150.0, 0.7},
              {300.0, 0.01}, {300.0, 0.4},  {300.0, 0.95}, {600.0, 0.2}};
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.name);
    auto model = instance.make();
    Phase::EosInterface& eos = eosOf(*model);
    const Value s = x.sum();
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(row.T) + " K, beta " + std::to_string(row.beta));
      const Value T = kelvin(row.T);
      eos.precompute(T, x.view());
      double P = 0.0;
      double slope = 0.0;
      ASSERT_TRUE(eos.plainPressure(row.T, row.beta, P, slope));
      const double own = eos.eos(T, Value(row.beta), s).value();
      const double ownSlope = eos.dpdbeta(T, Value(row.beta), s).value();
      EXPECT_EQ(P, own);
      EXPECT_EQ(slope, ownSlope);
    }
  }
}

// The stability test reads ln phi on plain numbers: they must be the numbers
// of calculate_P_ then preparefugacity to the bit (else its seeds, and the
// answers found from them, would move), for vapours and liquids, on both
// sides of the critical density (a liquid whose pressure the correction
// raises refers to its uncorrected one), near close packing, at a set
// pressure near 0 and with a component at fraction 0. With directions in
// force the plain form declines.
TEST_F(EosModel, PlainFugacitiesAreTheValuePathsToTheBit) {
  Composition feeds[] = {Composition{0.1, 0.6, 0.05, 0.2, 0.05},
                         Composition{0.5, 0.5, 0.0, 0.0, 0.0}};
  const CubicState rows[] = {{150.0, 2e6, 0.01}, {150.0, 2e6, 0.3},    {150.0, 2e6, 0.7},
                             {150.0, 5e4, 0.12}, {300.0, 4e6, 0.05},   {300.0, 4e6, 0.5},
                             {300.0, 4e6, 0.95}, {250.0, 7.9e6, 0.27}, {250.0, 1e-3, 0.6},
                             {600.0, 2e7, 0.2}};
  for (const Instance& instance : instances) {
    for (int phaseType : {int(PhaseType::vapor), int(PhaseType::liquid)}) {
      for (Composition& x : feeds) {
        for (const auto& row : rows) {
          SCOPED_TRACE(stateName(instance, phaseType, row));
          const Value T = kelvin(row.T);
          const Value P = pascal(row.P);
          const Value one(1.0);
          const std::size_t n = x.view().size();
          std::vector<double> plain(n, std::nan(""));
          {
            auto model = instance.make();
            model->setPhaseType(Phase::Ideal::PhaseType(phaseType));
            model->prepare(T, x.view());
            eosOf(*model).beta() = Value(row.beta);
            ASSERT_TRUE(model->plainFugacities(row.P, row.T, 1.0, plain.data()));
            ActiveStateScope directions(3);
            EXPECT_FALSE(model->plainFugacities(row.P, row.T, 1.0, plain.data()));
          }
          auto model = instance.make();
          model->setPhaseType(Phase::Ideal::PhaseType(phaseType));
          model->prepare(T, x.view());
          eosOf(*model).beta() = Value(row.beta);
          model->calculate_P_(one, T, x.view(), one);
          model->preparefugacity(P, T, x.view(), one);
          for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(plain[i], model->fugacity_(static_cast<int>(i)).value()) << "component " << i;
        }
      }
    }
  }
}

// The residual parts of a state whose values carry no derivatives are formed
// on plain numbers: they must be the dimensioned formulas' values to the bit
// (those the same state gives with directions in force), in the same units,
// for vapours and liquids, thin and dense, at a set pressure far from the
// model's own and near 0.
TEST_F(EosModel, PlainResidualPartsAreTheDimensionedOnesToTheBit) {
  Composition x{0.1, 0.6, 0.05, 0.2, 0.05};
  const CubicState rows[] = {{150.0, 2e6, 0.01}, {150.0, 2e6, 0.7},  {300.0, 4e6, 0.05},
                             {300.0, 4e6, 0.5},  {250.0, 1e-3, 0.6}, {600.0, 2e7, 0.2}};
  for (const Instance& instance : instances) {
    for (int phaseType : {int(PhaseType::vapor), int(PhaseType::liquid)}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(stateName(instance, phaseType, row));
        const Value T = kelvin(row.T);
        const Value P = pascal(row.P);
        const auto residuals = [&](int directions) {
          ActiveStateScope scope(directions);
          auto model = instance.make();
          model->setPhaseType(Phase::Ideal::PhaseType(phaseType));
          model->prepare(T, x.view());
          Phase::EosInterface& eos = eosOf(*model);
          eos.beta() = Value(row.beta);
          model->calculate_rho_(P, T, x.view());
          return std::vector<Value>{eos.hResidual(), eos.sResidual(), eos.cpResidual()};
        };
        const std::vector<Value> plain = residuals(0), dimensioned = residuals(1);
        const char* names[] = {"h", "s", "cp"};
        for (std::size_t k = 0; k < plain.size(); ++k) {
          EXPECT_EQ(plain[k].value(), dimensioned[k].value()) << names[k];
          EXPECT_EQ(plain[k].units(), dimensioned[k].units()) << names[k];
        }
      }
    }
  }
}

// The evaluations a flash repeats allocate nothing once the model exists and
// has been evaluated, without derivatives, with the solver's derivatives inline (5 directions)
// and in sparse lists (7 and 14), T, P and the fractions being seeded.
TEST_F(EosModel, RepeatedEvaluationsDoNotAllocate) {
  for (int directions : {0, 5, 7, 14}) {
    SCOPED_TRACE(directions);
    pushActiveState(directions);
    {
      Composition x{0.1, 0.6, 0.05, 0.2, 0.05};
      Value T = kelvin(300.0);
      Value P = pascal(2e6);
      std::vector<GenericActive<double>*> seeded;
      if (directions > 0) {
        seeded = {&T.scalar(), &P.scalar()};
        for (Value& fraction : x.values)
          if (seeded.size() < static_cast<std::size_t>(directions))
            seeded.push_back(&fraction.scalar());
        for (std::size_t k = 0; k < seeded.size(); ++k)
          seeded[k]->seed(static_cast<int>(k));
      }
      const Value s = x.sum();
      for (const Instance& instance : instances) {
        SCOPED_TRACE(instance.name);
        auto model = instance.make();
        model->setPhaseType(PhaseType::vapor);
        eosOf(*model).beta() = Value(0.05);
        const auto evaluate = [&](double t) {
          T.scalar().setValue(t);
          model->prepare(T, x.view());
          model->calculate_P_(Value(), T, x.view(), s);
          model->calculate_rho_(P, T, x.view());
          model->preparefugacity(P, T, x.view(), s);
        };
        // The first calls build their constants; the second (at another
        // state: one at the same inputs reads the residual parts the first
        // formed) makes up the derivative blocks the model's own values
        // took from the thread's free lists in the first, after which every
        // block is reused.
        evaluate(300.0);
        evaluate(305.0);
        const long before = allocations.load();
        ::operator delete(::operator new(16)); // the counter counts
        ASSERT_EQ(allocations.load() - before, 1);
        for (double t : {290.0, 310.0, 320.0})
          evaluate(t);
        EXPECT_EQ(allocations.load() - before, 1);
      }
      for (std::size_t k = 0; k < seeded.size(); ++k)
        seeded[k]->unseed(static_cast<int>(k));
    }
    popActiveState();
  }
}

} // namespace
