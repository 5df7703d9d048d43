// The second-law account of a unit operation.

#include "vurex/units/EntropyGeneration.h"

#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include "vurex/components/ListComponents.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace Vurex::Units {

namespace {

const Phase::MassMolarProperties* propertiesOf(const Stream& stream) {
  return stream.totalProperties();
}

// Bit i: the phase at position i holds a share of the stream.
unsigned phasesPresent(const Stream& stream) {
  unsigned bits = 0;
  const auto& phases = stream.phases();
  for (std::size_t i = 0; i < phases.size() && i < 32; ++i)
    if (phases[i]->fraction.value() > 0.0) bits |= 1u << i;
  return bits;
}

bool allLiquid(const Stream& stream) {
  const auto& phases = stream.phases();
  if (phases.empty()) return false;
  for (const Phase::Mass* phase : phases)
    if (phase->fraction.value() > 0.0 && phase->phaseType() != Vurex::Utility::PhaseType::liquid)
      return false;
  return true;
}

} // namespace

void EntropyAccount::add_(const Stream& stream, bool outlet) {
  const Phase::MassMolarProperties* p = propertiesOf(stream);
  if (p == nullptr) {
    known_ = false;
    return;
  }
  flow(p->mdot.value(), p->s.value(), p->h.value(), stream.temperature.value(), outlet);
}

void EntropyAccount::flow(double mdot, double s, double h, double T, bool outlet) {
  if (mdot == 0.0) return;
  const double S = mdot * s;
  if (!std::isfinite(S) || !std::isfinite(h) || !(T > 0.0)) {
    known_ = false;
    return;
  }
  (outlet ? out_ : in_) += S;
  scale_ += std::fabs(S) + std::fabs(mdot * h) / T;
}

void EntropyAccount::inlet(const Stream& stream) {
  add_(stream, false);
}

void EntropyAccount::outlet(const Stream& stream) {
  add_(stream, true);
}

void EntropyAccount::streamsOf(const Connectivity& unit) {
  for (EdgeBase* edge : unit.connectedInlets())
    if (const auto* stream = dynamic_cast<const Stream*>(edge)) inlet(*stream);
  for (EdgeBase* edge : unit.connectedOutlets())
    if (const auto* stream = dynamic_cast<const Stream*>(edge)) outlet(*stream);
}

void EntropyAccount::heatRejected(double Q, double T) {
  if (Q == 0.0) return;
  if (!(T > 0.0) || !std::isfinite(Q)) {
    known_ = false;
    return;
  }
  heat_ += Q / T;
  scale_ += std::fabs(Q) / T;
}

void EntropyAccount::trace(int verbosity, const char* caller) const {
  if (!known_) return;
  VUREX_TRACE(verbosity, 1, caller,
              "entropy generation = " << generation() << " W/K of " << throughFlow()
                                      << " W/K through the unit");
}

namespace {
constexpr const char* warningText = ": negative entropy generation ";
} // namespace

bool EntropyAccount::warned(const Model& unit) {
  const std::string own = unit.fullTag() + warningText;
  for (const std::string& warning : unit.warnings())
    if (warning.rfind(own, 0) == 0) return true;
  return false;
}

namespace {

// Whether `generation` [W/K] is round-off of the entropy flow through a
// unit that holds `unit`: a part of a composite (the mixer of its
// condensates) may carry flows that are themselves the composite's
// round-off, of which its own generation is a large share.
bool roundOffOfAHolder(const Model& unit, double generation) {
  for (const Persistent* node = unit.parent(); node != nullptr && node->parent() != node;
       node = node->parent()) {
    const auto* holder = dynamic_cast<const Connectivity*>(node);
    if (holder == nullptr) continue;
    EntropyAccount outer;
    outer.streamsOf(*holder);
    if (outer.known() && generation >= -EntropyAccount::relativeTolerance * outer.throughFlow())
      return true;
  }
  return false;
}

} // namespace

void EntropyAccount::report(Model& unit, int verbosity, const char* caller,
                            const std::string& cause) const {
  trace(verbosity, caller);
  if (!negative() || roundOffOfAHolder(unit, generation())) return;
  std::ostringstream text;
  text.precision(4);
  text << unit.fullTag() << warningText << generation() << " W/K ("
       << (cause.empty() ? std::string("cause unknown") : cause) << ")";
  unit.addWarning(text.str());
}

bool holdsVapour(Stream& stream) {
  const Phase::Mass* vapour = stream.findPhase(Vurex::Utility::PhaseIndex::vapor);
  // A phase within the vanished fraction of nothing is none: a unit's own
  // solve may leave it at a round-off of nothing where the flowsheet's
  // leaves it at exactly nothing.
  return vapour != nullptr && vapour->fraction.value() > FlashTolerances::vanishedFraction;
}

