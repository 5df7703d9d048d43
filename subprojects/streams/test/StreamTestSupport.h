#pragma once
// Shared pieces of the stream tests and the stream benchmark:
//   - TestStream: a concrete stream whose phase layout comes from its
//     creation settings (see below), built over a real flash class:
//     TestStreamOn<Flash> for a single-phase layout, TestStreamOn<FlashVlT>
//     for a layout of phases beside a separate total phase. The test stream
//     supplies only the stream's half of the flash that the Stream base
//     leaves to the concrete streams (preparation of the phases, the
//     equilibrium residual and estimate) and records the calls a stream
//     makes on its flash;
//   - the phase types it creates, entered in the node factory here;
//   - component lists and small helpers.
//
// Layout settings of a TestStream (string and integer settings of Defaults):
//   "single"          a single-phase stream whose total phase is its only
//                     phase, of this registered type;
//   "phases"          otherwise the phases' types, comma-separated, at
//                     positions 0, 1, ... with tags "P0", "P1", ...;
//   "total"           the separate total phase's type ("PhaseTotal");
//   "slots"           the size of phases_ (the number of phases);
//   "representation"  the stream's MassBalanceMode (1, Nx).

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/core/Vector.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Eos.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/Flash.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/Stream.h"
#include "vurex/streams/StreamTypesGuard.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <concepts>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace streamtest {

using Mode = Vurex::Utility::MassBalanceMode;
using FlashMode = Vurex::Utility::FlashMode;
using PhaseIndex = Vurex::Utility::PhaseIndex;
using PhaseType = Vurex::Utility::PhaseType;
using KrsModel = Phase::Eos<Phase::EosCubic::KwongRedlichSoave>;

inline std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// ---- the test stream --------------------------------------------------------------------

// The layout, the record of the flash calls and access to the shared flash
// state. Abstract: TestStreamOn<F> adds the flash.
class TestStream : public Stream {
 public:
  struct SetFlashCall {
    int mode;
    Vurex::Value first;
    Vurex::Value second;
    bool strict;
  };
  struct SolveCall {
    bool simultaneous;
    bool zeroFlow;
  };

  // --- script ----------------------------------------------------------------------
  // When set, solveFlash reports this code for a sequential solution in place
  // of the solver's own; the solution itself still runs. The solver gives some
  // codes (a plateau, a dubious convergence) only in states that a test
  // cannot set up cheaply, and Stream::go is tested on what it makes of each.
  std::optional<int> reportedCode;

  // --- record: what the stream handed to its flash -----------------------------------
  std::vector<SetFlashCall> setFlashCalls;
  std::vector<SolveCall> solveCalls;
  std::vector<std::pair<double, double>> estimates; // (P, T)
  Unknowns unknowns;                                // as postconstruct_ handed them
  Bounds lower;
  Bounds upper;
  int precomputes = 0;
  std::string seenFlowoption; // the options when the concrete constructor ran
  std::string seenFlashoption;

  // --- Stream and Model ----------------------------------------------------------------
  const std::string& type() const override {
    static const std::string name = "TestStream";
    return name;
  }
  using Stream::operator=;
  Mode representation() const override { return representation_; }
  void precompute_isIdeal() override { ++precomputes; }

  // --- the shared flash state, for the tests ---------------------------------------------
  Vurex::Value& flashT() { return T_; }
  Vurex::Value& flashP() { return P_; }
  Vurex::Value& setT() { return Tset_; }
  Vurex::Value& setP() { return Pset_; }
  Vurex::Value& setH() { return Hset_; }
  Vurex::Value& setS() { return Sset_; }
  Vurex::Value& setRho() { return rhoset_; }
  int& flashMode() { return flashMode_; }
  bool zeroResiduals() const { return zero_residuals_; }

  // --- the layout, for the tests ------------------------------------------------------------
  Phase::Mass* phase(int i) const { return phases_[static_cast<std::size_t>(i)]; }
  Phase::MassMolarProperties& molar(int i) const {
    return dynamic_cast<Phase::MassMolarProperties&>(*phase(i));
  }
  Phase::MassMolarProperties& total() const { return *totalProperties(); }
  KrsModel& krs(int i) const {
    return dynamic_cast<KrsModel&>(dynamic_cast<Phase::Generic&>(*phase(i)).model());
  }

