// The calculation of the packed column: operating state, diameter,
// packing height, rating by transfer units, loading and flooding points,
// pressure drop and the two products.

#include "vurex/units/HtuNtu.h"

#include "PrivateFlash.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/CountercurrentTransfer.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/QuantityList.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

using Vurex::Value;
using Vurex::Units::flashPrivateStream;
using Vurex::Units::liquidOutletFraction;
using Vurex::Units::QuantityList;
using Vurex::Units::RequiredHeight;
using Vurex::Units::requiredHeight;
using Vurex::Units::requireInvariant;
using Vurex::Units::TransferLines;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr const char* self = "HtuNtu::go";
// The name its working stream's flash messages carry on the unit.
constexpr const char* workingStream = "working stream";

// Diffusion volumes of the gas that carries the transferred components:
// moist air above a water mole fraction of 0.3, dry air otherwise.
constexpr double wetCarrier = 12.7;
constexpr double dryCarrier = 20.1;
constexpr double wetLimit = 0.3;

// The liquid viscosity is capped here [Pa*s].
constexpr double viscosityCap = 10000.0;

bool isDesign(const String& option) {
  return option.value() == "Design";
}

Phase::MassMolar& molar(Node& node) {
  return *my_cast<Phase::MassMolar*>(&node, self);
}

Phase::MassMolarProperties& withProperties(Node& node) {
  return *my_cast<Phase::MassMolarProperties*>(&node, self);
}

std::unique_ptr<PhaseTotal> privateCopy(const Phase::Mass& source) {
  auto copy = std::make_unique<PhaseTotal>(Defaults("", ""), 0, nullptr, nullptr, nullptr);
  *copy = source;
  return copy;
}

// A fraction in a message, to three significant digits.
std::string numberText(double value) {
  std::ostringstream text;
  text << std::setprecision(3) << value;
  return text.str();
}

// A designed height must hold to this share of itself when the split it is
// designed for moves by its own rounding (splitRounding of the split):
// near equilibrium the split saturates, and a rounding of it moves the
// height by orders of magnitude more.
constexpr double heightResolution = Vurex::Units::UnitSolverTolerances::heightResolution;
constexpr double splitRounding = Vurex::Units::UnitSolverTolerances::splitRounding;

// Whether the height H [m] designed for a split holds to heightResolution
// of itself at the split moved by its rounding either way; xoutAt(-1) and
// xoutAt(1) are the liquid outlet fractions there. No height is no design
// to hold.
template <class XoutAt>
bool heightHoldsUnderRounding(const TransferLines& lines, const Value& H, const XoutAt& xoutAt) {
  if (H.value() == 0.0) return true;
  for (const double direction : {-1.0, 1.0}) {
    const RequiredHeight moved = requiredHeight(lines, xoutAt(direction));
    if (moved.verdict != RequiredHeight::Verdict::found) return false;
    if (!(std::fabs(moved.H.value() - H.value()) <= heightResolution * std::fabs(H.value())))
      return false;
  }
  return true;
}

// mdot * h of a stream's total phase [W].
Value enthalpyFlow(const Stream& stream) {
  const auto& total = stream.totalProperties(self);
  return total.mdot * total.h;
}

} // namespace

// The feeds' phases that pass through the packing and the products.
struct HtuNtu::Feeds {
  Stream& vapout;
  Stream& liqout;
  Phase::MassMolar& gasFeedVapour;
  Phase::MassMolar& gasFeedLiquid;
  Phase::MassMolar& liquidFeedLiquid;
};

// The private ideal vapour-liquid stream the unit flashes its states in.
struct HtuNtu::WorkingStream {
  std::unique_ptr<Node> node;
  Stream& stream;
  Phase::Mass& liquid;
  Phase::Mass& vapour;
};

// Private copies of what passes through the packing: LL the liquid, VV the
// gas; the rating replaces LL's transferred component flows.
struct HtuNtu::ThroughPacking {
  std::unique_ptr<PhaseTotal> LL;
  std::unique_ptr<PhaseTotal> VV;
  Value diffusionVolume;
};

namespace {

std::size_t index(int i) {
  return static_cast<std::size_t>(i);
}

std::string componentName(int i) {
  return components[i]->name();
}

std::unique_ptr<Node> createWorkingNode() {
  return NodeFactory::create("StreamIdealLiquidVapor", Defaults("dummy", ""), 0, nullptr, nullptr,
                             nullptr);
}

} // namespace