bool feedHoldsVapour(const Connectivity& unit) {
  for (EdgeBase* edge : unit.connectedInlets()) {
    auto* in = dynamic_cast<Stream*>(edge);
    if (in != nullptr && holdsVapour(*in)) return true;
  }
  return false;
}

std::string vapourWithoutPhaseCause(const Connectivity& unit, Stream& flashed) {
  if (flashed.findPhase(Vurex::Utility::PhaseIndex::vapor) != nullptr || !feedHoldsVapour(unit))
    return "";
  return "the feed holds vapour that the flashed stream " + flashed.tag() + " has no phase for";
}

double modelDeparture(const Stream& in, const Stream& out) {
  const Phase::MassMolarProperties* a = propertiesOf(in);
  const Phase::MassMolarProperties* b = propertiesOf(out);
  if (a == nullptr || b == nullptr) return 0.0;
  if (phasesPresent(in) != phasesPresent(out) || in.nphases() != out.nphases()) return 0.0;
  // One phase present: a phase change inside the side bends its path.
  const unsigned bits = phasesPresent(out);
  if (bits == 0 || (bits & (bits - 1)) != 0) return 0.0;
  const double P1 = in.pressure.value();
  const double P2 = out.pressure.value();
  if (std::fabs(P2 - P1) > Vurex::Units::UnitSolverTolerances::samePressureShare * std::fabs(P1))
    return 0.0;
  const double T1 = in.temperature.value();
  const double T2 = out.temperature.value();
  const double mdot = b->mdot.value();
  const double dh = b->h.value() - a->h.value();
  const double ds = b->s.value() - a->s.value();
  // ln(T2 / T1) / (T2 - T1), the mean of 1 / T at constant heat capacity.
  // Below this the series to x^2 is exact to round-off, where the quotient loses digits.
  constexpr double seriesBelow = 1e-6;
  const double x = (T2 - T1) / T1;
  const double meanInverse =
      std::fabs(x) < seriesBelow ? (1.0 - x / 2.0 + x * x / 3.0) / T1 : std::log1p(x) / (T2 - T1);
  return mdot * (ds - dh * meanInverse);
}

namespace {

// Component flows [kmol/s] of a stream's total phase, added to `flows`;
// false without molar properties.
bool addComponentFlows(const Stream& stream, std::vector<double>& flows) {
  const Phase::MassMolarProperties* props = propertiesOf(stream);
  if (props == nullptr || props->x.size() < flows.size()) return false;
  for (std::size_t i = 0; i < flows.size(); ++i)
    flows[i] += props->ndot.value() * props->x[i].value();
  return true;
}

// sum_i n_i ln(n_i / n) [kmol/s]: the mixing entropy of the flows, over -R.
double mixingTerm(const std::vector<double>& flows) {
  double total = 0.0;
  for (double n : flows)
    total += n;
  double sum = 0.0;
  for (double n : flows)
    if (n > 0.0) sum += n * std::log(n / total);
  return sum;
}

} // namespace

double unmixingEntropy(const Connectivity& unit) {
  const std::size_t n = static_cast<std::size_t>(NCOMPONENTS);
  std::vector<double> feed(n, 0.0);
  for (EdgeBase* edge : unit.connectedInlets())
    if (const auto* stream = dynamic_cast<const Stream*>(edge))
      if (!addComponentFlows(*stream, feed)) return 0.0;
  double outlets = 0.0;
  for (EdgeBase* edge : unit.connectedOutlets())
    if (const auto* stream = dynamic_cast<const Stream*>(edge)) {
      std::vector<double> flows(n, 0.0);
      if (!addComponentFlows(*stream, flows)) return 0.0;
      outlets += mixingTerm(flows);
    }
  return gasConstant.value() * (mixingTerm(feed) - outlets);
}

std::string unmixingCause(double unmixing, double generation) {
  if (!(generation < 0.0) || !(unmixing < 0.5 * generation)) return "";
  std::ostringstream text;
  text.precision(4);
  text << "splits that unmix the feed: " << unmixing << " W/K of mixing entropy";
  return text.str();
}

std::string departureCause(const Stream& stream, double departure, double generation) {
  if (!(generation < 0.0) || !(departure < 0.5 * generation)) return "";
  std::ostringstream text;
  text.precision(4);
  text << "the " << (allLiquid(stream) ? "liquid " : "")
       << "model's enthalpy and entropy disagree: " << departure << " W/K on " << stream.tag();
  return text.str();
}

} // namespace Vurex::Units
