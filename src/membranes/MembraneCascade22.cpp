// What the cascades of two-side membrane modules share: their items, their
// co-current and counter-current wiring, the stage inputs before every pass,
// the stage cut after it and the cuts of the counter-current arrangement;
// made for the RTSC and the linear-average stages.

#include "membranes/MembraneCascade22.h"

#include "membranes/Membrane22Linear.h"
#include "membranes/Membrane22Rtsc.h"
#include "membranes/StageInputEdits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/TypeDescriptor.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <climits>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::withCallerTrail;

namespace {

// Runs a membrane as a chain of stages in a flowsheet. The constructor reads the stage count,
// which build_ needs to add and wire the stages; passToStages_ then hands down the inputs before a
// pass, and collectStageCut_ reads the outer streams after it. Counter-current permeates run back
// against the retentate and are cut: startTornPermeates_ gives them first values,
// recordPermeateSides_ notes both ends of each stage after a pass, and accumulateTornPermeates_
// uses that note once to correct them.
constexpr const char* sourceDirectory = "src/membranes/";
const std::string streamType = "StreamVapor";

// Returns a reference into the stream's total phase, since stageUnits_ keeps the address to read
// the current flow later.
const Value& molarFlow(Object& flowsheet, const std::string& tag, const char* caller) {
  auto* stream = my_cast<Stream*>(&flowsheet.at(tag), caller);
  return my_cast<Phase::MassMolar*>(stream->totalPhase(), caller)->ndot;
}

std::string numbered(const char* prefix, int i) {
  return prefix + std::to_string(i);
}
} // namespace

template <>
const char* MembraneCascade22<Membrane22Rtsc>::stageType_() {
  return "Membrane22Rtsc";
}
template <>
const char* MembraneCascade22<Membrane22Rtsc>::source_() {
  return "MembraneMultiRtsc";
}
template <>
const char* MembraneCascade22<Membrane22Linear>::stageType_() {
  return "Membrane22Linear";
}
template <>
const char* MembraneCascade22<Membrane22Linear>::source_() {
  return "MembraneMultiLinear";
}

template <class Stage>
MembraneCascade22<Stage>::MembraneCascade22(const char* constructor, Defaults defaults, int id,
                                            Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  withCallerTrail(constructor, [&] {
    stages = retrieveInteger(defaults, id, store, "stages", 1, maxStageCount + 1, 10);
    addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
    for (const Quantity& q : permeance)
      boundInput(q, Range::positive);
  });
}

template <class Stage>
MembraneCascade22<Stage>::~MembraneCascade22() = default;

// Stages count from 1 at the feed end, so the third is "GM3". The invariants also catch a
// neighbour i + 1 or i - 1 beyond the chain.
template <class Stage>
std::string MembraneCascade22<Stage>::stagename(int i) const {
  const std::string self = type() + "::stagename";
  requireInvariant(i >= 1, self.c_str(), "i>=1", source_(), sourceDirectory);
  requireInvariant(i <= stages.value(), self.c_str(), "i<=stages.value()", source_(),
                   sourceDirectory);
  return numbered("GM", i);
}

template <class Stage>
Stage& MembraneCascade22<Stage>::stage(int i, const char* caller) {
  return *my_cast<Stage*>(&at(stagename(i)), caller);
}

// Stages and streams are added only without a store; the synonyms are registered either way. The
// stages come first because the wiring refers to them by name.
template <class Stage>
void MembraneCascade22<Stage>::build_(Flow flow, const Defaults& defaults, Persistency* store,
                                      const char* constructor) {
  if (store == nullptr) {
    VUREX_TRACE(verbosity_, 3, constructor, "Define unit operations");
    addStages_(defaults, flow == Flow::coCurrent ? 1 : stages.value());
    if (flow == Flow::coCurrent)
      wireCoCurrent_(defaults, constructor);
    else
      wireCounterCurrent_(defaults, constructor);
  }
  registerSynonym("retein", "in1");
  registerSynonym("permin", "in2");
  registerSynonym("reteout", "out1");
  registerSynonym("permout", "out2");
}

template <class Stage>
void MembraneCascade22<Stage>::addStages_(const Defaults& defaults, int sweepStage) {
  for (int i = 1; i <= stages.value(); ++i) {
    Defaults stageDefaults = defaults.forChild(stagename(i), "Gas membrane unit");
    // A stage model without that setting leaves it unread, so a case whose
    // stages ignore it refuses it.
    if (i == sweepStage) stageDefaults.passStringAs("sweepStageDrivingForce", "drivingForce");
    addUnit(stageType_(), stageDefaults);
  }
}