void HtuNtu::evaluate(int, unsigned) {
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!inputsInRange()) return;
    setPacking_();
    const bool attached = nIn.value() == 2 && inletConnected(0) && inletConnected(1) &&
                          nOut.value() == 2 && outletConnected(0) && outletConnected(1);
    if (!attached) return;

    const Feeds feeds = attachStreams_();
    hydraulicDiameter_();
    WorkingStream working = workingStream_();
    traceFeeds_();
    requireOneRepresentation_(feeds, working);
    if (!packingCarriesBothPhases_(feeds, working)) return;

    const Value workingPressure = flashOperatingState_(feeds, working);
    ThroughPacking through = operatingProperties_(feeds, working);
    sizeDiameter_(through, working);
    const Value PP = V / L;
    if (isDesign(masstransfer_calc)) designHeight_(feeds, through, PP);
    loadingAndFloodingPoints_();
    ratePacking_(feeds, through, PP);
    assembleProducts_(feeds, working, through, workingPressure);
    closeEnergyBalance_(feeds);
    achievedSplits_(feeds);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

HtuNtu::Feeds HtuNtu::attachStreams_() {
  inletstreams_ = {my_cast<Stream*>(inlet(0), self), my_cast<Stream*>(inlet(1), self)};
  outletstreams_ = {my_cast<Stream*>(outlet(0), self), my_cast<Stream*>(outlet(1), self)};
  vapin = inletstreams_[0];
  liqin = inletstreams_[1];
  return {*outletstreams_[0], *outletstreams_[1], molar(vapin->child("Vphase")),
          molar(vapin->child("Lphase")), molar(liqin->child("Lphase"))};
}

HtuNtu::WorkingStream HtuNtu::workingStream_() {
  std::unique_ptr<Node> node = createWorkingNode();
  Stream& stream = *my_cast<Stream*>(node.get(), self);
  Phase::Mass& liquid = *my_cast<Phase::Mass*>(&stream.child("Lphase"), self);
  Phase::Mass& vapour = *my_cast<Phase::Mass*>(&stream.child("Vphase"), self);
  return {std::move(node), stream, liquid, vapour};
}

void HtuNtu::traceFeeds_() {
  VUREX_TRACE(verbosity_, 4, self, "liquid feed stream = " << liqin->totalPhase()->totalFlow());
  VUREX_TRACE(verbosity_, 4, self, "vapor feed stream = " << vapin->totalPhase()->totalFlow());
  VUREX_TRACE(verbosity_, 4, self,
              "liquid feed stream fraction which is going to bypass the packing = "
                  << liqin->phases().front()->fraction);
  VUREX_TRACE(verbosity_, 4, self,
              "vapor feed stream fraction which is going to bypass the packing = "
                  << 1.0 - vapin->phases().front()->fraction);
}

// The products are assembled from phases of the feeds and of the working
// stream by component flows: one representation for all.
void HtuNtu::requireOneRepresentation_(const Feeds& feeds, const WorkingStream& working) {
  const auto representation = working.liquid.representation();
  requireInvariant(feeds.gasFeedLiquid.representation() == representation, self,
                   "vapin Lphase representation == dummy Lphase representation", "HtuNtu");
  requireInvariant(feeds.liquidFeedLiquid.representation() == representation, self,
                   "liqin Lphase representation == dummy Lphase representation", "HtuNtu");
  for (Stream* stream : {vapin, liqin, &feeds.vapout, &feeds.liqout})
    requireInvariant(stream->totalPhase()->representation() == representation, self,
                     "Tphase representation == dummy Lphase representation", "HtuNtu");
}

bool HtuNtu::packingCarriesBothPhases_(const Feeds& feeds, WorkingStream& working) {
  if (vapin->phases().front()->fraction.value() < 0.5 ||
      liqin->phases().front()->fraction.value() > 0.5) {
    addWarning("Be careful, vapin->alfa or liqin->alfa inconsistent");
    bypassAll_(feeds, working);
    return false;
  }
  if (!(feeds.gasFeedVapour.ndot.value() > 0.0) || !(feeds.liquidFeedLiquid.ndot.value() > 0.0)) {
    addWarning("no gas or liquid flow through the packing");
    bypassAll_(feeds, working);
    return false;
  }
  return true;
}

