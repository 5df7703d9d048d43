// The cross-flow reboiler: its zones, steam divider and condensate mixer,
// the set-points it passes down and the assignments that share steam,
// length and pressure drop among the zones.

#include "vurex/flowsheet/ReboilerCrossFlow.h"

#include <cassert>
#include <climits>
#include <cmath>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/flowsheet/Zone.h"
#include "vurex/persistency/Cast.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/units/RatingHeat.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Stopwatch.h"

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {
// The first zone's share of the pressure drop before the first balance.
constexpr double firstZoneShare = 0.8;
// Trace levels of pre: ten below the usual, so they print by default.
constexpr int preOffset = -10;

// A zone's share `part` / `sum` of what the zones share, or `current` where
// that is no number in [0, 1]: a sum of 0 or not a number comes from a zone
// that failed (its error names why) or from zones not yet calculated, and
// its quotient must not reach a zone as an input.
Value shareOr(const Value& part, const Value& sum, const Value& current) {
  const Value share = part / sum;
  return share.value() >= 0.0 && share.value() <= 1.0 ? share : current;
}
} // namespace

ReboilerCrossFlow::ReboilerCrossFlow(Defaults defaults, int id, Persistency* store, Node* parent,
                                     Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "ReboilerCrossFlow::ReboilerCrossFlow";
  maxNIn = 2;
  maxNOut = 2;
  inletRequired(0);
  inletRequired(1);
  nZones_ = retrieveInteger(defaults, id, store, "zones", 0, INT_MAX, -1);
  zones = nZones_;
  zonesDouble_ = static_cast<double>(nZones_);
  // Both sets of shares start equal at 1 / zones. The setup method replaces the pressure shares by
  // an uneven guess, while the length shares stay equal until the balance moves them.
  addQuantities(deltaPfraction, "deltaPfraction", "fraction of total pressure drop", nZones_,
                Value(1.0 / zonesDouble_), Sign::difference);
  addQuantities(Lfraction, "Lfraction", "fraction of total length", nZones_,
                Value(1.0 / zonesDouble_));
  if (store == nullptr) {
    VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
    // The divider needs one outlet per zone, so its outlet count is taken from the zones and not
    // left to its own settings.
    addUnit("Divider",
            defaults.forChild("SPLIT", "Steam splitter").replaceInteger("nOutlets", nZones_));
    for (int j = 0; j < nZones_; ++j)
      addUnit("Zone", defaults.forChild(tagOf_("HX", j), "Zone " + std::to_string(j)));
    addUnit("Mixer", defaults.forChild("MIX", "Condensate mixer"));
    VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
    for (int j = 0; j < nZones_; ++j) {
      // The process side runs through the zones in series. The last zone has no successor, so its
      // outlet stream goes to the sink further down: with three zones, A[0] and A[1] link zones
      // and A[2] leaves the reboiler.
      if (j + 1 < nZones_)
        addStream("StreamNrtl2LiquidSolidVapor",
                  defaults.forChild(tagOf_("A", j), "Boilup Vapor and liquids"), tagOf_("HX", j),
                  "out1", tagOf_("HX", j + 1), "in1");
      // Steam reaches the zones in parallel. The balance takes SPLIT.outSplit j as the share of
      // HX[j], so these streams must be attached in zone order.
      addStream("StreamIapwsVapor", defaults.forChild(tagOf_("B", j), "Steam"), "SPLIT", "out",
                tagOf_("HX", j), "in2");
      addStream("StreamIapwsLiquid", defaults.forChild(tagOf_("C", j), "Condenses"),
                tagOf_("HX", j), "out2", "MIX", "in");
    }
    VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
    addStream("StreamNrtl2LiquidSolidVapor",
              defaults.forChild("SL", "Liquid from Stripping Section"), "source", "out",
              tagOf_("HX", 0), "in1");
    addStream("StreamIapwsVapor", defaults.forChild("STMIN", "Steam"), "source", "out", "SPLIT",
              "in");
    VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
    addStream("StreamNrtl2LiquidSolidVapor",
              defaults.forChild(tagOf_("A", nZones_ - 1), "Boilup Vapor and liquids"),
              tagOf_("HX", nZones_ - 1), "out1", "sink", "in");
    addStream("StreamIapwsLiquid", defaults.forChild("WATOU", "Condenses"), "MIX", "out", "sink",
              "in");
  }
  registerSynonym("liquid", "in1");
  registerSynonym("mixture", "out1");
  registerSynonym("steam", "in2");
  registerSynonym("water", "out2");
  // Has to come after the units are added, because it looks into the first zone.
  boundPassedGeometry_();
}

