// The generic phases over the property models: construction with the phase
// type option, restoring, cloning, rebuilding the model after a restore,
// assignment, trace lines and the ownership of the model.

#include "PhasesSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "../src/PhaseGenericImpl.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/PhaseGeneric.h"

#include <utility>

namespace phasetest {

// The ideal model, recording how often it is built and destroyed and what
// initializeNonPersistents receives. The phase builds its model with no
// arguments, so the records are static; each test resets them.
class RecordingIdeal : public Phase::Ideal {
 public:
  // Keeps addresses and values side by side: the addresses show whether the phase lent its own
  // quantities, while the values are taken during the call and stay readable after the phase is
  // gone. The pointers are for comparison only.
  struct Call {
    const Value* x0; // address of the first fraction seen
    std::vector<double> x;
    const Value* rho;
    double rhoValue;
    const Value* amw;
    double amwValue;
  };

  // Counts default construction only. A model made by copying would raise destroyed without
  // raising constructed, so the two counts would no longer match.
  RecordingIdeal() { ++constructed; }
  ~RecordingIdeal() override { ++destroyed; }

  // Takes the address of x[0], so x must hold at least one fraction. The ideal model's own version
  // is not called from here; the call ends in the record.
  void initializeNonPersistents(const Vector& x, const Value& rho, const Value& amw) override {
    Call call{&x[0], {}, &rho, rho.value(), &amw, amw.value()};
    for (std::size_t i = 0; i < x.size(); ++i)
      call.x.push_back(x[i].value());
    calls.push_back(std::move(call));
  }

  // The counters and the list are shared by the phases over this model for the life of the
  // process, so a test that compares counts row by row must call this again for each row.
  static void reset() {
    constructed = 0;
    destroyed = 0;
    calls.clear();
  }

  static inline int constructed = 0;
  static inline int destroyed = 0;
  static inline std::vector<Call> calls;
};

} // namespace phasetest

// A specialization of a global template cannot be declared inside phasetest, hence the closed
// namespace. It must also come before the first use that instantiates
// PhaseGeneric<RecordingIdeal>. The class name turns up in the error trail, and the type name is
// the one the clone test registers.
template <>
struct PhaseGenericNames<phasetest::RecordingIdeal> {
  static constexpr const char* typeName = "PhaseRecordingIdeal";
  static constexpr const char* className = "PhaseGeneric<class RecordingIdeal>";
};