template <class Stage>
void MembraneCascade22<Stage>::addStream_(const Defaults& defaults, const std::string& tag,
                                          const std::string& description,
                                          const std::string& fromTag, const std::string& fromPort,
                                          const std::string& toTag, const std::string& toPort) {
  addStream(streamType, defaults.forChild(tag, description), fromTag, fromPort, toTag, toPort);
}

// Both sides run from stage i to i + 1, so no loop arises. With one stage the loop adds nothing,
// and the feed, sweep and products all meet at GM1.
template <class Stage>
void MembraneCascade22<Stage>::wireCoCurrent_(const Defaults& defaults, const char* constructor) {
  const int n = stages.value();
  VUREX_TRACE(verbosity_, 3, constructor, "Define stream objects and connect");
  for (int i = 1; i < n; ++i) {
    addStream_(defaults, numbered("RETENTATE", i), "Retentate from membrane", stagename(i),
               "reteout", stagename(i + 1), "retein");
    addStream_(defaults, numbered("PERMEATE", i), "Permeate from membrane", stagename(i), "permout",
               stagename(i + 1), "permin");
  }
  VUREX_TRACE(verbosity_, 4, constructor, "Setting input streams");
  addStream_(defaults, "FEED", "Membrane main retentate feed", "source", "out", stagename(1),
             "retein");
  addStream_(defaults, "PERMEATESWEEP", "Membrane permate sweep feed", "source", "out",
             stagename(1), "permin");
  VUREX_TRACE(verbosity_, 4, constructor, "Setting output streams");
  addStream_(defaults, numbered("RETENTATE", n), "Retentate from membrane", stagename(n), "reteout",
             "sink", "in");
  addStream_(defaults, numbered("PERMEATE", n), "Permeate from membrane", stagename(n), "permout",
             "sink", "in");
}

// Retentate runs from stage i to i + 1, permeate from i to i - 1. With three stages the loop runs
// for i = 2 alone; RETENTATE1 and PERMEATE3 stand outside it because their counterparts PERMEATE1
// and RETENTATE3 are products. Needs at least two stages, since stagename(2) is asked for whatever
// the count.
template <class Stage>
void MembraneCascade22<Stage>::wireCounterCurrent_(const Defaults& defaults,
                                                   const char* constructor) {
  const int n = stages.value();
  VUREX_TRACE(verbosity_, 3, constructor, "Define stream objects and connect");
  addStream_(defaults, "RETENTATE1", "Retentate from membrane", stagename(1), "reteout",
             stagename(2), "retein");
  for (int i = 2; i < n; ++i) {
    addStream_(defaults, numbered("RETENTATE", i), "Retentate from membrane", stagename(i),
               "reteout", stagename(i + 1), "retein");
    addStream_(defaults, numbered("PERMEATE", i), "Permeate from membrane", stagename(i), "permout",
               stagename(i - 1), "permin");
  }
  addStream_(defaults, numbered("PERMEATE", n), "Permeate from membrane", stagename(n), "permout",
             stagename(n - 1), "permin");
  VUREX_TRACE(verbosity_, 4, constructor, "Setting input streams");
  addStream_(defaults, "FEED", "Membrane main retentate feed", "source", "out", stagename(1),
             "retein");
  addStream_(defaults, "PERMEATESWEEP", "Membrane permate sweep feed", "source", "out",
             stagename(n), "permin");
  VUREX_TRACE(verbosity_, 4, constructor, "Setting output streams");
  addStream_(defaults, numbered("RETENTATE", n), "Retentate from membrane", stagename(n), "reteout",
             "sink", "in");
  addStream_(defaults, "PERMEATE1", "Permeate from membrane", stagename(1), "permout", "sink",
             "in");
}

template <class Stage>
const std::vector<Stage*>& MembraneCascade22<Stage>::stageUnits_(const char* caller) {
  const auto n = static_cast<std::size_t>(stages.value());
  // The stages and flow addresses are looked up once and reused while the stage count stays the
  // same. permeateFlow_ is assigned last, so a first lookup that throws halfway leaves it null and
  // the next call starts over.
  if (stageList_.size() == n && permeateFlow_ != nullptr) return stageList_;
  stageList_.clear();
  for (int i = 1; i <= stages.value(); ++i)
    stageList_.push_back(&stage(i, caller));
  feedFlow_ = &molarFlow(*this, "FEED", caller);
  sweepFlow_ = &molarFlow(*this, "PERMEATESWEEP", caller);
  permeateFlow_ = &molarFlow(*this, permeateProduct(), caller);
  return stageList_;
}