 protected:
  // Builds the layout; the concrete class hands the unknowns to its flash
  // once the flash exists.
  TestStream(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root),
        seenFlowoption(flowoption.value()), seenFlashoption(flashoption.value()),
        creation_(defaults), representation_(defaults.hasInteger("representation")
                                                 ? Mode(defaults.getInteger("representation"))
                                                 : Mode(Mode::Nx)) {
    const std::string single = defaults.getString("single");
    if (!single.empty()) {
      phases_.resize(1);
      Tphase = addPhase(single, "Tphase", "Total phase", 0, store);
    } else {
      const std::vector<std::string> types = splitList(defaults.getString("phases"));
      phases_.resize(defaults.hasInteger("slots")
                         ? static_cast<std::size_t>(defaults.getInteger("slots"))
                         : types.size());
      const std::string total =
          defaults.hasString("total") ? defaults.getString("total") : "PhaseTotal";
      Tphase = addPhase(total, "Tphase", "Total phase", -1, store);
      if (auto* linked = dynamic_cast<Phase::Total*>(Tphase)) linked->setStream(this);
      for (std::size_t i = 0; i < types.size(); ++i)
        addPhase(types[i], "P" + std::to_string(i), "Phase " + std::to_string(i), int(i), store);
    }
  }

  // The total phase's mole fractions, the stream's composition z; null when
  // the total phase describes itself by mass only.
  std::vector<Quantity>* totalComposition() const {
    auto* molarTotal = dynamic_cast<Phase::MassMolar*>(Tphase);
    return molarTotal == nullptr ? nullptr : &molarTotal->x;
  }

  Defaults creation_;

 private:
  Mode representation_;
};

// A TestStream over the flash class F: Flash for a single phase, FlashVlT
// (or another vapour-liquid flash) for two phases. Everything the flash
// computes (set-points, estimates, the solution, fractions, compositions and
// roots) is F's own; the overrides of F's operations below only record the
// call before passing it on.
template <class F>
class TestStreamOn final : public TestStream, public F {
 public:
  static constexpr bool twoPhase = std::derived_from<F, FlashVl>;

  TestStreamOn(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), TestStream(defaults, id, store, parent, root) {
    if constexpr (twoPhase) {
      // Phase 0 and phase 1 are the flash's two phases, as in every
      // two-phase stream; further phases get no fraction.
      if (phases_.size() >= 2 && phases_[0] != nullptr && phases_[1] != nullptr) {
        this->phaseIndexV_ = phases_[0]->phaseIndex();
        this->phaseIndexL_ = phases_[1]->phaseIndex();
      }
    } else {
      // A mass-only phase has no molar composition; its mass fractions stand
      // in, and no property model ever asks for them.
      this->x_ = &Tphase->fracs();
    }
    postconstruct_(id);
  }

  std::unique_ptr<Node> clone() const override {
    auto copy = std::make_unique<TestStreamOn>(creation_, 0, nullptr, nullptr, nullptr);
    copy->Object::operator=(*this);
    copy->registerItems();
    return copy;
  }
  ObjectiveNleAd* objective() override { return this; }