namespace phasetest {
namespace {

using IdealGeneric = PhaseGeneric<Phase::Ideal>;
using KrsGeneric = PhaseGeneric<Phase::Eos<Phase::EosCubic::KwongRedlichSoave>>;
using PrGeneric = PhaseGeneric<Phase::Eos<Phase::EosCubic::PengRobinson>>;
using VdwGeneric = PhaseGeneric<Phase::Eos<Phase::EosCubic::VanDerWaals>>;
using RecordingGeneric = PhaseGeneric<RecordingIdeal>;

// One instance of the template, reachable without its type.
struct Instance {
  const char* typeName;
  const char* className;
  // With a null store the phase is built from the defaults; with a store and the id of an inserted
  // phase it is restored from there.
  std::unique_ptr<Phase::Generic> (*make)(Defaults defaults, int id, Persistency* store);
};

template <class P>
std::unique_ptr<Phase::Generic> makePhase(Defaults defaults, int id, Persistency* store) {
  return std::make_unique<P>(std::move(defaults), id, store, nullptr, nullptr);
}

// The class names are compared letter by letter with error messages, so the word "class" and the
// blank in "> >" matter.
const Instance instances[] = {
    {"PhaseIdeal", "PhaseGeneric<class Phase::Ideal>", &makePhase<IdealGeneric>},
    {"PhaseKwongRedlichSoave",
     "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::KwongRedlichSoave> >",
     &makePhase<KrsGeneric>},
    {"PhasePengRobinson", "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::PengRobinson> >",
     &makePhase<PrGeneric>},
    {"PhaseVanDerWaals", "PhaseGeneric<class Phase::Eos<class Phase::EosCubic::VanDerWaals> >",
     &makePhase<VdwGeneric>},
};

// Creation defaults as an alias presets them; nullptr: no typeP at all.
Defaults withTypeP(const char* typeP) {
  Defaults defaults("P", "test phase");
  // nullptr and "" are different cases: the first leaves the option out, the second sets it to an
  // empty text.
  if (typeP != nullptr) defaults.setString("typeP", typeP);
  return defaults;
}

int modelPhaseType(Phase::Generic& phase) {
  // The reference cast throws std::bad_cast for a model not derived from Phase::Ideal instead of
  // yielding a null pointer. The equation-of-state models pass through here too, so they must keep
  // that base.
  return dynamic_cast<Phase::Ideal&>(phase.model()).phaseType();
}

// The test-only entry that the clone of a test phase needs (it starts from
// the current defaults of the registered type); the library's phase types
// are registered by the library itself.
template <class P>
void registerForClone(const char* name) {
  // The name is looked up first so that running a test again in the same process does not register
  // it twice.
  const auto& known = NodeFactory::typeDescriptors();
  if (std::none_of(known.begin(), known.end(),
                   [&](const TypeDescriptor& d) { return d.name == name; }))
    NodeFactory::registerType<P>(name, "test phase", "phase", false, {},
                                 {StringOption("typeP", "phase type", "vapor", "phaseTypeEnum")});
}

// Every quantity of `expected` has the same value in `actual`.
void expectSameQuantities(const Object& actual, const Object& expected) {
  // Without this check an empty set would let the loop pass with nothing compared. A failing
  // ASSERT leaves only this helper, not the calling test, and quantities that only `actual` has go
  // unnoticed.
  ASSERT_FALSE(expected.quantities().empty());
  for (const auto& [tag, quantity] : expected.quantities()) {
    ASSERT_TRUE(actual.hasQuantity(tag)) << tag;
    EXPECT_EQ(actual.Q(tag).value(), quantity->value()) << tag;
  }
}

// Gives a phase values that no construction gives.
void setDistinctValues(Phase::Generic& phase, double scale) {
  // The numbers are exact in binary, so the tests can compare fractions with EXPECT_EQ. They are
  // no real composition: with scale 1 and five components they run from 0.125 to 0.625 and sum to
  // 1.875.
  phase.ndot = Value(2.5 * scale, "kmol/s");
  phase.rho = Value(700.0 * scale, "kg/m3");
  phase.H = Value(-1.5e7 * scale, "J/kmol");
  for (std::size_t i = 0; i < phase.x.size(); ++i)
    phase.x[i] = Value(0.125 * scale * double(i + 1));
}

class PhaseGenericTest : public BuiltInComponents {
 protected:
  void SetUp() override {
    BuiltInComponents::SetUp();
    RecordingIdeal::reset();
  }
};

TEST_F(PhaseGenericTest, PhaseTypeFromTheOption) {
  const struct {
    const char* typeP; // nullptr: not set
    int phaseType;
    const char* text;
  } cases[] = {
      {nullptr, PhaseType::liquid, "liquid"},
      {"vapor", PhaseType::vapor, "vapor"},
      {"", PhaseType::liquid, "liquid"},
      {"solid", PhaseType::solid, "solid"},
      {"gas", 4, "gas"}, // no such phase type: one past the last
  };
  // The phase and its model must agree on the type in each row. An option left out and an empty
  // one both end as liquid and read back as "liquid", whereas the unknown "gas" keeps its text
  // although its number is 4.
  for (const Instance& instance : instances) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(instance.typeName) + " typeP " +
                   (c.typeP != nullptr ? "\"" + std::string(c.typeP) + "\"" : "not set"));
      const std::unique_ptr<Phase::Generic> phase = instance.make(withTypeP(c.typeP), 0, nullptr);
      EXPECT_EQ(int(phase->phaseType()), c.phaseType);
      EXPECT_EQ(modelPhaseType(*phase), c.phaseType);
      EXPECT_EQ(phase->Object::S("typeP"), c.text);
      EXPECT_EQ(phase->type(), instance.typeName);
      // The option must belong to this phase, not to the defaults it was created from.
      EXPECT_EQ(phase->strings().at("typeP")->parent(), phase.get());
    }
  }
}

