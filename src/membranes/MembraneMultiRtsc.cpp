// The co-current and counter-current cascades of two-side RTSC membrane
// modules: their items, their wiring, the stage inputs before every pass,
// the stage cut after it and the cuts of the counter-current arrangement.

#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti22Rtsc.h"
#include "membranes/MembraneMulti22RtscCoflow.h"
#include "membranes/MembraneMulti22RtscCounterflow.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <climits>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr const char* source = "MembraneMultiRtsc";
constexpr const char* sourceDirectory = "src/membranes/";
const std::string streamType = "StreamVapor";

const Value& molarFlow(Object& flowsheet, const std::string& tag, const char* caller) {
  auto* stream = my_cast<Stream*>(&flowsheet.at(tag), caller);
  return my_cast<Phase::MassMolar*>(stream->totalPhase(), caller)->ndot;
}

std::string numbered(const char* prefix, int i) {
  return prefix + std::to_string(i);
}

} // namespace

// ---- the shared part ---------------------------------------------------------------------

MembraneMulti22Rtsc::MembraneMulti22Rtsc(const char* constructor, Defaults defaults, int id,
                                         Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root), A("A", "Membrane area", 1.0, "m2", this),
      deltaPretentate("deltaPretentate", "Retentate compartment pressure drop", 0.0, "Pa", this),
      deltaPpermeate("deltaPpermeate", "Permeate compartment pressure drop", 0.0, "Pa", this),
      stageCut("stageCut", "Fraction of feed to permeate", 0.1, "", this),
      stages("stages", "total number of stages", 10, this) {
  withCallerTrail(constructor, [&] {
    stages = retrieveInteger(defaults, id, store, "stages", 1, INT_MAX, 10);
    addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
    for (Quantity* q : {&A, &deltaPretentate, &deltaPpermeate, &stageCut})
      addQuantity(*q);
    addInteger(stages);
    A.setInput();
    deltaPretentate.setInput();
    deltaPpermeate.setInput();
    stageCut.setOutput();
  });
}

MembraneMulti22Rtsc::~MembraneMulti22Rtsc() = default;

std::string MembraneMulti22Rtsc::stagename(int i) const {
  const std::string self = type() + "::stagename";
  requireInvariant(i >= 1, self.c_str(), "i>=1", source, sourceDirectory);
  requireInvariant(i <= stages.value(), self.c_str(), "i<=stages.value()", source, sourceDirectory);
  return numbered("GM", i);
}

Membrane22Rtsc& MembraneMulti22Rtsc::stage(int i, const char* caller) {
  return *my_cast<Membrane22Rtsc*>(&at(stagename(i)), caller);
}

void MembraneMulti22Rtsc::makeUserEquations(AssignmentPosition&) {}

void MembraneMulti22Rtsc::addStages_(const Defaults& defaults) {
  for (int i = 1; i <= stages.value(); ++i)
    addUnit("Membrane22Rtsc", defaults.forChild(stagename(i), "Gas membrane unit"));
}

void MembraneMulti22Rtsc::addStream_(const Defaults& defaults, const std::string& tag,
                                     const std::string& description, const std::string& fromTag,
                                     const std::string& fromPort, const std::string& toTag,
                                     const std::string& toPort) {
  addStream(streamType, defaults.forChild(tag, description), fromTag, fromPort, toTag, toPort);
}

void MembraneMulti22Rtsc::registerPortSynonyms_() {
  registerSynonym("retein", "in1");
  registerSynonym("permin", "in2");
  registerSynonym("reteout", "out1");
  registerSynonym("permout", "out2");
}

void MembraneMulti22Rtsc::resolve_(const std::string& permeate, const char* caller) {
  const auto n = static_cast<std::size_t>(stages.value());
  if (stageUnits_.size() == n && permeateFlow_ != nullptr) return;
  stageUnits_.clear();
  for (int i = 1; i <= stages.value(); ++i)
    stageUnits_.push_back(&stage(i, caller));
  feedFlow_ = &molarFlow(*this, "FEED", caller);
  sweepFlow_ = &molarFlow(*this, "PERMEATESWEEP", caller);
  permeateFlow_ = &molarFlow(*this, permeate, caller);
}

void MembraneMulti22Rtsc::passToStages_(const std::string& permeate, const char* caller) {
  resolve_(permeate, caller);
  const double share = 1.0 / static_cast<double>(stageUnits_.size());
  for (Membrane22Rtsc* unit : stageUnits_) {
    Membrane22Rtsc& gm = *unit;
    gm.deltaPretentate = deltaPretentate * share;
    gm.deltaPpermeate = deltaPpermeate * share;
    gm.A = A * share;
    for (std::size_t j = 0; j < permeance.size(); ++j)
      gm.permeance[j] = permeance[j];
  }
}

void MembraneMulti22Rtsc::collectStageCut_(const std::string& permeate, const char* caller) {
  resolve_(permeate, caller);
  stageCut = *permeateFlow_ / (*feedFlow_ + *sweepFlow_);
  incrementCalculations();
}

void MembraneMulti22Rtsc::markStageInputsAsOutputs_(const char* caller) {
  for (int i = 1; i <= stages.value(); ++i) {
    Membrane22Rtsc& gm = stage(i, caller);
    for (Quantity* q : {&gm.deltaPretentate, &gm.deltaPpermeate, &gm.A}) {
      q->clearInput();
      q->setOutput();
    }
    for (Quantity& q : gm.permeance) {
      q.clearInput();
      q.setOutput();
    }
  }
}