// Feeds that cannot be taken through the packing: split by phase into the
// products, nothing flashed, nothing counted.
void HtuNtu::bypassAll_(const Feeds& feeds, WorkingStream& working) {
  Stream& dummy = working.stream;
  dummy.Object::operator=(*vapin);
  dummy += *liqin;
  Phase::Mass& liquidTotal = *feeds.liqout.totalPhase();
  liquidTotal = working.liquid;
  liquidTotal += feeds.liquidFeedLiquid;
  Phase::Mass& gasTotal = *feeds.vapout.totalPhase();
  gasTotal = *dummy.totalPhase();
  gasTotal -= liquidTotal;
  feeds.liqout.setphase(PhaseIndex::liquid1);
  feeds.vapout.setphase(PhaseIndex::vapor);
}

// The feeds through the packing mixed and flashed at PH at the working
// pressure, which it returns [Pa].
Value HtuNtu::flashOperatingState_(const Feeds& feeds, WorkingStream& working) {
  Stream& dummy = working.stream;
  *dummy.totalPhase() = feeds.gasFeedVapour;
  dummy.setphase(PhaseIndex::vapor);
  *dummy.totalPhase() += feeds.liquidFeedLiquid;
  feeds.liqout = dummy;
  feeds.vapout = dummy;
  // The column works at the lower of its feed pressures, as the addition
  // of the two feeds would give; both products leave at it.
  const Value workingPressure =
      vapin->pressure < liqin->pressure ? vapin->pressure : liqin->pressure;
  dummy.pressure = workingPressure;
  dummy.setFlash(FlashMode::PH);
  dummy.setPristine();
  flashPrivateStream(*this, dummy, workingStream);
  VUREX_TRACE(verbosity_, 4, self, std::string(80, '='));
  VUREX_TRACE(verbosity_, 4, self, dummy);
  VUREX_TRACE(verbosity_, 4, self, std::string(80, '='));
  return workingPressure;
}

HtuNtu::ThroughPacking HtuNtu::operatingProperties_(const Feeds& feeds,
                                                    const WorkingStream& working) {
  std::unique_ptr<PhaseTotal> liquid = privateCopy(feeds.liquidFeedLiquid);
  std::unique_ptr<PhaseTotal> gas = privateCopy(feeds.gasFeedVapour);
  const PhaseTotal& LL = *liquid;
  const PhaseTotal& VV = *gas;
  const int water = components.lookup("H2O");
  const Value diffusionVolume(
      VV.x[static_cast<std::size_t>(water)].value() > wetLimit ? wetCarrier : dryCarrier);
  V = VV.ndot;
  L = LL.ndot;
  T = working.stream.temperature;
  P = working.stream.pressure;
  rhov = VV.rho;
  rhol = LL.rho;
  muv = withProperties(working.vapour).mu(P, T);
  const Value liquidViscosity = withProperties(working.liquid).mu(P, T);
  mul = liquidViscosity.value() < viscosityCap ? liquidViscosity : Value(viscosityCap, "Pa*s");
  referenceVelocity_();
  return {std::move(liquid), std::move(gas), diffusionVolume};
}

// The diameter (designed from the flooding point or kept), the velocities,
// the hold-up and the liquid film.
void HtuNtu::sizeDiameter_(const ThroughPacking& through, const WorkingStream& working) {
  if (isDesign(hydraulics_calc) && !(fractfloodV.value() > 0.0)) {
    addError("the design fraction of the flooding gas velocity fractfloodV must be above 0, "
             "is " +
             numberText(fractfloodV.value()) + "; diameter kept");
  } else if (isDesign(hydraulics_calc)) {
    uVFl = Value(0.01, "m/s");
    hLFl = 2.0 / 3.0 * epsilon;
    VUREX_TRACE(verbosity_, 4, self, "initial estimates: uVFl = " << uVFl << " hLFl = " << hLFl);
    calculateFlood_();
    VUREX_TRACE(verbosity_, 4, self, "Result: uVFl = " << uVFl << " hLFl = " << hLFl);
    liquidAtFlooding_();
    uV = fractfloodV * uVFl;
    if (correlationHolds_(uV.value() != 0.0, "zero denominator", Ac)) {
      Ac = through.VV->vdot / uV;
      designDiameter_();
    }
    VUREX_TRACE(verbosity_, 4, self, "Design D = " << D);
  }
  crossSection_();
  if (correlationHolds_(Ac.value() != 0.0, "zero denominator", uL)) {
    uL = through.LL->vdot / Ac;
    holdUp_();
    uV = through.VV->vdot / Ac;
  }
  VUREX_TRACE(verbosity_, 4, self, "VV.vdot = " << through.VV->vdot);
  liquidFilm_(withProperties(working.liquid).sigma(P, T));
}