  // --- the stream's half of the flash ---------------------------------------------------
  // The flash's own refresh, then the phases' compositions from the unknowns
  // (the split of z for two phases, the sum of the fractions for one), then
  // the property models at the flash temperature.
  void prepare_residuals() override {
    this->prepare_Flash_residuals();
    if constexpr (twoPhase) {
      if (std::vector<Quantity>* z = totalComposition()) this->calculateSplit(Vector(*z));
    } else {
      this->xSum_ = adimensionalZero;
      for (const Quantity& x : *this->x_)
        this->xSum_ += x;
    }
    for (Phase::Mass* phase : phases_)
      if (auto* generic = dynamic_cast<Phase::Generic*>(phase))
        generic->model().prepare(T_, this->X(phase->phaseIndex()));
  }
  // Two phases: the Rachford-Rice residual; one phase has no equilibrium.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override {
    if constexpr (twoPhase) {
      residuals[static_cast<std::size_t>(offset)] = this->calculateResidualsRrg();
      return 1;
    } else {
      return 0;
    }
  }
  // Two phases: the split at the K-values the flash has just estimated, so
  // that the first evaluation sees which components each phase holds (the
  // flash refreshes the K-values of those only).
  void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) override {
    F::estimateEquilibrium(P, T);
    if constexpr (twoPhase) {
      if (std::vector<Quantity>* z = totalComposition()) this->calculateSplit(Vector(*z));
    }
  }

  // --- F's operations, recorded -----------------------------------------------------------
  void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                 bool strict) override {
    setFlashCalls.push_back({mode, first, second, strict});
    F::setFlash_(mode, first, second, strict);
  }
  void estimate(const Vurex::Value& P, const Vurex::Value& T) override {
    estimates.emplace_back(P.value(), T.value());
    F::estimate(P, T);
  }
  int solveFlash(bool simultaneous, bool zeroFlow) override {
    solveCalls.push_back({simultaneous, zeroFlow});
    const int code = F::solveFlash(simultaneous, zeroFlow);
    return reportedCode && !simultaneous ? *reportedCode : code;
  }
  // The lists are F's to empty: the record keeps copies of the references.
  void addUnknowns(Unknowns u, Bounds l, Bounds h) override {
    unknowns = u;
    lower = l;
    upper = h;
    F::addUnknowns(std::move(u), std::move(l), std::move(h));
  }

  // --- the vapour-liquid flash's unknown, for the tests ----------------------------------
  Vurex::Value& alfa() requires twoPhase { return this->alfa_; }
};

using SinglePhaseTestStream = TestStreamOn<Flash>;
using TwoPhaseTestStream = TestStreamOn<FlashVlT>;

// Creation settings of a stream of separate total phase and these phases.
inline Defaults layout(const std::string& phases, const std::string& tag = "S1") {
  Defaults defaults(tag, "test stream");
  defaults.setString("phases", phases);
  return defaults;
}
// Creation settings of a single-phase stream.
inline Defaults singleLayout(const std::string& type, const std::string& tag = "S1") {
  Defaults defaults(tag, "test stream");
  defaults.setString("single", type);
  return defaults;
}

// The test stream of these settings: single-phase over Flash, otherwise
// over FlashVlT.
inline std::unique_ptr<TestStream> makeStream(const Defaults& defaults, int id = 0,
                                              Persistency* store = nullptr) {
  if (!defaults.getString("single").empty())
    return std::make_unique<SinglePhaseTestStream>(defaults, id, store, nullptr, nullptr);
  return std::make_unique<TwoPhaseTestStream>(defaults, id, store, nullptr, nullptr);
}
// A stream of separate total phase and phases, typed for access to its
// vapour-liquid flash.
inline std::unique_ptr<TwoPhaseTestStream> makeTwoPhaseStream(const Defaults& defaults) {
  return std::make_unique<TwoPhaseTestStream>(defaults, 0, nullptr, nullptr, nullptr);
}

// ---- phase types --------------------------------------------------------------------------

// Phases that log the order in which they are initialised after a restore.
inline std::vector<std::string>& initialisations() {
  static std::vector<std::string> log;
  return log;
}

class RecordingIdeal : public PhaseGeneric<Phase::Ideal> {
 public:
  using PhaseGeneric<Phase::Ideal>::PhaseGeneric;
  const std::string& type() const override {
    static const std::string name = "RecordingIdeal";
    return name;
  }
  void initializeNonPersistents() override {
    initialisations().push_back(tag());
    PhaseGeneric<Phase::Ideal>::initializeNonPersistents();
  }
};

class RecordingTotal : public PhaseTotal {
 public:
  using PhaseTotal::PhaseTotal;
  const std::string& type() const override {
    static const std::string name = "RecordingTotal";
    return name;
  }
  void initializeNonPersistents() override {
    initialisations().push_back(tag());
    PhaseTotal::initializeNonPersistents();
  }
};

// An equation-of-state phase that describes itself on a mass basis, which
// no equation-of-state phase may.
class MassBasedKrs : public PhaseGeneric<KrsModel> {
 public:
  using PhaseGeneric<KrsModel>::PhaseGeneric;
  const std::string& type() const override {
    static const std::string name = "MassBasedKrs";
    return name;
  }
  Mode representation() const override { return Mode::Mw; }
};

