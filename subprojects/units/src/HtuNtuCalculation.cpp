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
  const auto& total = withProperties(*stream.totalPhase());
  return total.mdot * total.h;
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

    inletstreams_ = {my_cast<Stream*>(inlet(0), self), my_cast<Stream*>(inlet(1), self)};
    outletstreams_ = {my_cast<Stream*>(outlet(0), self), my_cast<Stream*>(outlet(1), self)};
    vapin = inletstreams_[0];
    liqin = inletstreams_[1];
    Stream& vapout = *outletstreams_[0];
    Stream& liqout = *outletstreams_[1];
    Phase::MassMolar& gasFeedVapour = molar(vapin->child("Vphase"));
    Phase::MassMolar& gasFeedLiquid = molar(vapin->child("Lphase"));
    Phase::MassMolar& liquidFeedLiquid = molar(liqin->child("Lphase"));

    hydraulicDiameter_();

    const std::unique_ptr<Node> workingNode = NodeFactory::create(
        "StreamIdealLiquidVapor", Defaults("dummy", ""), 0, nullptr, nullptr, nullptr);
    Stream& dummy = *my_cast<Stream*>(workingNode.get(), self);
    Phase::Mass& dummyLiquid = *my_cast<Phase::Mass*>(&dummy.child("Lphase"), self);
    Phase::Mass& dummyVapour = *my_cast<Phase::Mass*>(&dummy.child("Vphase"), self);

    VUREX_TRACE(verbosity_, 4, self, "liquid feed stream = " << liqin->totalPhase()->totalFlow());
    VUREX_TRACE(verbosity_, 4, self, "vapor feed stream = " << vapin->totalPhase()->totalFlow());
    VUREX_TRACE(verbosity_, 4, self,
                "liquid feed stream fraction which is going to bypass the packing = "
                    << liqin->phases().front()->fraction);
    VUREX_TRACE(verbosity_, 4, self,
                "vapor feed stream fraction which is going to bypass the packing = "
                    << 1.0 - vapin->phases().front()->fraction);

    // The products are assembled from phases of the feeds and of the
    // working stream by component flows: one representation for all.
    const auto representation = dummyLiquid.representation();
    requireInvariant(gasFeedLiquid.representation() == representation, self,
                     "vapin Lphase representation == dummy Lphase representation", "HtuNtu");
    requireInvariant(liquidFeedLiquid.representation() == representation, self,
                     "liqin Lphase representation == dummy Lphase representation", "HtuNtu");
    for (Stream* stream : {vapin, liqin, &vapout, &liqout})
      requireInvariant(stream->totalPhase()->representation() == representation, self,
                       "Tphase representation == dummy Lphase representation", "HtuNtu");

    // Feeds that cannot be taken through the packing: split by phase into
    // the products, nothing flashed, nothing counted.
    const auto bypassAll = [&] {
      dummy.Object::operator=(*vapin);
      dummy += *liqin;
      Phase::Mass& liquidTotal = *liqout.totalPhase();
      liquidTotal = dummyLiquid;
      liquidTotal += liquidFeedLiquid;
      Phase::Mass& gasTotal = *vapout.totalPhase();
      gasTotal = *dummy.totalPhase();
      gasTotal -= liquidTotal;
      liqout.setphase(PhaseIndex::liquid1);
      vapout.setphase(PhaseIndex::vapor);
    };
    if (vapin->phases().front()->fraction.value() < 0.5 ||
        liqin->phases().front()->fraction.value() > 0.5) {
      addWarning("Be careful, vapin->alfa or liqin->alfa inconsistent");
      bypassAll();
      return;
    }
    if (!(gasFeedVapour.ndot.value() > 0.0) || !(liquidFeedLiquid.ndot.value() > 0.0)) {
      addWarning("no gas or liquid flow through the packing");
      bypassAll();
      return;
    }

    // ---- operating state ----
    *dummy.totalPhase() = gasFeedVapour;
    dummy.setphase(PhaseIndex::vapor);
    *dummy.totalPhase() += liquidFeedLiquid;
    liqout = dummy;
    vapout = dummy;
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

    const std::unique_ptr<PhaseTotal> LL = privateCopy(liquidFeedLiquid);
    const std::unique_ptr<PhaseTotal> VV = privateCopy(gasFeedVapour);
    const int water = components.lookup("H2O");
    const Value diffusionVolume(
        VV->x[static_cast<std::size_t>(water)].value() > wetLimit ? wetCarrier : dryCarrier);
    V = VV->ndot;
    L = LL->ndot;
    T = dummy.temperature;
    P = dummy.pressure;
    rhov = VV->rho;
    rhol = LL->rho;
    muv = withProperties(dummyVapour).mu(P, T);
    const Value liquidViscosity = withProperties(dummyLiquid).mu(P, T);
    mul = liquidViscosity.value() < viscosityCap ? liquidViscosity : Value(viscosityCap, "Pa*s");
    referenceVelocity_();

    // ---- diameter and hydraulics ----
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
        Ac = VV->vdot / uV;
        designDiameter_();
      }
      VUREX_TRACE(verbosity_, 4, self, "Design D = " << D);
    }
    crossSection_();
    if (correlationHolds_(Ac.value() != 0.0, "zero denominator", uL)) {
      uL = LL->vdot / Ac;
      holdUp_();
      uV = VV->vdot / Ac;
    }
    VUREX_TRACE(verbosity_, 4, self, "VV.vdot = " << VV->vdot);
    liquidFilm_(withProperties(dummyLiquid).sigma(P, T));
    const Value PP = V / L;

    const int N = NCOMPONENTS;
    const int first = std::clamp(startID.value(), 0, N);
    const auto index = [](int i) { return static_cast<std::size_t>(i); };
    const auto name = [](int i) { return components[i]->name(); };
    // Component i fed with both feeds [kmol/s]: the base of the splits.
    const auto fedFlow = [&](int i) {
      return vapin->totalPhase()->flow(i) + liqin->totalPhase()->flow(i);
    };

    // ---- packing height from the required splits ----
    if (isDesign(masstransfer_calc)) {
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
        const Value Ki = components[i]->kvli(T, P);
        const Value KOG = calculateKog_(i, VV->AMW, LL->AMW, diffusionVolume, Ki);
        const Value A = KOG * Ac * ae / V;
        const Value yin = VV->x[index(i)];
        const Value xin = liquidFeedLiquid.x[index(i)];
        // The liquid product holds the liquid that bypassed the packing and
        // what leaves the packing, L xout: the split of the rating inverted.
        const auto xoutAt = [&](const Value& split) {
          return ((1.0 - split) * fedFlow(i) - gasFeedLiquid.flow(i)) / LL->ndot;
        };
        const Value xout = xoutAt(toGas);
        if (A.value() == 0.0 || !std::isfinite(A.value())) {
          addError("no finite transfer unit in the height design of component " + name(i) +
                   "; Hcomps kept");
          continue;
        }
        const TransferLines lines{Ki, PP, A, yin, xin};
        const RequiredHeight required = requiredHeight(lines, xout);
        const auto xoutRounded = [&](double direction) {
          return xoutAt(toGas * (1.0 + direction * splitRounding));
        };
        // A split rounded just past equilibrium is reached by its rounding.
        const auto reachedByRounding = [&] {
          return requiredHeight(lines, xoutRounded(-1.0)).verdict ==
                     RequiredHeight::Verdict::found ||
                 requiredHeight(lines, xoutRounded(1.0)).verdict == RequiredHeight::Verdict::found;
        };
        if (required.verdict == RequiredHeight::Verdict::unreachable && !reachedByRounding()) {
          addError("required split not reachable in the height design of component " + name(i) +
                   "; Hcomps kept");
          continue;
        }
        if (required.verdict == RequiredHeight::Verdict::negative) {
          addError("required split would need less than zero height in the height design of "
                   "component " +
                   name(i) + "; Hcomps kept");
          continue;
        }
        if (required.verdict != RequiredHeight::Verdict::found ||
            !heightHoldsUnderRounding(lines, required.H, xoutRounded)) {
          addError("required split within its rounding of equilibrium in the height design of "
                   "component " +
                   name(i) + ": the height is not determined; Hcomps kept");
          continue;
        }
        Hcomps[index(i)] = required.H;
        VUREX_TRACE(verbosity_, 4, self, "H = " << Hcomps[index(i)]);
        if (Hcomps[index(i)].value() > H.value()) H = Hcomps[index(i)];
      }
    }

    // ---- loading and flooding points ----
    calculateLoad_();
    liquidAtLoading_();
    if (correlationHolds_(uLS.value() != 0.0, "zero denominator", fractloadL))
      fractloadL = uL / uLS;
    if (correlationHolds_(uVS.value() != 0.0, "zero denominator", fractloadV))
      fractloadV = uV / uVS;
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

    // ---- rating of the packing by transfer units ----
    VUREX_TRACE(verbosity_, 4, self, "Rating computation in any case");
    Value sumXB(0.0);
    // The packing leaves L xB of each transferred component in the liquid,
    // as the rating's balance with constant flows has it.
    const Value liquidThroughPacking = LL->ndot;
    for (int i = first; i < N; ++i) {
      KVL[index(i)] = components[i]->kvli(T, P);
      VUREX_TRACE(verbosity_, 4, self, "KVL[" << i << "] = " << KVL[index(i)]);
      const Value KOG = calculateKog_(i, VV->AMW, LL->AMW, diffusionVolume, KVL[index(i)]);
      VUREX_TRACE(verbosity_, 4, self, "KOG = " << KOG);
      const Value A = KOG * Ac * ae / V;
      VUREX_TRACE(verbosity_, 4, self, "A = " << A);
      VUREX_TRACE(verbosity_, 4, self, "PP = " << PP);
      const Value yin = VV->x[index(i)];
      const Value xin = liquidFeedLiquid.x[index(i)];
      Value xB = liquidOutletFraction({KVL[index(i)], PP, A, yin, xin}, H);
      if (!std::isfinite(xB.value())) {
        addError("no finite liquid outlet fraction in the rating of component " + name(i) +
                 "; the feed's kept");
        xB = xin;
      }
      VUREX_TRACE(verbosity_, 4, self,
                  "component " << i << " xB after = " << xB << " xB before = " << LL->x[index(i)]);
      LL->ndotcomps[index(i)] = xB * liquidThroughPacking;
      sumXB += xB;
    }
    VUREX_TRACE(verbosity_, 4, self, "Sum of nonequilibrium components molar fractions: " << sumXB);
    LL->calculateX(Vurex::Utility::MassBalanceMode::N);

    // ---- products ----
    dummy.temperature = liqin->temperature;
    dummy.pressure = workingPressure;
    dummy.setFlash(FlashMode::PT);
    flashPrivateStream(*this, dummy, workingStream);
    VUREX_TRACE(verbosity_, 4, self, "dummy.T = " << dummy.temperature);
    VUREX_TRACE(verbosity_, 4, self,
                "dummy.Tphase.x = " << QuantityList(molar(*dummy.totalPhase()).x));
    VUREX_TRACE(verbosity_, 4, self, "dummy.Vphase.x = " << QuantityList(molar(dummyVapour).x));
    VUREX_TRACE(verbosity_, 4, self, "dummy.Lphase.x = " << QuantityList(molar(dummyLiquid).x));
    VUREX_TRACE(verbosity_, 4, self, "LL.x = " << QuantityList(LL->x));
    liqout = dummy;
    vapout = dummy;

    // The liquid that bypassed the packing, the equilibrium components of
    // the working stream's liquid and the transferred ones of LL.
    const std::unique_ptr<PhaseTotal> liquid = privateCopy(gasFeedLiquid);
    liquid->addComponents(dummyLiquid, 0, first);
    liquid->addComponents(*LL, first, N);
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
    vapout.calculate(0);

    // The liquid product closes the energy balance; an empty one has no
    // molar enthalpy to carry it and keeps the flash at the feed's state.
    const Value closing = enthalpyFlow(*vapin) + enthalpyFlow(*liqin) - enthalpyFlow(vapout);
    Phase::MassMolarProperties& liquidProduct = withProperties(*liqout.totalPhase());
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
                "inletstreams_[0]->Tphase->h = " << withProperties(*vapin->totalPhase()).h);
    VUREX_TRACE(verbosity_, 4, self,
                "inletstreams_[1]->Tphase->mdot = " << liqin->totalPhase()->mdot);
    VUREX_TRACE(verbosity_, 4, self,
                "inletstreams_[1]->Tphase->h = " << withProperties(*liqin->totalPhase()).h);
    VUREX_TRACE(verbosity_, 4, self,
                "outletstreams_[0]->Tphase->mdot = " << vapout.totalPhase()->mdot);
    VUREX_TRACE(verbosity_, 4, self,
                "outletstreams_[0]->Tphase->h = " << withProperties(*vapout.totalPhase()).h);
    liqout.calculate(0);
    duty =
        enthalpyFlow(*vapin) + enthalpyFlow(*liqin) - enthalpyFlow(vapout) - enthalpyFlow(liqout);
    checkSecondLaw();

    // Achieved splits; a component absent from both feeds keeps its split
    // to the gas.
    Phase::MassMolar& gasProduct = molar(*vapout.totalPhase());
    for (int i = 0; i < N; ++i) {
      const Value fed = fedFlow(i);
      if (fed.value() > 0.0) outSplit[0][index(i)] = gasProduct.x[index(i)] * gasProduct.ndot / fed;
      outSplit[1][index(i)] = 1.0 - outSplit[0][index(i)];
    }
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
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
