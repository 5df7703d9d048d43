// The generic multi-stage countercurrent unit: its stages and stream
// couples, the tearing of the recycles and the start of the torn streams.

#include "vurex/flowsheet/MultiStage.h"

#include <algorithm>
#include <climits>
#include <string>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The two accepted values of option. They are compared as whole strings, so case and spelling
// matter.
constexpr const char* topBottom = "topbottom";
constexpr const char* bottomTop = "bottomtop";

std::string letter(int j) {
  return indexToLetter(static_cast<unsigned>(j));
}

// Feeds are named by couple: couple 0 has the feed "FA" and the product "A", couple 1 has "FB" and
// "B". pre() finds the feeds again through this name.
std::string feedname(int j) {
  return "F" + letter(j);
}
} // namespace

// Reads the sizes and type names, then builds the sheet from them. Couples marked topbottom run
// from stage 0 to the last stage and use typeU; couples marked bottomtop run the other way and use
// typeV. Couples that run against the reference couple create the recycles that setup() tears.
MultiStage::MultiStage(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "MultiStage::MultiStage";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with " << defaults);
  nStage = retrieveInteger(defaults, id, store, "nStage", 0, INT_MAX, 1);
  nStreams = retrieveInteger(defaults, id, store, "nStreams", 0, 18, 2);
  referenceStream = retrieveInteger(defaults, id, store, "referenceStream", -1, INT_MAX, 0);
  // The reference couple's direction decides what is cut: it must exist.
  if (referenceStream.value() >= nStreams.value())
    throw ErrorRunTime(
        self, ("Integer parameter referenceStream = " + std::to_string(referenceStream.value()) +
               " must be stricly smaller than " + std::to_string(nStreams.value()))
                  .c_str());
  typeT = retrieveString(defaults, id, store, typeT.tag(), typeT.value());
  typeU = retrieveString(defaults, id, store, typeU.tag(), typeU.value());
  typeV = retrieveString(defaults, id, store, typeV.tag(), typeV.value());

  const int m = nStreams.value();
  // One pressure difference and one direction per couple, both indexed by j. They are added before
  // the store is checked, so a restored unit has them too.
  addQuantities(deltaP, "deltaP", "Pressure difference", m, Value(0.0, "Pa"), Sign::difference);
  addStrings(option, "option", "topbottom or bottomtop", m, topBottom);
  if (store != nullptr) return;

  // The directions must be known first: the stream names, types and end points chosen in the later
  // steps depend on them. The stages must exist before streams can join them.
  readDirections_(defaults);
  addStages_(defaults);
  connectStages_(defaults);
  addFeedsAndProducts_(defaults);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Looks for the keys "option[0]", "option[1]" and so on. A couple without a key keeps the default
// topbottom. The text is taken unchecked; topBottom_() rejects a wrong value once the streams are
// connected.
void MultiStage::readDirections_(const Defaults& defaults) {
  constexpr const char* self = "MultiStage::MultiStage";
  for (int j = 0; j < nStreams.value(); ++j) {
    const std::string key = "option[" + std::to_string(j) + "]";
    VUREX_TRACE(verbosity_, 4, self, "Looking for " << key);
    if (defaults.hasString(key)) {
      option[static_cast<std::size_t>(j)] = defaults.getString(key);
      VUREX_TRACE(verbosity_, 4, self, "Found " << key << " = " << defaults.getString(key));
    }
  }
}

void MultiStage::addStages_(const Defaults& defaults) {
  VUREX_TRACE(verbosity_, 3, "MultiStage::MultiStage", "Define unit operations");
  for (int i = 0; i < nStage.value(); ++i)
    addUnit(typeT.value(), defaults.forChild(stagename(i), "Stage " + std::to_string(i)));
}

// Adds the streams between neighbouring stages. With three stages, a topbottom couple 0 gives A[0]
// from S[0] to S[1] and A[1] from S[1] to S[2]; a bottomtop couple 1 gives B[1] from S[1] to S[0]
// and B[2] from S[2] to S[1].
void MultiStage::connectStages_(const Defaults& defaults) {
  constexpr const char* self = "MultiStage::MultiStage";
  VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
  for (int i = 0; i < nStage.value(); ++i) {
    for (int j = 0; j < nStreams.value(); ++j) {
      // The stage at the end of a couple's path has no neighbour to feed; its outlet becomes the
      // product in addFeedsAndProducts_(). This check also keeps next within the range of stages.
      if (!hasInternalStream_(j, i, self)) continue;
      const bool down = topBottom_(j, self);
      const int next = down ? i + 1 : i - 1;
      VUREX_TRACE(verbosity_, 4, self,
                  "Connecting stream " << j << " from " << stagename(i) << " to "
                                       << stagename(next));
      const std::string description = std::string(down ? "TB" : "BT") + " stream from stage " +
                                      std::to_string(i) + " to stage " + std::to_string(next);
      // A stream is named after the stage it leaves. Couples count from 0 but ports from 1, hence
      // j + 1; a couple uses the same port number on every stage.
      addStream(down ? typeU.value() : typeV.value(),
                defaults.forChild(streamname(j, i), description), stagename(i), portOutlet(j + 1),
                stagename(next), portInlet(j + 1));
    }
  }
}

// Closes the open ends of each couple. With three stages a topbottom couple 0 enters as FA at S[0]
// and leaves as A from S[2], while a bottomtop couple 1 enters as FB at S[2] and leaves as B from
// S[0].
void MultiStage::addFeedsAndProducts_(const Defaults& defaults) {
  const int n = nStage.value();
  const std::string last = std::to_string(n - 1);
  for (int j = 0; j < nStreams.value(); ++j) {
    if (topBottom_(j, "MultiStage::MultiStage")) {
      addStream(typeU.value(), defaults.forChild(feedname(j), "TB feed to stage 00"), "source",
                "out", stagename(0), portInlet(j + 1));
      addStream(typeU.value(), defaults.forChild(letter(j), "TB product from stage " + last),
                stagename(n - 1), portOutlet(j + 1), "sink", "in");
    } else {
      addStream(typeV.value(), defaults.forChild(letter(j), "BT product from stage 00"),
                stagename(0), portOutlet(j + 1), "sink", "in");
      addStream(typeV.value(), defaults.forChild(feedname(j), "BT feed to stage " + last), "source",
                "out", stagename(n - 1), portInlet(j + 1));
    }
  }
}

MultiStage::~MultiStage() {
  VUREX_TRACE(verbosity_, 3, "MultiStage::~MultiStage", "Entered for " << tag());
}

// ---- naming ------------------------------------------------------------------------------

std::string MultiStage::stagename(int i) {
  // Shared naming rule: MultiStageOneTwo names its stages with it and MultiCompressorIntercooled
  // looks them up by it, so a new format has to come from here.
  return "S[" + std::to_string(i) + "]";
}

// Names the stream of couple j that leaves stage i. At the end of the path it is the product and
// carries the letter alone: with three stages, couple 0 running down gives A[0], A[1] and A. It
// must agree with the names used in addFeedsAndProducts_().
std::string MultiStage::streamname(int j, int i) const {
  const bool up = option[static_cast<std::size_t>(j)].value() == bottomTop;
  const bool product = up ? i == 0 : i == nStage.value() - 1;
  return product ? letter(j) : letter(j) + "[" + std::to_string(i) + "]";
}

// Name of the re-entering half of a torn stream, such as "B[2]bis". It is meaningful only for the
// streams that setup() cuts, so pre() checks for those before asking.
std::string MultiStage::cutname(int j, int i) const {
  return streamname(j, i) + "bis";
}

// Turns the text of option into a direction and throws on anything but the two known values. The
// caller's name is passed in so that the error points to the operation that needed the direction.
bool MultiStage::topBottom_(int j, const char* caller) const {
  const String& direction = option[static_cast<std::size_t>(j)];
  if (direction.value() == topBottom) return true;
  if (direction.value() == bottomTop) return false;
  throw ErrorBrowsing(caller, tag().c_str(), direction.tag().c_str(), direction.value().c_str());
}

// True for the reference couple itself and for each couple running the same way. These are not
// torn.
bool MultiStage::likeReference_(int j) const {
  return option[static_cast<std::size_t>(j)].value() ==
         option[static_cast<std::size_t>(referenceStream.value())].value();
}

// Tells whether the stream leaving stage i enters another stage. With three stages this holds for
// stages 0 and 1 going down and for 2 and 1 going up; a single stage has none.
bool MultiStage::hasInternalStream_(int j, int i, const char* caller) const {
  return topBottom_(j, caller) ? i < nStage.value() - 1 : i > 0;
}

// ---- FlowSheet ---------------------------------------------------------------------------

const std::string& MultiStage::type() const {
  return FlowsheetTypeNames::multiStage;
}

// Gives the torn streams a first guess, taken from the feed of their couple. The choice of streams
// must match the one in setup(), since only a cut stream has a "bis" half to fill.
void MultiStage::pre(int solutionMode, unsigned level) {
  constexpr const char* self = "MultiStage::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " at level " << level);
  // Only the first sequential pass of the first calculation: afterwards the
  // sequential solution carries the torn streams on.
  if (!isPristine() || solutionMode != 1) return;
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "Initializing cut streams");
    const int n = nStage.value();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < nStreams.value(); ++j) {
        if (likeReference_(j)) continue;
        const Stream& feed = *my_cast<Stream*>(&at(feedname(j)), self);
        if (!hasInternalStream_(j, i, self)) continue;
        Stream& copy = *my_cast<Stream*>(&at(cutname(j, i)), self);
        copy = feed;
        // Shifts the pressure after the copy, which would otherwise overwrite it. The share of
        // deltaP grows with the stage: for 300 Pa and three stages, stage 1 gets 100 Pa and stage
        // 2 gets 200 Pa. The cast is needed because i / n in integers would be 0 for every stage.
        copy.pressure += deltaP[static_cast<std::size_t>(j)] * (static_cast<double>(i) / n);
        VUREX_TRACE(verbosity_, 4, self,
                    "Starting " << copy.tag() << " at P = " << copy.pressure.value());
      }
    }
  });
}

