// The free-flow multi-stage one-side membrane flowsheet: its topology, the
// stage inputs before every pass, the stage cut after it and the closing
// assignments of the stage-cut estimates.

#include "membranes/MembraneMulti12.h"

#include "membranes/StageInputEdits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/TypeDescriptor.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <climits>
#include <cmath>

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr const char* streamType = "StreamVapor";

// The report of a broken invariant: the condition as written and the source.
void requireInvariant(bool holds, const char* function, const char* condition) {
  // Callers test their condition first and pass its source text, so a broken invariant reports
  // exactly the expression that failed, together with the function's name.
  if (holds) return;
  const std::string text = std::string(condition) + " in src/MembraneMulti12";
  throw ErrorRunTime(function, text.c_str());
}
} // namespace

MembraneMulti12::MembraneMulti12(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "MembraneMulti12::MembraneMulti12";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // Both bounds are exclusive, so n is at least 2. A missing setting gives 10, not the -1 with
    // which the item is declared. This has to come before the first stagename call, which checks
    // its index against stages.
    stages = retrieveInteger(defaults, id, store, "stages", 1, maxStageCount + 1, 10);
    typeV = retrieveString(defaults, id, store, typeV.tag(), typeV.value());
    addComponentVector(permeance, "permeance", "Permeance for each component", Value(1.0, "GPU"));
    for (const Quantity& q : permeance)
      boundInput(q, Range::positive);

    // A restored flowsheet skips this block and only registers the port synonyms below, which are
    // needed in both cases.
    if (store == nullptr) {
      const int n = stages.value();
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      for (int i = 1; i <= n; ++i)
        addUnit(typeV.value(), defaults.forChild(stagename(i), "Gas membrane unit"));
      addUnit("Mixer", defaults.forChild("MIX", "Mix permeates"));

      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      // Each permeate goes to the same mixer port "in", so the mixer has n inlet streams whatever
      // n is.
      const auto permeate = [&](int i) {
        addStream(streamType,
                  defaults.forChild("PERMEATE" + std::to_string(i), "Permeate from membrane"),
                  stagename(i), "permeate", "MIX", "in");
      };
      // Stops at n - 1 because the last stage has no successor. With n = 3 the loop makes
      // PERMEATE1, RETENTATE1 (GM1 to GM2), PERMEATE2 and RETENTATE2 (GM2 to GM3); PERMEATE3 and
      // the product RETENTATE from GM3 follow separately.
      for (int i = 1; i < n; ++i) {
        permeate(i);
        addStream(streamType,
                  defaults.forChild("RETENTATE" + std::to_string(i), "Retentate from membrane"),
                  stagename(i), "retentate", stagename(i + 1), "feed");
      }
      permeate(n);

      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream(streamType, defaults.forChild("FEED", "Membrane feed"), "source", "out",
                stagename(1), "feed");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      addStream(streamType, defaults.forChild("PERMEATE", "Permeate from membrane"), "MIX", "out",
                "sink", "in");
      addStream(streamType, defaults.forChild("RETENTATE", "Retentate from membrane"), stagename(n),
                "retentate", "sink", "in");
    }
    registerSynonym("feed", "in1");
    registerSynonym("permeate", "out1");
    registerSynonym("retentate", "out2");
  });
}

MembraneMulti12::~MembraneMulti12() = default;

std::string MembraneMulti12::stagename(int i) const {
  constexpr const char* self = "MembraneMulti12::stagename";
  requireInvariant(i >= 1, self, "i>=1");
  requireInvariant(i <= stages.value(), self, "i<=stages.value()");
  return "GM" + std::to_string(i);
}

Object& MembraneMulti12::stage_(int i, const char* caller) {
  return *my_cast<Object*>(&child(stagename(i)), caller);
}

// An empty links_ means "not built yet", which is unambiguous because n is at least 2. The list is
// filled in a local and moved over only when complete, so an error halfway leaves links_ empty and
// the next call starts afresh.
std::vector<MembraneMulti12::StageLinks>& MembraneMulti12::stageLinks_(const char* caller) {
  if (!links_.empty()) return links_;
  std::vector<StageLinks> links(static_cast<std::size_t>(stages.value()));
  for (int i = 1; i <= stages.value(); ++i) {
    Object& stage = stage_(i, caller);
    StageLinks& link = links[static_cast<std::size_t>(i - 1)];
    // The estimate is optional here: the pointer stays null for a stage type without it, and pre
    // then skips that stage.
    if (stage.hasQuantity("stageCutEst")) link.stageCutEst = &stage.Q("stageCutEst");
    link.deltaPretentate = &stage.Q("deltaPretentate");
    link.A = &stage.Q("A");
    link.Ppermeate = &stage.Q("Ppermeate");
    for (int j = 0; j < NCOMPONENTS; ++j)
      link.permeance.push_back(&stage.Q("permeance", j));
    link.equationName =
        "Equate calculated stage cut with its estimate for stage " + std::to_string(i);
  }
  links_ = std::move(links);
  return links_;
}

