#pragma once
// Shared pieces of the stream tests and the stream benchmark:
//   - ScriptedFlash: a flash whose solver codes, iterations, residual,
//     phase fractions, compositions and roots are set by the test, and which
//     records the calls a stream makes on it;
//   - TestStream: a concrete stream over it whose phase layout comes from its
//     creation settings (see below);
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
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Eos.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/streams/Stream.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace streamtest {

using Mode = Vurex::Utility::MassBalanceMode;
using FlashMode = Vurex::Utility::FlashMode;
using PhaseIndex = Vurex::Utility::PhaseIndex;
using PhaseType = Vurex::Utility::PhaseType;
using KrsModel = Phase::Eos<Phase::EosCubic::KwongRedlichSoave>;

// ---- the scripted flash -------------------------------------------------------------

// A solver whose only state is the residual that failed() judges.
class ScriptedSolver : public SolverNleInterface {
 public:
  ScriptedSolver() : SolverNleInterface(nullptr) {}
  // failed() holds when 0.5 r^2 exceeds 0.001.
  void setResidual(double r) {
    n_ = 1;
    F_.assign(1, r);
  }
  void setTolerances(double, double, double, double) override {}
  double ssq(const double* F) const override {
    double s = 0.0;
    for (int i = 0; i < n_; ++i)
      s += F[i] * F[i];
    return 0.5 * s;
  }
  double calculateF() override { return ssq(F_.data()); }
  double calculateFJ() override { return ssq(F_.data()); }
  int solve() override { return 0; }
  std::string message(int code) const override { return "solver says " + std::to_string(code); }
  ResidualMaximum verifySolution() override { return largestResidual(); }
};

class ScriptedFlash : public virtual FlashBase {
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
  int code = 0;
  int iterationCount = 7;
  std::map<int, Vurex::Value> fractions;                 // by PhaseIndex
  std::map<int, std::vector<Vurex::Value>> compositions; // by PhaseIndex
  std::map<int, Vurex::Value> roots;                     // by PhaseIndex; 1 unless set
  ScriptedSolver scriptedSolver;

  // --- record ----------------------------------------------------------------------
  std::vector<SetFlashCall> setFlashCalls;
  std::vector<SolveCall> solveCalls;
  std::vector<std::pair<double, double>> estimates; // (P, T)
  Unknowns unknowns;
  Bounds lower;
  Bounds upper;

  // --- the flash operations ----------------------------------------------------------
  void prepare_Flash_residuals() override {}
  void estimateEquilibrium(const Vurex::Value&, const Vurex::Value&) override {}
  // Stores mode and set-points as the single-phase flash does.
  void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                 bool strict) override {
    setFlashCalls.push_back({mode, first, second, strict});
    flashMode_ = mode;
    switch (mode) {
    case FlashMode::PT:
      Pset_ = first;
      Tset_ = second;
      break;
    case FlashMode::PH:
      Pset_ = first;
      Hset_ = second;
      break;
    case FlashMode::RH:
      rhoset_ = first;
      Hset_ = second;
      break;
    case FlashMode::RT:
      rhoset_ = first;
      Tset_ = second;
      break;
    case FlashMode::PS:
      Pset_ = first;
      Sset_ = second;
      break;
    default:
      if (strict)
        throw ErrorSmartEnum("Flash::setFlash_", "Flash mode",
                             FlashMode::entry(mode).first.c_str());
    }
  }
  int solveFlash(bool simultaneous, bool zeroFlow) override {
    solveCalls.push_back({simultaneous, zeroFlow});
    zero_residuals_ = zeroFlow;
    return simultaneous ? 0 : code;
  }
  std::string solverMessage(int c) override { return "scripted message " + std::to_string(c); }
  void addUnknowns(Unknowns u, Bounds l, Bounds h) override {
    unknowns = std::move(u);
    lower = std::move(l);
    upper = std::move(h);
  }
  SolverNleInterface& solver() override { return scriptedSolver; }
  int iterations() override { return iterationCount; }
  void estimate(const Vurex::Value& P, const Vurex::Value& T) override {
    estimates.emplace_back(P.value(), T.value());
  }
  Vurex::Value& Fraction(PhaseIndex index, bool) override { return fractions[index]; }
  Vector X(PhaseIndex index) override {
    std::vector<Vurex::Value>& x = compositions[index];
    if (x.size() < static_cast<std::size_t>(NCOMPONENTS))
      x.resize(static_cast<std::size_t>(NCOMPONENTS), adimensionalZero);
    return Vector(x);
  }
  Vurex::Value& eosRoot(PhaseIndex index) override {
    auto found = roots.find(index);
    if (found == roots.end()) found = roots.emplace(int(index), adimensionalOne).first;
    return found->second;
  }
  bool converged() override { return !scriptedSolver.failed(); }

  // --- the shared flash state, for the tests ---------------------------------------------
  Vurex::Value& flashT() { return T_; }
  Vurex::Value& flashP() { return P_; }
  Vurex::Value& setT() { return Tset_; }
  Vurex::Value& setP() { return Pset_; }
  Vurex::Value& setH() { return Hset_; }
  Vurex::Value& setRho() { return rhoset_; }
  int& flashMode() { return flashMode_; }
  bool zeroResiduals() const { return zero_residuals_; }
};