inline bool isRegistered(const std::string& name) {
  const auto& known = NodeFactory::typeDescriptors();
  return std::any_of(known.begin(), known.end(),
                     [&](const TypeDescriptor& d) { return d.name == name; });
}

template <class P>
void registerPhase(const std::string& name, const std::vector<std::string>& phaseTypes) {
  if (isRegistered(name)) return;
  NodeFactory::registerType<P>(name, "test phase", "phase", false, {},
                               {StringOption("typeP", "phase type", "liquid", "phaseTypeEnum")});
  for (const std::string& phaseType : phaseTypes) {
    Defaults presets;
    presets.setString("typeP", phaseType);
    NodeFactory::registerAlias(name, name + "<" + phaseType + ">", "test phase", presets);
  }
}

// Enters the test-only phase types of the stream tests, once per process.
// The phase and stream types of the libraries come from their own
// registrations, which asking for their counters links into the program.
inline void registerTestTypes() {
  static const bool done = [] {
    if (phaseTypeRegistrations() == 0 || streamTypeRegistrations() == 0)
      throw std::logic_error("the phase and stream types are not registered");
    registerPhase<RecordingIdeal>("RecordingIdeal", {"vapor", "liquid"});
    registerPhase<MassBasedKrs>("MassBasedKrs", {"vapor"});
    if (!isRegistered("RecordingTotal"))
      NodeFactory::registerType<RecordingTotal>("RecordingTotal", "test total phase", "phase",
                                                false);
    if (!isRegistered("NotAPhase"))
      NodeFactory::registerType<Object>("NotAPhase", "an object that is no phase", "option", false);
    return true;
  }();
  (void)done;
}

// ---- components ---------------------------------------------------------------------------

// Water with the solid flag set, to show that solids do not vaporise.
class SolidWater : public purecomps::water {
 public:
  using purecomps::water::water;
  bool isSolid() const override { return true; }
};

// Sets the molar fractions of a phase.
inline void setComposition(Phase::MassMolar& phase, std::initializer_list<double> values) {
  std::size_t i = 0;
  for (double v : values)
    phase.x[i++] = Vurex::Value(v);
}

// The set-points of krsStream's flash in `mode`: 4 bar or 3 kmol/m3, and
// 320 K or -1e8 J/kmol.
inline std::pair<Vurex::Value, Vurex::Value> krsSetPoints(int mode) {
  const bool densityMode = mode == FlashMode::RH || mode == FlashMode::RT;
  const bool enthalpyMode = mode == FlashMode::PH || mode == FlashMode::RH;
  return {densityMode ? Vurex::Value(3.0, "kmol/m3") : Vurex::Value(4e5, "Pa"),
          enthalpyMode ? Vurex::Value(-1e8, "J/kmol") : Vurex::Value(320.0, "K")};
}

// A Kwong-Redlich-Soave vapour and liquid, flashed in `mode` at the
// set-points of krsSetPoints, estimated at 320 K and 5 bar and left at that
// iterate with 0.4 of the stream in the vapour. The stream's composition is
// 0.4 of the vapour's and 0.6 of the liquid's below, the compositions from
// which the densities are estimated; the flash's own split follows from its
// K-values.
inline std::unique_ptr<TwoPhaseTestStream> krsStream(int mode) {
  auto stream =
      makeTwoPhaseStream(layout("PhaseKwongRedlichSoave<vapor>,PhaseKwongRedlichSoave<liquid>"));
  setComposition(stream->molar(0), {0.2, 0.5, 0.05, 0.2, 0.05});
  setComposition(stream->molar(1), {0.05, 0.05, 0.8, 0.05, 0.05});
  setComposition(stream->total(), {0.11, 0.23, 0.5, 0.11, 0.05});
  const auto [first, second] = krsSetPoints(mode);
  stream->setFlash_(mode, first, second, true);
  const Vurex::Value T(320.0, "K");
  const Vurex::Value P(5e5, "Pa");
  stream->estimate(P, T);
  stream->flashT() = T;
  stream->flashP() = P;
  stream->alfa() = Vurex::Value(0.4);
  return stream;
}

} // namespace streamtest