void MembraneMulti12::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti12::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    std::vector<StageLinks>& links = stageLinks_(self);
    const double n = static_cast<double>(stages.value());
    // With the declared stageCut of 0.5 and n = 10, each estimate is 1 - 0.5^0.1, about 0.067; ten
    // stages that each keep 0.933 of their feed leave half of it. The stage cut must not exceed 1,
    // since pow gives NaN for a negative base with a fractional exponent.
    if (isPristine()) {
      // First-pass estimates, on plain numbers: n equal stage cuts whose
      // retentate fractions multiply to the flowsheet's.
      const Value estimate(1.0 - std::pow(stageCut.value(), 1.0 / n));
      for (StageLinks& link : links)
        if (link.stageCutEst != nullptr) *link.stageCutEst = estimate;
    }
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    // Drop and area are shared because the stages lie in series along the retentate: 20 m2 over 10
    // stages gives 2 m2 each. The permeate pressure is passed on whole, as the stages deliver side
    // by side to one mixer.
    const Value stageDrop = deltaPretentate / n;
    const Value stageArea = A / n;
    // Runs on each pass, so a changed flowsheet input reaches the stages with the next one, and a
    // value set directly on a stage is overwritten.
    for (StageLinks& link : links) {
      *link.deltaPretentate = stageDrop;
      *link.A = stageArea;
      *link.Ppermeate = Ppermeate;
      for (std::size_t j = 0; j < link.permeance.size(); ++j)
        *link.permeance[j] = permeance[j];
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void MembraneMulti12::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti12::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // "PERMEATE" is the mixer's outlet, so the ratio covers all the stages together. It replaces
    // the stage cut from which pre derived its first estimates.
    stageCut = Q("PERMEATE.Tphase.ndot") / Q("FEED.Tphase.ndot");
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
  incrementCalculations();
}

void MembraneMulti12::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "MembraneMulti12::makeUserEquations";
  VUREX_TRACE(verbosity_, 4, self, " entered for " << fullTag());
  withCallerTrail(self, [&] {
    std::vector<StageLinks>& links = stageLinks_(self);
    const Value one(1.0);
    for (int i = 1; i <= stages.value(); ++i) {
      StageLinks& link = links[static_cast<std::size_t>(i - 1)];
      // The stage's own cut is looked up at the first call and then kept in the link. An
      // assignment needs a target, so the estimate is requested here without the hasQuantity test.
      if (link.stageCut == nullptr) {
        Object& stage = stage_(i, self);
        link.stageCut = &stage.Q("stageCut");
        if (link.stageCutEst == nullptr) link.stageCutEst = &stage.Q("stageCutEst");
      }
      makeAssignment(position, *link.stageCutEst, *link.stageCut, link.equationName,
                     "Q(stagename(i).append(\".stageCut\"))", i, ScalingMode::noscaling, 0.0, 1.0,
                     one);
    }
  });
}

// For small cuts an absolute test would pass too early: an estimate of 3e-6 against a cut of 2e-6
// differs by only 1e-6, yet is off by half.
bool MembraneMulti12::closesAssignmentsRelatively() const {
  return true;
}

void MembraneMulti12::setup() {
  constexpr const char* self = "MembraneMulti12::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Covers the same quantities that pre overwrites, and stageInputs_ lists them too, so an
    // addition to one of the three belongs in all of them. The stage-cut estimate is left out, as
    // the assignments close it.
    for (StageLinks& link : stageLinks_(self)) {
      for (Value* q : {link.deltaPretentate, link.Ppermeate, link.A}) {
        q->clearInput();
        q->setOutput();
      }
      for (Value* q : link.permeance) {
        q->clearInput();
        q->setOutput();
      }
    }
  });
}

StageInputs MembraneMulti12::stageInputs_(const char* caller) {
  std::vector<StageLinks>& links = stageLinks_(caller);
  const double n = static_cast<double>(stages.value());
  StageInputs set;
  // The order is fixed, because the loops below address entries by position: 0 is the drop, 1 the
  // area, 2 the permeate pressure, and 3 + j the permeance of component j, so component 2 sits at
  // entry 5.
  set.inputs = {{"deltaPretentate", (deltaPretentate / n).value(), {}},
                {"A", (A / n).value(), {}},
                {"Ppermeate", Ppermeate.value(), {}}};
  for (std::size_t j = 0; j < permeance.size(); ++j)
    set.inputs.push_back({"permeance[" + std::to_string(j) + "]", permeance[j].value(), {}});
  for (int i = 1; i <= stages.value(); ++i) {
    const StageLinks& link = links[static_cast<std::size_t>(i - 1)];
    set.stages.push_back(my_cast<Model*>(&stage_(i, caller), caller));
    set.inputs[0].stages.push_back(link.deltaPretentate);
    set.inputs[1].stages.push_back(link.A);
    set.inputs[2].stages.push_back(link.Ppermeate);
    for (std::size_t j = 0; j < link.permeance.size() && j + 3 < set.inputs.size(); ++j)
      set.inputs[j + 3].stages.push_back(link.permeance[j]);
  }
  return set;
}

std::vector<const Value*> MembraneMulti12::numbersSetOnParts() {
  return stageNumbers(stageInputs_("MembraneMulti12::numbersSetOnParts"));
}

void MembraneMulti12::deriveInputs() {
  // The set is gathered before setup changes the flags on the stage quantities it points to.
  const StageInputs set = stageInputs_("MembraneMulti12::deriveInputs");
  // The second check runs only when the first returns false.
  if (!refuseEditedStageInputs(*this, set)) refuseRefusedStageInputs(*this, set);
  // Must precede the base class's deriveInputs, which would otherwise still find these stage
  // quantities flagged as inputs.
  setup();
  FlowSheet::deriveInputs();
}