int HtuNtu::firstTransferred_() const {
  return std::clamp(startID.value(), 0, NCOMPONENTS);
}

// Component i fed with both feeds [kmol/s]: the base of the splits.
Value HtuNtu::fedFlow_(int i) const {
  return vapin->totalPhase()->flow(i) + liqin->totalPhase()->flow(i);
}

// The packing height from the required splits: the highest of the
// components' heights.
void HtuNtu::designHeight_(const Feeds& feeds, const ThroughPacking& through, const Value& PP) {
  const int N = NCOMPONENTS;
  const int first = firstTransferred_();
  for (int i = first; i < N; ++i) {
    for (Quantity& split : {std::ref(outSplit[0][index(i)]), std::ref(outSplit[1][index(i)])})
      if (split.value() < 0.0) split = Value(0.0);
  }
  H = Value(0.0, "m");
  for (int i = first; i < N; ++i) {
    Quantity& toGas = outSplit[0][index(i)];
    Quantity& toLiquid = outSplit[1][index(i)];
    if (toGas.value() > 1.0) {
      const Value sum = toGas + toLiquid;
      toGas = toGas / sum;
      toLiquid = toLiquid / sum;
    } else {
      toLiquid = 1.0 - toGas;
    }
    VUREX_TRACE(verbosity_, 4, self, "required split = " << toGas);
    if (!designComponentHeight_(i, feeds, through, PP)) continue;
    VUREX_TRACE(verbosity_, 4, self, "H = " << Hcomps[index(i)]);
    if (Hcomps[index(i)].value() > H.value()) H = Hcomps[index(i)];
  }
}

// Hcomps[i] for component i's required split to the gas; false, with an
// error recorded, where no height is determined.
bool HtuNtu::designComponentHeight_(int i, const Feeds& feeds, const ThroughPacking& through,
                                    const Value& PP) {
  const PhaseTotal& LL = *through.LL;
  const PhaseTotal& VV = *through.VV;
  const Quantity& toGas = outSplit[0][index(i)];
  const Value Ki = components[i]->kvli(T, P);
  const Value KOG = calculateKog_(i, VV.AMW, LL.AMW, through.diffusionVolume, Ki);
  const Value A = KOG * Ac * ae / V;
  const Value yin = VV.x[index(i)];
  const Value xin = feeds.liquidFeedLiquid.x[index(i)];
  // The liquid product holds the liquid that bypassed the packing and
  // what leaves the packing, L xout: the split of the rating inverted.
  const auto xoutAt = [&](const Value& split) {
    return ((1.0 - split) * fedFlow_(i) - feeds.gasFeedLiquid.flow(i)) / LL.ndot;
  };
  const Value xout = xoutAt(toGas);
  if (A.value() == 0.0 || !std::isfinite(A.value())) {
    addError("no finite transfer unit in the height design of component " + componentName(i) +
             "; Hcomps kept");
    return false;
  }
  const TransferLines lines{Ki, PP, A, yin, xin};
  const RequiredHeight required = requiredHeight(lines, xout);
  const auto xoutRounded = [&](double direction) {
    return xoutAt(toGas * (1.0 + direction * splitRounding));
  };
  // A split rounded just past equilibrium is reached by its rounding.
  const auto reachedByRounding = [&] {
    return requiredHeight(lines, xoutRounded(-1.0)).verdict == RequiredHeight::Verdict::found ||
           requiredHeight(lines, xoutRounded(1.0)).verdict == RequiredHeight::Verdict::found;
  };
  if (required.verdict == RequiredHeight::Verdict::unreachable && !reachedByRounding()) {
    addError("required split not reachable in the height design of component " + componentName(i) +
             "; Hcomps kept");
    return false;
  }
  if (required.verdict == RequiredHeight::Verdict::negative) {
    addError("required split would need less than zero height in the height design of "
             "component " +
             componentName(i) + "; Hcomps kept");
    return false;
  }
  if (required.verdict != RequiredHeight::Verdict::found ||
      !heightHoldsUnderRounding(lines, required.H, xoutRounded)) {
    addError("required split within its rounding of equilibrium in the height design of "
             "component " +
             componentName(i) + ": the height is not determined; Hcomps kept");
    return false;
  }
  Hcomps[index(i)] = required.H;
  return true;
}

