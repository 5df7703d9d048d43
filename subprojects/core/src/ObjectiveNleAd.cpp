/*
 * Evaluates a system of nonlinear equations in scaled variables, with the Jacobian taken from
 * automatic differentiation. A caller scales its start point with scalex; prepare_ maps scaled
 * values back onto the physical unknowns, and packResults_ hands out residuals and Jacobian.
 * Scalers, sources, replacement counts and two caches of scaled values lie in vectors parallel to
 * the unknowns and must grow together. An unknown taken over from another objective keeps a link
 * to it, through which scalex picks up later changes of its scaler.
 */
#include "vurex/core/ObjectiveNleAd.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {
// NaN compares unequal to everything, so an entry holding it matches no scaled value.
constexpr double notScaled = std::numeric_limits<double>::quiet_NaN();
// The id of no scaler: nothing mapped yet.
constexpr std::uint64_t noScaler = 0;
// A scaled value maps back onto the physical one it came from where the
// scaler's inverse lands within this of it (relative to the value and the
// scaler's range): the rounding of the round trip, not a fold.
constexpr double roundTripTolerance = 1e-12;

// The same number to the bit: not +0 for -0, nor any NaN.
bool sameNumber(double a, double b) {
  // The comparison alone would take +0 for -0, hence the sign test; a NaN fails the comparison.
  return a == b && std::signbit(a) == std::signbit(b);
}
} // namespace

ObjectiveNleAd::ObjectiveNleAd(const std::string& name) : ObjectiveNleAuto(name) {
  VUREX_TRACE(adVerbosity(), 3, "ObjectiveNleAd::ObjectiveNleAd", "Entered for " << name);
}

unsigned ObjectiveNleAd::size() const {
  const unsigned s = ObjectiveNleAuto::size();
  assert(s == scaler_.size());
  return s;
}

// Extends each parallel vector before calling the base class, so that the check in size() holds on
// return. The result is the new number of unknowns, one more than the index of the unknown just
// added.
unsigned ObjectiveNleAd::addUnknown(Value* unknown, const Scaler& scaler, const std::string& name) {
  VUREX_TRACE(adVerbosity(), 4, "ObjectiveNleAd::addUnknown",
              "Setting " << scaler_.size() << "-th variable to " << name << " with scaling "
                         << scaler.modeName().first);
  scaler_.push_back(scaler);
  scaledFrom_.push_back({notScaled, notScaled});
  mapped_.push_back({notScaled, notScaled, noScaler});
  sources_.emplace_back();
  replacements_.push_back(0);
  ObjectiveNleAuto::addUnknown(unknown, name);
  return size();
}

void ObjectiveNleAd::reserveUnknowns(unsigned count) {
  scaler_.reserve(count);
  scaledFrom_.reserve(count);
  mapped_.reserve(count);
  sources_.reserve(count);
  replacements_.reserve(count);
  ObjectiveNleAuto::reserveUnknowns(count);
}

// Appends the unknowns of the other objective under "name/unknown" and links each to its origin.
// The links are plain pointers, so the other objective must live as long as they are used.
void ObjectiveNleAd::addObjectiveFunction(const ObjectiveNleAd& other) {
  // Counted first: `other` may be this objective itself.
  const unsigned n = other.size();
  for (unsigned i = 0; i < n; ++i) {
    // Copied, because the reference may point into this objective's own scaler_, which addUnknown
    // is about to extend.
    const Scaler scaler = other.currentScaler_(i);
    const std::uint64_t version = other.version_(i);
    addUnknown(other.xp_[i], scaler, other.name() + "/" + other.names_[i]);
    // Set afterwards, as addUnknown leaves an empty source for the new entry.
    sources_.back() = {&other, i, version};
  }
}

// Passes the question along the source links. An index out of range or an unknown without a source
// gives 1.0.
double ObjectiveNleAd::residualScale(unsigned i) const {
  const Source* source = i < sources_.size() ? &sources_[i] : nullptr;
  if (source == nullptr || source->objective == nullptr) return 1.0;
  return source->objective->residualScale(source->index);
}

// Never scales a residual up: terms of 350 give 350, terms of 0.2 give 1.
double residualScaleOfTerms(double terms) {
  return std::max(terms, 1.0);
}

// Rows beyond the objective's size keep 1.0, as do all rows when there is no objective; a negative
// n gives an empty vector.
std::vector<double> residualScalesOf(const ObjectiveNleAd* objective, int n) {
  std::vector<double> scales(static_cast<std::size_t>(std::max(n, 0)), 1.0);
  if (objective == nullptr) return scales;
  for (int i = 0, rows = std::min(n, static_cast<int>(objective->size())); i < rows; ++i)
    scales[static_cast<std::size_t>(i)] = objective->residualScale(static_cast<unsigned>(i));
  return scales;
}