// A phase type outside vapour, liquid and solid reaches the ideal model,
// which then has no route to ask.
TEST_F(PhaseGenericTest, IdealModelOfAnUnknownPhaseType) {
  // Nothing throws here: enthalpy, surface tension and fugacity come out as 0, but viscosity as
  // 1e10, so a caller cannot recognise the case by looking for zeros.
  IdealGeneric phase(withTypeP("gas"), 0, nullptr, nullptr, nullptr);
  const Value P = pascal(1e5), T = kelvin(300);
  EXPECT_EQ(phase.calculate_H(P, T).checkuom("J/kmol"), 0.0);
  EXPECT_EQ(phase.mu(P, T).checkuom("Pa*s"), 1e10);
  EXPECT_EQ(phase.sigma(P, T).checkuom("N/m"), 0.0);
  phase.preparefugacity(P, T);
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_EQ(phase.fugacity(i).value(), 0.0) << i;
}

// The stored "typeP" decides, whatever the creation defaults say.
TEST_F(PhaseGenericTest, RestoredWithTheStoredPhaseType) {
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.typeName);
    RecordingStore store;
    store.firstFreeId = 40;
    const std::unique_ptr<Phase::Generic> stored = instance.make(withTypeP("solid"), 0, nullptr);
    // insert returns the id under which the phase was written; the same id and store make the
    // constructor below restore it.
    const int id = stored->insert(store);
    ASSERT_EQ(store.strings.at({id, "typeP"}), "solid");

    // Neither preset is solid, and solid is not the type of an unset option either, so the
    // expected result can only come from the store.
    for (const char* typeP : {"vapor", "liquid"}) {
      const std::unique_ptr<Phase::Generic> restored = instance.make(withTypeP(typeP), id, &store);
      EXPECT_EQ(int(restored->phaseType()), PhaseType::solid) << typeP;
      EXPECT_EQ(modelPhaseType(*restored), PhaseType::solid) << typeP;
      EXPECT_EQ(restored->Object::S("typeP"), "solid") << typeP;
      EXPECT_EQ(restored->type(), instance.typeName) << typeP;
    }
  }
}

TEST_F(PhaseGenericTest, CloneHasAModelOfItsOwn) {
  // Held by pointer so that the source can be destroyed halfway through the test while the clone
  // lives on.
  auto source = std::make_unique<KrsGeneric>(withTypeP("vapor"), 0, nullptr, nullptr, nullptr);
  setDistinctValues(*source, 1.0);
  const std::unique_ptr<Node> node = source->clone();
  auto* copy = dynamic_cast<KrsGeneric*>(node.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type(), "PhaseKwongRedlichSoave");
  EXPECT_EQ(int(copy->phaseType()), PhaseType::vapor);
  EXPECT_EQ(modelPhaseType(*copy), PhaseType::vapor);
  EXPECT_EQ(copy->Object::S("typeP"), "vapor");
  EXPECT_EQ(copy->tag(), "P");
  expectSameQuantities(*copy, *source);
  EXPECT_NE(&copy->model(), &source->model());

  // The clone's composition is its own.
  copy->x[0] = Value(0.9);
  // The source still has 0.125 * 1 * 1 from setDistinctValues; shared storage would show 0.9 here.
  EXPECT_EQ(source->x[0].value(), 0.125);

  // The clone computes on after its source is gone.
  source.reset();
  const Value P = pascal(1e5), T = kelvin(300);
  // Only finiteness is checked below, since the fractions now sum to 0.9 + 0.25 + 0.375 + 0.5 +
  // 0.625 = 2.65 and give no meaningful reference value. The zero density is an edge case of its
  // own.
  copy->prepare(T);
  copy->initializeNonPersistents();
  EXPECT_TRUE(std::isfinite(copy->calculate_P(Value(0.0, "kmol/m3"), T).checkuom("Pa")));
  EXPECT_TRUE(std::isfinite(copy->calculate_rho(P, T).checkuom("kmol/m3")));
}