void HtuNtu::loadingAndFloodingPoints_() {
  calculateLoad_();
  liquidAtLoading_();
  if (correlationHolds_(uLS.value() != 0.0, "zero denominator", fractloadL)) fractloadL = uL / uLS;
  if (correlationHolds_(uVS.value() != 0.0, "zero denominator", fractloadV)) fractloadV = uV / uVS;
  holdUpAtLoading_();
  VUREX_TRACE(verbosity_, 4, self, "uV = " << uV);
  VUREX_TRACE(verbosity_, 4, self, "uVS = " << uVS << " uLS = " << uLS << " hLS = " << hLS);
  uVFl = 2.0 * uVS;
  hLFl = 2.0 / 3.0 * epsilon;
  VUREX_TRACE(verbosity_, 4, self, "initial estimates: uVFl = " << uVFl << " hLFl = " << hLFl);
  calculateFlood_();
  liquidAtFlooding_();
  VUREX_TRACE(verbosity_, 4, self, "uVFl = " << uVFl << " uLFl = " << uLFl << " hLFl = " << hLFl);
  if (correlationHolds_(uLFl.value() != 0.0, "zero denominator", fractfloodL))
    fractfloodL = uL / uLFl;
  if (correlationHolds_(uVFl.value() != 0.0, "zero denominator", fractfloodV))
    fractfloodV = uV / uVFl;
  if (fractfloodV.value() > 1.0)
    addError("the gas load is above the flooding point: fractfloodV = " +
             numberText(fractfloodV.value()));
}

// The rating of the packing by transfer units: LL's transferred component
// flows at the height H.
void HtuNtu::ratePacking_(const Feeds& feeds, ThroughPacking& through, const Value& PP) {
  PhaseTotal& LL = *through.LL;
  const PhaseTotal& VV = *through.VV;
  VUREX_TRACE(verbosity_, 4, self, "Rating computation in any case");
  Value sumXB(0.0);
  // The packing leaves L xB of each transferred component in the liquid,
  // as the rating's balance with constant flows has it.
  const Value liquidThroughPacking = LL.ndot;
  for (int i = firstTransferred_(); i < NCOMPONENTS; ++i) {
    KVL[index(i)] = components[i]->kvli(T, P);
    VUREX_TRACE(verbosity_, 4, self, "KVL[" << i << "] = " << KVL[index(i)]);
    const Value KOG = calculateKog_(i, VV.AMW, LL.AMW, through.diffusionVolume, KVL[index(i)]);
    VUREX_TRACE(verbosity_, 4, self, "KOG = " << KOG);
    const Value A = KOG * Ac * ae / V;
    VUREX_TRACE(verbosity_, 4, self, "A = " << A);
    VUREX_TRACE(verbosity_, 4, self, "PP = " << PP);
    const Value yin = VV.x[index(i)];
    const Value xin = feeds.liquidFeedLiquid.x[index(i)];
    Value xB = liquidOutletFraction({KVL[index(i)], PP, A, yin, xin}, H);
    if (!std::isfinite(xB.value())) {
      addError("no finite liquid outlet fraction in the rating of component " + componentName(i) +
               "; the feed's kept");
      xB = xin;
    }
    VUREX_TRACE(verbosity_, 4, self,
                "component " << i << " xB after = " << xB << " xB before = " << LL.x[index(i)]);
    LL.ndotcomps[index(i)] = xB * liquidThroughPacking;
    sumXB += xB;
  }
  VUREX_TRACE(verbosity_, 4, self, "Sum of nonequilibrium components molar fractions: " << sumXB);
  LL.calculateX(Vurex::Utility::MassBalanceMode::N);
}