// ---- the concrete stream ----------------------------------------------------------------

inline std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

class TestStream : public Stream, public ScriptedFlash {
 public:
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
    postconstruct_(id);
  }

  const std::string& type() const override {
    static const std::string name = "TestStream";
    return name;
  }
  std::unique_ptr<Node> clone() const override {
    auto copy = std::make_unique<TestStream>(creation_, 0, nullptr, nullptr, nullptr);
    copy->Object::operator=(*this);
    copy->registerItems();
    return copy;
  }
  Stream& assign(const Stream& other) override {
    Object::operator=(other);
    return *this;
  }
  Stream& operator=(const Stream& other) override { return assign(other); }
  Mode representation() const override { return representation_; }
  ObjectiveNleAd* objective() override { return nullptr; }
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>&, int) override { return 0; }
  void precompute_isIdeal() override { ++precomputes; }
  // The models at the flash's iterate, as the flashing streams prepare them.
  void prepare_residuals() override {
    for (Phase::Mass* phase : phases_)
      if (auto* generic = dynamic_cast<Phase::Generic*>(phase))
        generic->model().prepare(T_, X(phase->phaseIndex()));
  }

  // The layout members, for the tests.
  Phase::Mass* phase(int i) const { return phases_[static_cast<std::size_t>(i)]; }
  Phase::MassMolarProperties& molar(int i) const {
    return dynamic_cast<Phase::MassMolarProperties&>(*phase(i));
  }
  Phase::MassMolarProperties& total() const {
    return dynamic_cast<Phase::MassMolarProperties&>(*Tphase);
  }
  KrsModel& krs(int i) const {
    return dynamic_cast<KrsModel&>(dynamic_cast<Phase::Generic&>(*phase(i)).model());
  }

  int precomputes = 0;
  std::string seenFlowoption; // the options when the concrete constructor ran
  std::string seenFlashoption;

 private:
  Defaults creation_;
  Mode representation_;
};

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

inline std::unique_ptr<TestStream> makeStream(const Defaults& defaults, int id = 0) {
  return std::make_unique<TestStream>(defaults, id, nullptr, nullptr, nullptr);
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

// Enters the phase types of the stream tests, once per process; the types
// the libraries register themselves are left as they are.
inline void registerTestTypes() {
  static const bool done = [] {
    registerPhase<PhaseGeneric<Phase::Ideal>>("PhaseIdeal", {"vapor", "liquid", "solid"});
    registerPhase<PhaseGeneric<KrsModel>>("PhaseKwongRedlichSoave", {"vapor", "liquid"});
    registerPhase<RecordingIdeal>("RecordingIdeal", {"vapor", "liquid"});
    registerPhase<PhaseSimple>("PhaseSimple", {"vapor", "liquid"});
    registerPhase<MassBasedKrs>("MassBasedKrs", {"vapor"});
    if (!isRegistered("PhaseTotal"))
      NodeFactory::registerType<PhaseTotal>("PhaseTotal", "test total phase", "phase", false);
    if (!isRegistered("RecordingTotal"))
      NodeFactory::registerType<RecordingTotal>("RecordingTotal", "test total phase", "phase",
                                                false);
    if (!isRegistered("PhaseSimpleTotal"))
      NodeFactory::registerType<PhaseSimpleTotal>("PhaseSimpleTotal", "test total phase", "phase",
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

inline std::vector<Vurex::Value> fractionsOf(std::initializer_list<double> values) {
  std::vector<Vurex::Value> result;
  for (double v : values)
    result.emplace_back(v);
  return result;
}

// Sets the molar fractions of a phase.
inline void setComposition(Phase::MassMolar& phase, std::initializer_list<double> values) {
  std::size_t i = 0;
  for (double v : values)
    phase.x[i++] = Vurex::Value(v);
}

// A Kwong-Redlich-Soave vapour and liquid at 320 K and 5 bar, in `mode`.
inline std::unique_ptr<TestStream> krsStream(int mode) {
  auto stream = makeStream(layout("PhaseKwongRedlichSoave<vapor>,PhaseKwongRedlichSoave<liquid>"));
  stream->compositions[PhaseIndex::vapor] = fractionsOf({0.2, 0.5, 0.05, 0.2, 0.05});
  stream->compositions[PhaseIndex::liquid1] = fractionsOf({0.05, 0.05, 0.8, 0.05, 0.05});
  stream->fractions[PhaseIndex::vapor] = Vurex::Value(0.4);
  stream->fractions[PhaseIndex::liquid1] = Vurex::Value(0.6);
  stream->flashT() = Vurex::Value(320.0, "K");
  stream->flashP() = Vurex::Value(5e5, "Pa");
  stream->setP() = Vurex::Value(4e5, "Pa");
  stream->setRho() = Vurex::Value(3.0, "kmol/m3");
  stream->flashMode() = mode;
  // The densities are estimated from the phases' own compositions.
  setComposition(stream->molar(0), {0.2, 0.5, 0.05, 0.2, 0.05});
  setComposition(stream->molar(1), {0.05, 0.05, 0.8, 0.05, 0.05});
  stream->estimateEos(stream->flashP(), stream->flashT());
  return stream;
}

} // namespace streamtest