TEST_F(PhaseGenericTest, InitializeNonPersistentsWithoutComponents) {
  for (const Instance& instance : instances) {
    // The phase must exist before the list is cleared, because construction itself throws without
    // components. For the same reason the list is filled again at the end of each pass.
    const std::unique_ptr<Phase::Generic> phase = instance.make(withTypeP("vapor"), 0, nullptr);
    components.clear();
    EXPECT_EQ(errorOf([&] { phase->initializeNonPersistents(); }),
              std::string("Error was thrown by function: ") + instance.className +
                  "::initializeNonPersistents\nGeneric Run-Time error: No components defined\n");
    fillKernelComponents();
  }

  RecordingGeneric recording(withTypeP("vapor"), 0, nullptr, nullptr, nullptr);
  components.clear();
  EXPECT_EQ(errorOf([&] { recording.initializeNonPersistents(); }),
            "Error was thrown by function: PhaseGeneric<class "
            "RecordingIdeal>::initializeNonPersistents\n"
            "Generic Run-Time error: No components defined\n");
  // The phase refuses before it reaches its model, so nothing was recorded.
  EXPECT_TRUE(RecordingIdeal::calls.empty());
}

TEST_F(PhaseGenericTest, InitializeNonPersistentsHandsTheModelThePhasesValues) {
  RecordingGeneric phase(withTypeP("liquid"), 0, nullptr, nullptr, nullptr);
  setDistinctValues(phase, 1.0);
  // setDistinctValues leaves AMW alone, so it gets its own recognisable number here.
  phase.AMW = Value(30.0, "kg/kmol");
  phase.initializeNonPersistents();
  ASSERT_EQ(RecordingIdeal::calls.size(), 1u);
  // Refers into the static list, so it holds only until the next recorded call or reset. The size
  // check above must stay fatal, as front() on an empty list is undefined.
  const RecordingIdeal::Call& call = RecordingIdeal::calls.front();
  // Views of the phase's own quantities, not copies.
  EXPECT_EQ(call.x0, static_cast<const Value*>(&phase.x[0]));
  EXPECT_EQ(call.x, (std::vector<double>{0.125, 0.25, 0.375, 0.5, 0.625}));
  EXPECT_EQ(call.rho, static_cast<const Value*>(&phase.rho));
  EXPECT_EQ(call.rhoValue, 700.0);
  EXPECT_EQ(call.amw, static_cast<const Value*>(&phase.AMW));
  EXPECT_EQ(call.amwValue, 30.0);
}

// The model made first dies with the failing construction (the leak
// checker of the sanitizer build watches the real models).
TEST_F(PhaseGenericTest, ConstructionWithoutComponentsReleasesTheModel) {
  components.clear();
  for (const Instance& instance : instances) {
    EXPECT_EQ(errorOf([&] { instance.make(withTypeP("vapor"), 0, nullptr); }),
              "Error was thrown by function: Phase::Mass::Mass\n"
              "Generic Run-Time error: no components defined\n")
        << instance.typeName;
  }
  // A constructor that throws never gets its object's destructor run, so the model has to be
  // released by other means. One built and one destroyed shows both that the model existed before
  // the error and that it was freed exactly once. The message is not looked at here.
  errorOf([] { RecordingGeneric phase(withTypeP("vapor"), 0, nullptr, nullptr, nullptr); });
  EXPECT_EQ(RecordingIdeal::constructed, 1);
  EXPECT_EQ(RecordingIdeal::destroyed, 1);
}