void MultiStage::post(int, unsigned level) {
  VUREX_TRACE(verbosity_, 3, "MultiStage::post",
              "Entered for " << fullTag() << " at level " << level);
  incrementCalculations();
}

// Allows two passes per stage but no fewer than ten: up to five stages give 10, eight stages give
// 16.
int MultiStage::sequential() const {
  return std::max(10, 2 * I("nStage"));
}

// Tears the recycles if there are any, then sets up the stages. Drawing the graph before and after
// the cuts, in files ending in _Q1 and _Q2, shows which streams were opened.
void MultiStage::setup() {
  constexpr const char* self = "MultiStage::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Defining cut streams");
  withCallerTrail(self, [&] {
    // Acyclic: nothing runs against the reference couple, or the cuts are
    // made already (a second setup, a restored unit).
    if (isDag()) {
      restoreCuts();
    } else {
      VUREX_TRACE(verbosity_, 2, self, "Output graph in AT&T DOT format before cuts");
      printDot(tag() + "_Q1.dot", parentId());
      VUREX_TRACE(verbosity_, 4, self,
                  "Cutting cut streams with referenceStream = " << referenceStream.value());
      for (int i = 0; i < nStage.value(); ++i) {
        for (int j = 0; j < nStreams.value(); ++j) {
          // Cuts the internal streams of the couples that oppose the reference. With three stages,
          // A as reference and B running up, B[1] and B[2] are cut; what remains runs in one
          // direction only, so the stages can be calculated in sequence.
          if (likeReference_(j)) continue;
          if (hasInternalStream_(j, i, self)) addCut(streamname(j, i));
        }
      }
      VUREX_TRACE(verbosity_, 2, self, "Output graph in AT&T DOT format after cuts");
      printDot(tag() + "_Q2.dot", parentId());
    }
    VUREX_TRACE(verbosity_, 4, self, "Calling flowsheet::setup to initialize any subflowsheet");
    // Runs in both cases, and only after the cuts are made or restored.
    FlowSheet::setup();
  });
}