// The products at the liquid feed's temperature: the gas flashed there, the
// liquid assembled and raised by the pressure drop.
void HtuNtu::assembleProducts_(const Feeds& feeds, WorkingStream& working,
                               const ThroughPacking& through, const Value& workingPressure) {
  Stream& dummy = working.stream;
  Stream& vapout = feeds.vapout;
  Stream& liqout = feeds.liqout;
  dummy.temperature = liqin->temperature;
  dummy.pressure = workingPressure;
  dummy.setFlash(FlashMode::PT);
  flashPrivateStream(*this, dummy, workingStream);
  VUREX_TRACE(verbosity_, 4, self, "dummy.T = " << dummy.temperature);
  VUREX_TRACE(verbosity_, 4, self,
              "dummy.Tphase.x = " << QuantityList(molar(*dummy.totalPhase()).x));
  VUREX_TRACE(verbosity_, 4, self, "dummy.Vphase.x = " << QuantityList(molar(working.vapour).x));
  VUREX_TRACE(verbosity_, 4, self, "dummy.Lphase.x = " << QuantityList(molar(working.liquid).x));
  VUREX_TRACE(verbosity_, 4, self, "LL.x = " << QuantityList(through.LL->x));
  liqout = dummy;
  vapout = dummy;

  // The liquid that bypassed the packing, the equilibrium components of
  // the working stream's liquid and the transferred ones of LL.
  const int first = firstTransferred_();
  const std::unique_ptr<PhaseTotal> liquid = privateCopy(feeds.gasFeedLiquid);
  liquid->addComponents(working.liquid, 0, first);
  liquid->addComponents(*through.LL, first, NCOMPONENTS);
  *liqout.totalPhase() = *liquid;
  Phase::Mass& gasTotal = *vapout.totalPhase();
  gasTotal = *liqin->totalPhase();
  gasTotal += *vapin->totalPhase();
  gasTotal -= *liqout.totalPhase();

  pressureDrop_();
  VUREX_TRACE(verbosity_, 4, self, "deltaP0 = " << deltaP0);
  VUREX_TRACE(verbosity_, 4, self, "deltaP = " << deltaP);
  liqout.pressure = workingPressure;
  VUREX_TRACE(verbosity_, 4, self, "outletstreams_[1]->P = " << liqout.pressure);

  vapout.setFlash(FlashMode::PT);
  vapout.go(1, 0);
}

// The liquid product closes the energy balance; an empty one has no molar
// enthalpy to carry it and keeps the flash at the feed's state. Then duty.
void HtuNtu::closeEnergyBalance_(const Feeds& feeds) {
  Stream& vapout = feeds.vapout;
  Stream& liqout = feeds.liqout;
  const Value closing = enthalpyFlow(*vapin) + enthalpyFlow(*liqin) - enthalpyFlow(vapout);
  Phase::MassMolarProperties& liquidProduct = liqout.totalProperties(self);
  if (liquidProduct.ndot.value() > 0.0) {
    liquidProduct.H = closing / liquidProduct.ndot;
    if (liquidProduct.mdot.value() > 0.0)
      VUREX_TRACE(verbosity_, 4, self,
                  "Flashing liquid outlet with h = " << closing / liquidProduct.mdot);
    liqout.setFlash(FlashMode::PH);
  } else {
    liqout.setFlash(FlashMode::PT);
  }
  VUREX_TRACE(verbosity_, 4, self,
              "inletstreams_[0]->Tphase->mdot = " << vapin->totalPhase()->mdot);
  VUREX_TRACE(verbosity_, 4, self,
              "inletstreams_[0]->Tphase->h = " << vapin->totalProperties(self).h);
  VUREX_TRACE(verbosity_, 4, self,
              "inletstreams_[1]->Tphase->mdot = " << liqin->totalPhase()->mdot);
  VUREX_TRACE(verbosity_, 4, self,
              "inletstreams_[1]->Tphase->h = " << liqin->totalProperties(self).h);
  VUREX_TRACE(verbosity_, 4, self,
              "outletstreams_[0]->Tphase->mdot = " << vapout.totalPhase()->mdot);
  VUREX_TRACE(verbosity_, 4, self,
              "outletstreams_[0]->Tphase->h = " << vapout.totalProperties(self).h);
  liqout.go(1, 0);
  duty = enthalpyFlow(*vapin) + enthalpyFlow(*liqin) - enthalpyFlow(vapout) - enthalpyFlow(liqout);
}

// Achieved splits; a component absent from both feeds keeps its split to
// the gas.
void HtuNtu::achievedSplits_(const Feeds& feeds) {
  Phase::MassMolar& gasProduct = molar(*feeds.vapout.totalPhase());
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const Value fed = fedFlow_(i);
    if (fed.value() > 0.0) outSplit[0][index(i)] = gasProduct.x[index(i)] * gasProduct.ndot / fed;
    outSplit[1][index(i)] = 1.0 - outSplit[0][index(i)];
  }
}

void HtuNtu::checkSecondLaw() {
  if (inletstreams_.size() != 2 || outletstreams_.size() != 2) return;
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  addHeatRejected(account);
  account.trace(verbosity_, self);
  // The gas leaves at the liquid feed's temperature; where it takes up more
  // heat of evaporation than the liquid can give above it, the products
  // would make entropy disappear: an answer that cannot be, not a model's
  // inaccuracy.
  if (account.negative())
    addError("the products generate negative entropy: " + numberText(account.generation()) +
             " W/K");
}

void HtuNtu::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  if (outletstreams_.size() == 2)
    account.heatRejected(duty.value(), outletstreams_[1]->temperature.value());
}