void ObjectiveNleAd::setScaler(unsigned i, Value* unknown, const Scaler& scaler,
                               const std::string& name) {
  Source& source = sources_[i];
  // Another unknown cuts the link to the source. The same unknown keeps it, but the source's
  // present version is marked as taken, so that followScalers_ does not overwrite the scaler set
  // here until the source's version changes.
  if (unknown != xp_[i])
    source = {};
  else if (source.objective != nullptr)
    source.taken = source.objective->version_(source.index);
  // Counted for objectives that took this unknown over: they compare version_, which includes this
  // number.
  ++replacements_[i];
  replaceUnknown(i, unknown, name);
  scaler_[i] = scaler;
  forgetMaps_(i);
}

// Adds up the replacements along the chain of sources: two here and one in the source make version
// 3.
std::uint64_t ObjectiveNleAd::version_(unsigned i) const {
  const Source& source = sources_[i];
  return replacements_[i] +
         (source.objective != nullptr ? source.objective->version_(source.index) : 0);
}

// Looks up the scaler without storing it: the own copy while the source's version is the one
// taken, otherwise the source's current scaler. followScalers_ does the storing.
const Scaler& ObjectiveNleAd::currentScaler_(unsigned i) const {
  const Source& source = sources_[i];
  if (source.objective == nullptr || source.objective->version_(source.index) == source.taken)
    return scaler_[i];
  return source.objective->currentScaler_(source.index);
}

void ObjectiveNleAd::followScalers_() {
  for (unsigned i = 0; i < sources_.size(); ++i) {
    Source& source = sources_[i];
    if (source.objective == nullptr) continue;
    const std::uint64_t version = source.objective->version_(source.index);
    if (version == source.taken) continue;
    scaler_[i] = source.objective->currentScaler_(source.index);
    source.taken = version;
    // The cached pairs belong to the scaler just replaced.
    forgetMaps_(i);
  }
}

void ObjectiveNleAd::forgetMaps_(unsigned i) {
  scaledFrom_[i] = {notScaled, notScaled};
  mapped_[i] = {notScaled, notScaled, noScaler};
}

const Quantity* ObjectiveNleAd::unknownQuantity(unsigned i) const {
  return Quantity::of(*xp_[i]);
}

std::string ObjectiveNleAd::describeUnknown_(unsigned i) const {
  std::string text = "unknown[" + std::to_string(i) + "]";
  if (const Quantity* q = unknownQuantity(i)) text += " " + q->fullTag();
  return text;
}

void ObjectiveNleAd::operator()(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAd::operator ()";
  VUREX_TRACE(adVerbosity(), 3, self, "Entered for " << name());
  withCallerTrail(self, [&] { evaluate_(x, f, J); });
}

// Turns physical values into scaled ones in place; the scaler's X maps in this direction, its x
// maps back.
void ObjectiveNleAd::scalex(double* x) {
  constexpr const char* self = "ObjectiveNleAd::scalex";
  VUREX_TRACE(adVerbosity(), 3, self, "Entered");
  // Must come first, or the values would be scaled with scalers their sources have since replaced.
  followScalers_();
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i) {
    const double physical = x[i];
    const Scaler& scaler = scaler_[i];
    x[i] = scaler.X(physical);
    // Outside a bounded mode's interval X folds x back into it: the scaled
    // value then stands for the folded value, not for x.
    const double scale = std::fabs(physical) + std::fabs(scaler.xmax() - scaler.xmin());
    // The pair lets physical_ return the very number given here instead of a rounded round trip.
    // For a value of 300 and a range of 700 the inverse may be off by 1e-9.
    const bool inverse =
        keepScaledPairs_ && std::fabs(scaler.x(x[i]) - physical) <= roundTripTolerance * scale;
    scaledFrom_[i] = inverse ? ScaledPair{physical, x[i]} : ScaledPair{notScaled, notScaled};
  }
}

// Leaves physical values in x and in the unknowns, then recalculates the residuals at that point.
void ObjectiveNleAd::unscalex(double* x) {
  constexpr const char* self = "ObjectiveNleAd::unscalex";
  VUREX_TRACE(adVerbosity(), 3, self, "Entered");
  withCallerTrail(self, [&] {
    unscaleInPlace_(x);
    ActiveStateGuard guard(*this);
    loadUnknowns_(x);
    calculateResiduals(residuals, 0);
  });
}

// For a point that has just been evaluated: unlike unscalex it does not recalculate the residuals,
// and it loads the unknowns only if they differ or carry derivatives.
void ObjectiveNleAd::unscaleEvaluated(double* x) {
  unscaleInPlace_(x);
  // An evaluation without a Jacobian leaves its unknowns at the values it
  // was handed, unseeded: writing them once more would change nothing.
  if (holdUnseeded_(x)) return;
  ActiveStateGuard guard(*this);
  loadUnknowns_(x);
}