// ---- co-current ------------------------------------------------------------------------------

MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow(Defaults defaults, int id, Persistency* store,
                                                     Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Rtsc("MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow", defaults, id,
                          store, parent, root),
      permeateProduct_(numbered("PERMEATE", stages.value())) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    if (store == nullptr) {
      const int n = stages.value();
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      addStages_(defaults);
      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      for (int i = 1; i < n; ++i) {
        addStream_(defaults, numbered("RETENTATE", i), "Retentate from membrane", stagename(i),
                   "reteout", stagename(i + 1), "retein");
        addStream_(defaults, numbered("PERMEATE", i), "Permeate from membrane", stagename(i),
                   "permout", stagename(i + 1), "permin");
      }
      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream_(defaults, "FEED", "Membrane main retentate feed", "source", "out", stagename(1),
                 "retein");
      addStream_(defaults, "PERMEATESWEEP", "Membrane permate sweep feed", "source", "out",
                 stagename(1), "permin");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      addStream_(defaults, numbered("RETENTATE", n), "Retentate from membrane", stagename(n),
                 "reteout", "sink", "in");
      addStream_(defaults, numbered("PERMEATE", n), "Permeate from membrane", stagename(n),
                 "permout", "sink", "in");
    }
    registerPortSynonyms_();
  });
}

MembraneMulti22RtscCoflow::~MembraneMulti22RtscCoflow() = default;

const std::string& MembraneMulti22RtscCoflow::permeateProduct() const {
  return permeateProduct_;
}

const std::string& MembraneMulti22RtscCoflow::type() const {
  static const std::string name = "MembraneMulti22RtscCoflow";
  return name;
}

void MembraneMulti22RtscCoflow::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(permeateProduct(), self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCoflow::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { collectStageCut_(permeateProduct(), self); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCoflow::setup() {
  constexpr const char* self = "MembraneMulti22RtscCoflow::setup";
  withCallerTrail(self, [&] { markStageInputsAsOutputs_(self); });
}

// ---- counter-current -------------------------------------------------------------------------

MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow(Defaults defaults, int id,
                                                               Persistency* store, Node* parent,
                                                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Rtsc("MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow",
                          defaults, id, store, parent, root) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    if (store == nullptr) {
      const int n = stages.value();
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      addStages_(defaults);
      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      addStream_(defaults, "RETENTATE1", "Retentate from membrane", stagename(1), "reteout",
                 stagename(2), "retein");
      for (int i = 2; i < n; ++i) {
        addStream_(defaults, numbered("RETENTATE", i), "Retentate from membrane", stagename(i),
                   "reteout", stagename(i + 1), "retein");
        addStream_(defaults, numbered("PERMEATE", i), "Permeate from membrane", stagename(i),
                   "permout", stagename(i - 1), "permin");
      }
      addStream_(defaults, numbered("PERMEATE", n), "Permeate from membrane", stagename(n),
                 "permout", stagename(n - 1), "permin");
      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream_(defaults, "FEED", "Membrane main retentate feed", "source", "out", stagename(1),
                 "retein");
      addStream_(defaults, "PERMEATESWEEP", "Membrane permate sweep feed", "source", "out",
                 stagename(n), "permin");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      addStream_(defaults, numbered("RETENTATE", n), "Retentate from membrane", stagename(n),
                 "reteout", "sink", "in");
      addStream_(defaults, "PERMEATE1", "Permeate from membrane", stagename(1), "permout", "sink",
                 "in");
    }
    registerPortSynonyms_();
  });
}

MembraneMulti22RtscCounterflow::~MembraneMulti22RtscCounterflow() = default;

const std::string& MembraneMulti22RtscCounterflow::permeateProduct() const {
  static const std::string tag = "PERMEATE1";
  return tag;
}

const std::string& MembraneMulti22RtscCounterflow::type() const {
  static const std::string name = "MembraneMulti22RtscCounterflow";
  return name;
}

int MembraneMulti22RtscCounterflow::sequential() const {
  const int n = stages.value();
  return n + n / 2;
}

void MembraneMulti22RtscCounterflow::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (isPristine()) {
      VUREX_TRACE(verbosity_, 4, self, "Initializing streams to be cut");
      // The sweep as the enclosing flowsheet delivers it.
      const auto& sweep = *my_cast<Stream*>(inlet(1), self);
      const int n = stages.value();
      for (int i = 2; i <= n; ++i) {
        auto& torn = *my_cast<Stream*>(&at(numbered("PERMEATE", i) + "bis"), self);
        torn = sweep;
        torn.pressure = sweep.pressure - deltaPpermeate * (static_cast<double>(i - 1) / n);
      }
    }
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(permeateProduct(), self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCounterflow::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { collectStageCut_(permeateProduct(), self); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCounterflow::setup() {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::setup";
  // Ten below the usual levels: these lines show at every ordinary verbosity.
  VUREX_TRACE(verbosity_, -7, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    markStageInputsAsOutputs_(self);
    VUREX_TRACE(verbosity_, -6, self, "Cutting cut streams");
    for (int i = 2; i <= stages.value(); ++i)
      addCut(numbered("PERMEATE", i));
  });
  VUREX_TRACE(verbosity_, -6, self, "Done");
}