TEST_F(PhaseGenericTest, TraceLines) {
  const std::string ctor = "PhaseGeneric<class Phase::Ideal>::PhaseGeneric ";
  const std::string dtor = "PhaseGeneric<class Phase::Ideal>::~PhaseGeneric ";
  // Level 4 shows the entry and the closing lines, level 3 the entry lines only, level 2 neither.
  // The hidden texts are mere beginnings of lines, so a line with any ending counts as a hit.
  const struct {
    int verbosity;
    std::vector<std::string> shown, hidden;
  } cases[] = {
      {4,
       {ctor + "*** Entered\n", ctor + "**** Done with ptype = vapor\n",
        dtor + "*** Entered with 0\n", dtor + "**** Done\n"},
       {}},
      {3,
       {ctor + "*** Entered\n", dtor + "*** Entered with 0\n"},
       {ctor + "**** Done", dtor + "**** Done"}},
      {2, {}, {ctor, dtor}},
  };
  for (const auto& c : cases) {
    const int saved = globalVerbosity;
    // The level is raised only around the short-lived phase, whose own block makes the destructor
    // write its lines before the capture ends.
    globalVerbosity = c.verbosity;
    testing::internal::CaptureStdout();
    { IdealGeneric phase(withTypeP("vapor"), 0, nullptr, nullptr, nullptr); }
    globalVerbosity = saved;
    // The leading line break lets the first line be found like the others: each search starts with
    // a line break and so matches only at the start of a line.
    const std::string out = "\n" + testing::internal::GetCapturedStdout();
    for (const std::string& line : c.shown)
      EXPECT_NE(out.find("\n" + line), std::string::npos) << c.verbosity << ": " << line << out;
    for (const std::string& line : c.hidden)
      EXPECT_EQ(out.find("\n" + line), std::string::npos) << c.verbosity << ": " << line << out;
  }
}

TEST_F(PhaseGenericTest, AssignmentsCopyByTagAndReturnTheLeftHandPhase) {
  const struct {
    const char* what;
    bool move;
  } cases[] = {{"copy", false}, {"move", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two sides differ in model and in phase type, which shows what an assignment leaves
    // alone: the left-hand phase stays a liquid PhaseIdeal.
    IdealGeneric lhs(withTypeP("liquid"), 0, nullptr, nullptr, nullptr);
    PrGeneric rhs(withTypeP("vapor"), 0, nullptr, nullptr, nullptr);
    setDistinctValues(rhs, 2.0);
    Phase::Mass& left = lhs;
    Phase::Mass& right = rhs;
    // The operators take a Phase::Mass, so both sides are used through that base. as_const selects
    // the copying overload; std::move is only a cast, and the right-hand phase is read again
    // below, where x[1] is 0.125 * 2 * 2 = 0.5.
    Phase::Mass& result = c.move ? (left = std::move(right)) : (left = std::as_const(right));
    EXPECT_EQ(&result, &left);
    expectSameQuantities(lhs, rhs);
    EXPECT_EQ(rhs.x[1].value(), 0.5); // the right-hand phase keeps its values
    EXPECT_EQ(lhs.type(), "PhaseIdeal");
    EXPECT_EQ(int(lhs.phaseType()), PhaseType::liquid);
  }
}

TEST_F(PhaseGenericTest, EachModelIsDestroyedOnce) {
  registerForClone<RecordingGeneric>("PhaseRecordingIdeal");
  const struct {
    const char* what;
    bool clone;
    bool sourceFirst;
  } cases[] = {
      {"a phase alone", false, false},
      {"clone destroyed first", true, false},
      {"source destroyed first", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture resets the records once per test, but each row needs counts starting from zero.
    RecordingIdeal::reset();
    auto source =
        std::make_unique<RecordingGeneric>(withTypeP("vapor"), 0, nullptr, nullptr, nullptr);
    std::unique_ptr<Node> copy = c.clone ? source->clone() : nullptr;
    const int models = c.clone ? 2 : 1;
    EXPECT_EQ(RecordingIdeal::constructed, models);
    // When the source goes first, its second reset below does nothing, as does resetting the empty
    // copy in the row without a clone.
    if (c.sourceFirst) source.reset();
    copy.reset();
    source.reset();
    // Fewer than `models` would mean a leak, more a model destroyed twice.
    EXPECT_EQ(RecordingIdeal::destroyed, models);
  }
}

} // namespace
} // namespace phasetest