bool ObjectiveNleAd::holdUnseeded_(const double* x) const {
  for (unsigned i = 0; i < xp_.size(); ++i) {
    // A missing unknown counts as not held, which sends the caller to the loading path.
    if (xp_[i] == nullptr) return false;
    const GenericActive<double>& unknown = xp_[i]->scalar();
    if (!sameNumber(unknown.value(), x[i]) || unknown.isActive() || unknown.hasDerivatives())
      return false;
  }
  return true;
}

// Here x holds scaled values before and after. The scalers are used directly, past both caches, so
// the result shows what the mapping itself makes of each value.
void ObjectiveNleAd::roundTripScaling(double* x) {
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i)
    x[i] = scaler_[i].X(scaler_[i].x(x[i]));
}

void ObjectiveNleAd::unscaleInPlace_(double* x) const {
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i)
    x[i] = physical_(i, x[i]);
}

// Tries the pair kept by scalex, then the last value mapped, and only then the scaler. A caller
// that moves one variable at a time, as Numeric::calculateFJ does, gets the unmoved ones from the
// caches.
double ObjectiveNleAd::physical_(unsigned i, double y) const {
  const ScaledPair& pair = scaledFrom_[i];
  if (y == pair.scaled) return pair.physical;
  const Scaler& scaler = scaler_[i];
  Mapped& last = mapped_[i];
  // The scaler's id is part of the key, since the same scaled value means another physical one
  // under another scaler.
  if (last.scaler == scaler.id() && sameNumber(y, last.scaled)) return last.physical;
  last = {y, scaler.x(y), scaler.id()};
  return last.physical;
}

// Loads the unknowns from scaled values and leaves x itself scaled. With a Jacobian it also opens
// the active state, which packResults_ closes.
void ObjectiveNleAd::prepare_(double* x, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAd::prepare_";
  const int v = adVerbosity();
  VUREX_TRACE(v, 3, self, "Entered with size = " << scaler_.size());
  const unsigned n = size();
  if (J) {
    VUREX_TRACE(v, 4, self, "Setting " << n << " active variables");
    openActiveState_(static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i) {
      VUREX_TRACE(v, 4, self, "Activating " << describeUnknown_(i));
      activate(i);
    }
  }
  for (unsigned i = 0; i < n; ++i) {
    setUnknownValue(i, physical_(i, x[i]));
    VUREX_TRACE(v, 4, self,
                "scaled " << i << "-th unknown = " << x[i] << " unscaled " << i
                          << "-th var = " << xp_[i]->scalar().toString());
  }
  VUREX_TRACE(v, 4, self, "done");
}

void ObjectiveNleAd::reportEmptyColumns_() const {
  constexpr const char* self = "ObjectiveNleAd::packResults_";
  const int v = adVerbosity();
  for (unsigned i = 0; i < columnSums_.size(); ++i) {
    // A column sum of exactly zero means that no equation depends on the unknown; a NaN sum is not
    // reported here.
    if (columnSums_[i] != 0.0) continue;
    if (const Quantity* q = unknownQuantity(i)) {
      VUREX_TRACE(v, -2, self,
                  "In the Jacobian of " << name() << ", unknown " << i << " [" << q->fullTag()
                                        << "] has no effect on any equation: singularity");
    } else {
      VUREX_TRACE(v, -2, self,
                  "In the Jacobian of " << name() << ", unknown " << i
                                        << " has no effect on any equation: singularity");
    }
  }
}

void ObjectiveNleAd::packResults_(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAd::packResults_";
  const int v = adVerbosity();
  VUREX_TRACE(v, 3, self, "Entered");
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i) {
    VUREX_TRACE(v, 4, self, "y[" << i << "] = " << residuals[i].scalar().toString());
    f[i] = residuals[i].value();
  }
  // Without a Jacobian prepare_ opened no active state, so there is none to close.
  if (!J) return;
  assert(size() == static_cast<unsigned>(J->size()));
  columnScales_.resize(n);
  // Derivatives are taken by the physical unknowns, the Jacobian by the scaled ones; dx at the
  // scaled value is the chain rule factor of each column.
  for (unsigned i = 0; i < n; ++i)
    columnScales_[i] = scaler_[i].dx(x[i]);
  if (!J->setFromDerivatives(residuals, columnScales_, columnSums_)) {
    VUREX_TRACE(v, -2, self, "No storage for the Jacobian of " << name() << ": out of memory");
  }
  reportEmptyColumns_();
  VUREX_TRACE(v, 4, self, "Unsetting " << n << " active variables");
  closeActiveState_();
}
