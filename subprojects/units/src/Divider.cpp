// The divider: split fractions and the scaled copies of the inlet.

#include "vurex/units/Divider.h"
#include "vurex/persistency/TypeDescriptor.h"

#include "PreparedCopy.h"

#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <climits>
#include <sstream>

using Vurex::Value;
using Vurex::Units::prepareCopy;
using Vurex::Units::requireInvariant;
using Vurex::Utility::withCallerTrail;

// The outlet count is read before the splits are created, because it fixes both their number and
// their starting value.
Divider::Divider(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  constexpr const char* self = "Divider::Divider";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self,
                "Entered with " << id << " and nOutlets = "
                                << (defaults.hasInteger("nOutlets")
                                        ? defaults.getInteger("nOutlets")
                                        : -1));
    maxNIn = 1;
    maxNOut = -1;
    inletRequired(0);
    nOutlets = retrieveInteger(defaults, id, store, "nOutlets", 0, maxOutletCount + 1, 2);
    const int n = nOutlets.value();
    // Equal shares to start with: four outlets begin at 0.25 each.
    addQuantities(outSplit, "outSplit", "Split fraction to outlets", n, Value(1.0 / n),
                  Range::share);
    for (Quantity& split : outSplit)
      split.setOutput();
  });
}

Divider::~Divider() = default;

void Divider::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// Turns the entered splits into fractions that are not negative and sum to one. The last outlet
// takes what the others leave: 0.2, 0.3, 0.9 becomes 0.2, 0.3, 0.5.
std::vector<Value> Divider::fractions() const {
  const std::size_t n = outSplit.size();
  std::vector<Value> f(n);
  Value entered(0.0);
  Value others(0.0); // every fraction but the last
  for (std::size_t i = 0; i < n; ++i) {
    const Value& split = outSplit[i];
    // A negative split counts as zero but keeps its derivative part and units, so derivatives
    // still reach the outlet flow.
    f[i] = split.value() < 0.0 ? Value(split.scalar().derivativePart(), split.units()) : split;
    entered += split;
    if (i + 1 < n) others += f[i];
  }
  // With nothing entered there is no ratio to keep, so the inlet is shared equally.
  if (entered.value() == 0.0) {
    for (Value& share : f)
      share = Value(1.0 / static_cast<double>(n));
  } else if (others.value() > 1.0) {
    // The fractions before the last already exceed the inlet, so they are scaled to sum to one:
    // 0.8 and 0.8 make 1.6 and become 0.5 each, which leaves nothing for the last.
    for (std::size_t i = 0; i + 1 < n; ++i)
      f[i] /= others;
    f[n - 1] = Value(0.0);
  } else {
    f[n - 1] = 1.0 - others;
  }
  return f;
}

// Compares what was entered with what fractions() made of it. The last outlet is left out because
// it is the remainder by design, so a different entry there raises no warning.
void Divider::warnScaled_(const std::vector<Value>& f) {
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i].value() == outSplit[i].value()) continue;
    std::ostringstream text;
    text << "Split fractions to outlets rescaled: outSplit[" << i << "] = " << outSplit[i].value()
         << " taken as " << f[i].value();
    addWarning(text.str());
  }
}

void Divider::evaluate(int, unsigned) {
  constexpr const char* self = "Divider::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    // Returning here leaves the calculation count as it was.
    if (!portsReady_(true, true)) return;
    VUREX_TRACE(verbosity_, 4, self,
                "nOut = " << nOut.value() << " nOutlets = " << nOutlets.value()
                          << " outSplit.size = " << outSplit.size());
    requireInvariant(nOut.value() == nOutlets.value(), self, "nOut.value() == nOutlets.value()",
                     "Divider");
    const auto* source = my_cast<Stream*>(inlet(0), self);
    const std::vector<EdgeBase*> targets = connectedOutlets();
    // With a single outlet the whole inlet is copied without a factor, and outSplit is not read.
    if (nOutlets.value() < 2) {
      prepareCopy(*my_cast<Stream*>(targets[0], self), *source, nullptr);
    } else {
      const std::vector<Value> f = fractions();
      warnScaled_(f);
      VUREX_TRACE(verbosity_, 4, self, "About to begin splitting computations");
      for (std::size_t j = 0; j < targets.size(); ++j) {
        auto* target = my_cast<Stream*>(targets[j], self);
        VUREX_TRACE(verbosity_, 4, self, "Splitting " << j << "-th stream");
        VUREX_TRACE(verbosity_, 4, self, "Splitting " << target->fullTag());
        prepareCopy(*target, *source, &f[j]);
      }
    }
    incrementCalculations();
  });
}

// Balances the connected streams alone; the empty cause makes report() write "cause unknown" if it
// warns.
void Divider::checkSecondLaw() {
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  account.report(*this, verbosity_, "Divider::go", "");
}