template <class Stage>
void MembraneCascade22<Stage>::passToStages_(const char* caller) {
  const std::vector<Stage*>& units = stageUnits_(caller);
  // Area and pressure drops are divided evenly, permeances passed whole: A = 100 over ten stages
  // gives each 10. stageInputs_ works out the same values, so a change to the split belongs in
  // both.
  const double share = 1.0 / static_cast<double>(units.size());
  for (Stage* unit : units) {
    Stage& gm = *unit;
    gm.deltaPretentate = deltaPretentate * share;
    gm.deltaPpermeate = deltaPpermeate * share;
    gm.A = A * share;
    for (std::size_t j = 0; j < permeance.size(); ++j)
      gm.permeance[j] = permeance[j];
  }
}

template <class Stage>
void MembraneCascade22<Stage>::collectStageCut_(const char* caller) {
  // Called for the flow addresses it fills in, not for its list. Feed 10, sweep 2 and permeate 5
  // give a cut of (5 - 2) / 10 = 0.3.
  stageUnits_(caller);
  // The feed's share moved onto the sweep, as the stages' own cuts count it.
  if (feedFlow_->value() > 0.0)
    stageCut = (*permeateFlow_ - *sweepFlow_) / *feedFlow_;
  else
    stageCut = Vurex::Value(0.0);
  incrementCalculations();
}

template <class Stage>
StageInputs MembraneCascade22<Stage>::stageInputs_(const char* caller) {
  const std::vector<Stage*>& units = stageUnits_(caller);
  const double share = 1.0 / static_cast<double>(units.size());
  StageInputs set;
  // The order matters: the loop below addresses these three as 0 to 2 and permeance j as j + 3, so
  // another scalar here would shift that offset. Each entry holds the value per stage and then
  // gathers the stages' own quantities.
  set.inputs = {{"deltaPretentate", (deltaPretentate * share).value(), {}},
                {"deltaPpermeate", (deltaPpermeate * share).value(), {}},
                {"A", (A * share).value(), {}}};
  for (std::size_t j = 0; j < permeance.size(); ++j)
    set.inputs.push_back({"permeance[" + std::to_string(j) + "]", permeance[j].value(), {}});
  for (Stage* gm : units) {
    set.stages.push_back(gm);
    set.inputs[0].stages.push_back(&gm->deltaPretentate);
    set.inputs[1].stages.push_back(&gm->deltaPpermeate);
    set.inputs[2].stages.push_back(&gm->A);
    for (std::size_t j = 0; j < permeance.size() && j < gm->permeance.size(); ++j)
      set.inputs[j + 3].stages.push_back(&gm->permeance[j]);
  }
  return set;
}

template <class Stage>
std::vector<const Vurex::Value*> MembraneCascade22<Stage>::numbersSetOnParts() {
  return stageNumbers(stageInputs_("MembraneCascade22::numbersSetOnParts"));
}

template <class Stage>
void MembraneCascade22<Stage>::deriveInputs() {
  constexpr const char* self = "MembraneCascade22::deriveInputs";
  const StageInputs set = stageInputs_(self);
  // Both checks come before the marking, which clears the input state of the stage quantities; the
  // second is skipped once the first returns true.
  if (!refuseEditedStageInputs(*this, set)) refuseRefusedStageInputs(*this, set);
  markStageInputsAsOutputs_(self);
  FlowSheet::deriveInputs();
}