// Gives the reboiler's geometry inputs the ranges that the zone rating demands for inputs of the
// same tag. Zone 0 serves as the model because pre passes the same set of inputs to each zone.
// Without a zone, a HeatTransfer hot side or a rating, no ranges are set.
void ReboilerCrossFlow::boundPassedGeometry_() {
  if (nZones_ < 1) return;
  const auto* hot = dynamic_cast<const HeatTransfer*>(&zone(0).child("HOT"));
  if (hot == nullptr || hot->ratings.empty()) return;
  for (const auto& [item, range] : hot->ratings.front()->boundedInputs())
    for (const Quantity* passed : {&N, &L, &de, &s, &R1f, &R2f})
      if (passed->tag() == item->tag()) boundInput(*passed, range);
}

ReboilerCrossFlow::~ReboilerCrossFlow() = default;

const std::string& ReboilerCrossFlow::type() const {
  return FlowsheetTypeNames::reboilerCrossFlow;
}

// Builds names such as "HX[2]", used both to create units and streams and to find them again, so
// the format must stay the same for both. The index counts from 0 and must be below nZones_.
std::string ReboilerCrossFlow::tagOf_(const char* prefix, int j) const {
  assert(j >= 0 && j < nZones_);
  return std::string(prefix) + "[" + std::to_string(j) + "]";
}

// Looks the zone up by its tag on every call, so loops keep the reference instead of asking
// repeatedly.
Zone& ReboilerCrossFlow::zone(int j) {
  return *my_cast<Zone*>(&child(tagOf_("HX", j)), "ReboilerCrossFlow::zone");
}

void ReboilerCrossFlow::setup() {
  constexpr const char* self = "ReboilerCrossFlow::setup";
  VUREX_TRACE(verbosity_, 3, self, " entered for " << tag());
  withCallerTrail(self, [&] {
    for (int j = 0; j < nZones_; ++j) {
      Zone& hx = zone(j);
      hx.S("HOT.option") = "DT";
      hx.Q("HOT.deltaP").set(200.0, "hPa");
      // The first zone is guessed to take 0.8 of the drop and the others share the remaining 0.2
      // evenly: with five zones, 0.05 each.
      deltaPfraction[static_cast<std::size_t>(j)] =
          j == 0 ? firstZoneShare : (1.0 - firstZoneShare) / (zonesDouble_ - 1.0);
      // The shares are results of the balance, so they are marked as outputs and not as user
      // inputs.
      deltaPfraction[static_cast<std::size_t>(j)].setOutput();
      Lfraction[static_cast<std::size_t>(j)].setOutput();
    }
    VUREX_TRACE(verbosity_, 4, self, "Calling flowsheet::setup to initialize any subflowsheet");
    // Runs after the loop so that the zones already hold their hot-side settings when the
    // sub-flowsheets are initialised.
    FlowSheet::setup();
  });
}

// Spreads the drop from SL.P to coldP over the zones. They must be visited in order, since each
// pressure starts from the one just written upstream. With 1.10 bar in, 1.00 bar out and shares
// 0.8, 0.1 and 0.1, the zones get 1.02, 1.01 and 1.00 bar; the last one meets coldP only if the
// shares add up to 1.
void ReboilerCrossFlow::setColdPressures_() {
  const Value drop = Q("SL.P") - coldP;
  for (int j = 0; j < nZones_; ++j) {
    const Value& upstream = j == 0 ? Q("SL.P") : zone(j - 1).Q("COLD.P");
    zone(j).Q("COLD.P") = upstream - drop * deltaPfraction[static_cast<std::size_t>(j)];
  }
}

void ReboilerCrossFlow::pre(int /*solutionMode*/, unsigned /*level*/) {
  constexpr const char* self = "ReboilerCrossFlow::pre";
  VUREX_TRACE(verbosity_, 3 + preOffset, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    setColdPressures_();
    const double steamPressure = Q("STMIN.P").value();
    for (int j = 0; j < nZones_; ++j) {
      // With several zones the vapour fraction rises linearly from 0 in the first to coldAlfa in
      // the last: 0, 0.15 and 0.3 for three zones and coldAlfa = 0.3.
      Zone& hx = zone(j);
      // A single zone has no profile: it boils up to coldAlfa.
      if (nZones_ == 1)
        hx.Q("COLD.alfa") = coldAlfa;
      else
        hx.Q("COLD.alfa") = coldAlfa * (static_cast<double>(j) / (zonesDouble_ - 1.0));
      hx.Q("HOT:ratings[0].N") = N;
      // The tube length is the one geometry input that is divided among the zones; the others are
      // passed on unchanged.
      hx.Q("HOT:ratings[0].L") = L * Lfraction[static_cast<std::size_t>(j)];
      hx.Q("HOT:ratings[0].de") = de;
      hx.Q("HOT:ratings[0].s") = s;
      hx.Q("HOT:ratings[0].R1f") = R1f;
      hx.Q("HOT:ratings[0].R2f") = R2f;
      // The steam condenses at saturation after its pressure drop.
      const double condensing =
          waterSaturationTemperature(steamPressure - hx.Q("HOT.deltaP").value());
      hx.Q("HOT.T") = Value(condensing, "K");
    }
  });
  VUREX_TRACE(verbosity_, 4 + preOffset, self, "Done");
}