template <class Stage>
void MembraneCascade22<Stage>::markStageInputsAsOutputs_(const char* caller) {
  for (int i = 1; i <= stages.value(); ++i) {
    Stage& gm = stage(i, caller);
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

template <class Stage>
void MembraneCascade22<Stage>::setupCounterCurrent_(const char* caller) {
  // Ten below the usual levels: these lines show at every ordinary verbosity.
  VUREX_TRACE(verbosity_, -7, caller, "Entered for " << fullTag());
  withCallerTrail(caller, [&] {
    markStageInputsAsOutputs_(caller);
    VUREX_TRACE(verbosity_, -6, caller, "Cutting cut streams");
    // Neighbouring stages feed each other, so each permeate from 2 to n closes a loop; with all of
    // them cut the stages can run in order from the feed end. PERMEATE1 leaves the cascade and
    // needs no cut.
    for (int i = 2; i <= stages.value(); ++i)
      addCut(numbered("PERMEATE", i));
  });
  VUREX_TRACE(verbosity_, -6, caller, "Done");
}

template <class Stage>
void MembraneCascade22<Stage>::startTornPermeates_(const char* caller, bool permeateOrder) {
  VUREX_TRACE(verbosity_, 4, caller, "Initializing streams to be cut");
  // The sweep as the enclosing flowsheet delivers it.
  const auto& sweep = *my_cast<Stream*>(inlet(1), caller);
  const int n = stages.value();
  // A record of an earlier pass does not belong to the values set here, and
  // accumulateTornPermeates_ would still apply it.
  recordedInlets_.clear();
  recordedOutlets_.clear();
  for (int i = 2; i <= n; ++i) {
    auto& torn = *my_cast<Stream*>(&at(numbered("PERMEATE", i) + "bis"), caller);
    torn = sweep;
    // Counts stages from the sweep's end with permeateOrder, from the feed end otherwise. For n =
    // 10 and a total drop of 1 bar, torn permeate 9 starts 0.2 bar below the sweep in the first
    // case and 0.8 bar in the second. Without the cast the integer quotient would be 0.
    const int stagesPassed = permeateOrder ? n - i + 1 : i - 1;
    torn.pressure = sweep.pressure - deltaPpermeate * (static_cast<double>(stagesPassed) / n);
  }
}

template <class Stage>
typename MembraneCascade22<Stage>::PermeateState
MembraneCascade22<Stage>::permeateState_(const Stream& stream) {
  const Phase::Mass& total = *stream.totalPhase();
  std::vector<Value> flows;
  for (int i = 0; i < NCOMPONENTS; ++i)
    flows.push_back(total.flow(i));
  return {stream.pressure, std::move(flows)};
}

// Entry i - 1 pairs the inlet that stage i was given with the outlet it produced. Call it after a
// pass and before the torn streams change, or the two ends describe different states.
template <class Stage>
void MembraneCascade22<Stage>::recordPermeateSides_(const char* caller) {
  const int n = stages.value();
  recordedInlets_.clear();
  recordedOutlets_.clear();
  for (int i = 1; i <= n; ++i) {
    const std::string inlet = i == n ? "PERMEATESWEEP" : numbered("PERMEATE", i + 1) + "bis";
    recordedInlets_.push_back(permeateState_(*my_cast<Stream*>(&at(inlet), caller)));
    recordedOutlets_.push_back(
        permeateState_(*my_cast<Stream*>(&at(numbered("PERMEATE", i)), caller)));
  }
}

// Assumes that each stage adds the same flows and pressure change as in the recorded pass, so a
// changed inlet is carried through to every stage downstream on the permeate side at once. Merely
// copying the outlets would advance a change by one stage per pass. Without a full record it
// changes nothing and returns false.
template <class Stage>
bool MembraneCascade22<Stage>::accumulateTornPermeates_(const char* caller) {
  const int n = stages.value();
  if (recordedInlets_.size() != static_cast<std::size_t>(n)) return false;
  VUREX_TRACE(verbosity_, 4, caller, "Torn permeates accumulated from the sweep's end");
  PermeateState inlet = permeateState_(*my_cast<Stream*>(&at("PERMEATESWEEP"), caller));
  for (int i = n; i >= 2; --i) {
    const PermeateState& then = recordedInlets_[static_cast<std::size_t>(i - 1)];
    const PermeateState& out = recordedOutlets_[static_cast<std::size_t>(i - 1)];
    auto& torn = *my_cast<Stream*>(&at(numbered("PERMEATE", i) + "bis"), caller);
    Phase::Mass& total = *torn.totalPhase();
    torn.pressure = out.P + (inlet.P - then.P);
    for (int k = 0; k < NCOMPONENTS; ++k) {
      const Value& before = out.flows[static_cast<std::size_t>(k)];
      // With three stages, sweep and torn flows of 1 and recorded outlets of 1.4 (stage 3) and 1.3
      // (stage 2), PERMEATE3 becomes 1.4 and PERMEATE2 becomes 1.3 + (1.4 - 1) = 1.7.
      Value moved = before + (inlet.flows[static_cast<std::size_t>(k)] -
                              then.flows[static_cast<std::size_t>(k)]);
      // The step is held between half and double the recorded outlet, so a positive flow stays
      // positive and a component with an outlet of 0 stays at 0.
      if (moved.value() < 0.5 * before.value()) moved = before * 0.5;
      if (moved.value() > 2.0 * before.value()) moved = before * 2.0;
      total.flow(k) = moved;
    }
    // Read back after the bounds, so the next stage gets what was really written.
    inlet = permeateState_(torn);
  }
  // The torn streams have moved on from this record; the next correction needs a newly recorded
  // pass.
  recordedInlets_.clear();
  recordedOutlets_.clear();
  return true;
}

// Integer division rounds down: 10 stages give 15 passes, 5 give 7.
template <class Stage>
int MembraneCascade22<Stage>::counterCurrentPasses_() const {
  const int n = stages.value();
  return n + n / 2;
}

// The member templates are defined in this source file, so another stage class needs its own
// instantiation here before a cascade of it can link.
template class MembraneCascade22<Membrane22Rtsc>;
template class MembraneCascade22<Membrane22Linear>;