// Average of the zones' hot-side factors, weighted by their steam shares. The last share is not
// stored but is what the others leave of 1: splits 0.5 and 0.3 leave 0.2, and factors 1.2, 1.0 and
// 0.5 then give 0.6 + 0.3 + 0.1 = 1.0.
Value ReboilerCrossFlow::steamWeightedFactor_() {
  Value weighted(0.0);
  Value rest(1.0);
  for (int j = 0; j + 1 < nZones_; ++j) {
    const Value& split = Q("SPLIT.outSplit", j);
    weighted += split * zone(j).Q("HOT.factor");
    rest -= split;
  }
  return weighted + rest * zone(nZones_ - 1).Q("HOT.factor");
}

// Sums the zone results into the reboiler's totals, then sets up or refreshes the assignments that
// shift steam, length and pressure drop between zones. The position runs through the assignments
// one by one, so the calls must keep the same order and number on each pass: three per zone, less
// one for the last zone's steam.
void ReboilerCrossFlow::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "ReboilerCrossFlow::makeUserEquations";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    // These totals are built up by addition below, so what the previous pass left in them must go
    // first.
    for (Quantity* q : {&A, &Areq, &factor, &deltaP_1, &MTD, &duty})
      q->clear();
    for (int j = 0; j < nZones_; ++j) {
      Zone& hx = zone(j);
      A += hx.Q("HOT:ratings[0].A");
      Areq += hx.Q("HOT:ratings[0].Areq");
      factor += hx.Q("HOT.factor");
      deltaP_1 += hx.Q("HOT:ratings[0].deltaP_1");
      duty += hx.Q("COLD.duty");
      MTD += hx.Q("HOT.MTD");
    }
    excessArea = A / Areq;
    factor /= zonesDouble_;
    MTD /= zonesDouble_;
    // The duty is negative when the cold side takes up heat, hence the absolute value.
    U = fabs(duty / Areq / MTD);
    // Taken once before the loop, so that the zones divide by the same number and the new shares
    // still add up to 1.
    const Value steamFactor = steamWeightedFactor_();
    const Value one(1.0);
    for (int j = 0; j < nZones_; ++j) {
      Zone& hx = zone(j);
      const auto k = static_cast<std::size_t>(j);
      VUREX_TRACE(verbosity_, 4, self, tagOf_("HX", j) << ":HOT.factor = " << hx.Q("HOT.factor"));
      if (j + 1 < nZones_) {
        // A zone whose factor is above the average gets more steam: a split of 0.5 with factor 1.2
        // and average 1.0 moves to 0.6. The last zone has no assignment of its own because it
        // receives the remainder.
        Value& split = Q("SPLIT.outSplit", j);
        makeAssignment(position, split, split * hx.Q("HOT.factor") / steamFactor, "flow partition",
                       "Q(\"SPLIT.outSplit\", j) * hx->Q(\"HOT.factor\") / steamFactor", 0,
                       ScalingMode::noscaling, 0.0, 1.0, one);
      }
      // Length follows the required area: a zone needing 6 of 20 m2 is given 0.3 of the length.
      makeAssignment(position, Lfraction[k],
                     shareOr(hx.Q("HOT:ratings[0].Areq"), Areq, Lfraction[k]), "distribute area",
                     "hx->Q(\"HOT:ratings[0].Areq\") / Areq", 0, ScalingMode::noscaling, 0.0, 1.0,
                     one);
      makeAssignment(position, deltaPfraction[k],
                     shareOr(hx.Q("HOT:ratings[0].deltaP_1"), deltaP_1, deltaPfraction[k]),
                     "balance pressures", "hx->Q(\"HOT:ratings[0].deltaP_1\") / deltaP_1", 0,
                     ScalingMode::noscaling, 0.0, 1.0, one);
      // Repeats what pre wrote, as does the pressure call after the loop, so that the zones carry
      // the shares as they stand now.
      hx.Q("HOT:ratings[0].L") = L * Lfraction[k];
    }
    setColdPressures_();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
