#pragma once
// The heat-transfer tests' cases: the registration of the heat-transfer
// unit and the four rating types, and an exchanger: a parent
// node that holds the process drum "P1", the heat-transfer unit "U" and the
// four streams, so that the unit finds its process side by path.

#include "UnitTestSupport.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/units/RatingHeatShellAndTubeFallingFilmReboiler.h"
#include "vurex/units/RatingHeatShellAndTubeHeater.h"
#include "vurex/units/RatingHeatShellAndTubeRecovery.h"
#include "vurex/units/RatingHeatShellAndTubeThermosiphon.h"
#include "vurex/units/UnitRegistration.h"

#include <memory>
#include <string>
#include <vector>

namespace unittest {

// The unit and rating types, by the unit registration.
inline void registerHeatTransferTypes() {
  static const UnitRegistration::Guard unitTypes;
}

// Creation settings of a heat-transfer unit with the ratings `types`.
inline Defaults heatTransferSettings(const std::vector<std::string>& types,
                                     const std::string& processSide = "P1") {
  Defaults defaults("U", "test heat transfer");
  defaults.setString("processSide", processSide);
  if (!types.empty()) defaults.setInteger("nRatings", static_cast<int>(types.size()));
  for (std::size_t i = 0; i < types.size(); ++i)
    defaults.setString("embeddedTypeRatings[" + std::to_string(i) + "]", types[i]);
  return defaults;
}

// A small vertical reboiler: 120 tubes of 3 m in a 0.6 m shell with five
// baffles of 25 % cut (the defaults leave the baffle window without area).
inline void reboilerGeometry(ShellAndTube& r) {
  r.N = Value(120.0);
  r.L = Value(3.0, "m");
  r.D = Value(0.6, "m");
  r.b = Value(5.0);
  r.c = Value(0.25);
  r.d1 = Value(0.15, "m");
}

// A water-rich process feed that boils partly at 370 K and 1 atm.
inline const std::vector<double>& wetWater() {
  static const std::vector<double> z{0.01, 0.01, 0.98, 0.0, 0.0};
  return z;
}
inline const std::vector<double>& water() {
  static const std::vector<double> z{0.0, 0.0, 1.0, 0.0, 0.0};
  return z;
}

struct ExchangerCase {
  std::vector<std::string> ratings{};
  std::string processSide = "P1";
  // Process side: feed at feedT, flashed at T.
  std::string processIn = "StreamIdealLiquidVapor";
  std::string processOut = "StreamIdealLiquidVapor";
  std::vector<double> processZ = wetWater();
  double processMdot = 1.0;
  double processFeedT = 350.0;
  double processT = 370.0;
  double processP = 101325.0;
  // Utility side: steam at steamT, flashed at T.
  std::string utilityIn = "StreamVapor";
  std::string utilityOut = "StreamLiquid";
  std::vector<double> utilityZ = water();
  double utilityMdot = 0.1;
  double utilityFeedT = 420.0;
  double utilityT = 410.0;
  double utilityP = 4e5;
  // Inlets attached to the process drum and to the unit (further ones are
  // copies of the first feed).
  int processInlets = 1;
  int utilityInlets = 1;
};

// The parent node with the process drum P1 (in1 -> out1), the unit U
// (in2 -> out2) and the streams, all children of the parent.
class Exchanger {
 public:
  explicit Exchanger(const ExchangerCase& plant = {})
      : root_(Defaults("FS", "test exchanger"), 0, nullptr, nullptr, nullptr) {
    registerTypes();
    registerHeatTransferTypes();
    in1_ = &stream(plant.processIn, "S1");
    out1_ = &stream(plant.processOut, "S2");
    in2_ = &stream(plant.utilityIn, "S3");
    out2_ = &stream(plant.utilityOut, "S4");
    feed(*in1_, plant.processZ, plant.processMdot, plant.processFeedT, plant.processP);
    feed(*in2_, plant.utilityZ, plant.utilityMdot, plant.utilityFeedT, plant.utilityP);
    process_ = &adopt(std::make_unique<FlashDrum>(Defaults("P1", "process drum"), root_.newId(),
                                                  nullptr, &root_, &root_));
    process_->T = kelvin(plant.processT);
    process_->P = pascal(plant.processP);
    for (int k = 0; k < plant.processInlets; ++k)
      TestFlowsheet::attach(*process_, k == 0 ? *in1_ : copyOf(*in1_, plant.processIn, "S1b"),
                            "in");
    TestFlowsheet::attach(*process_, *out1_, "out");
    unit_ = &adopt(
        std::make_unique<HeatTransfer>(heatTransferSettings(plant.ratings, plant.processSide),
                                       root_.newId(), nullptr, &root_, &root_));
    unit_->T = kelvin(plant.utilityT);
    unit_->P = pascal(plant.utilityP);
    for (int k = 0; k < plant.utilityInlets; ++k)
      TestFlowsheet::attach(*unit_, k == 0 ? *in2_ : copyOf(*in2_, plant.utilityIn, "S3b"), "in");
    TestFlowsheet::attach(*unit_, *out2_, "out");
  }

  Node& root() { return root_; }
  FlashDrum& process() { return *process_; }
  HeatTransfer& unit() { return *unit_; }
  Stream& in1() { return *in1_; }
  Stream& out1() { return *out1_; }
  Stream& in2() { return *in2_; }
  Stream& out2() { return *out2_; }
  template <class R = ShellAndTube>
  R& rating(std::size_t i) {
    return dynamic_cast<R&>(*unit_->ratings.at(i));
  }

  // The process drum, then the unit (as a flowsheet pass would).
  void go() {
    process_->go(1, 0);
    unit_->go(1, 0);
  }
  double q(const std::string& tag) { return unit_->Q(tag).value(); }

  // A new stream of registered type `type`, a child of the parent.
  Stream& stream(const std::string& type, const std::string& tag) {
    std::unique_ptr<Node> node = NodeFactory::create(type, Defaults(tag, "test stream"),
                                                     root_.newId(), nullptr, &root_, &root_);
    return dynamic_cast<Stream&>(root_.addChild(std::move(node)));
  }

 private:
  Stream& copyOf(Stream& original, const std::string& type, const std::string& tag) {
    Stream& copy = stream(type, tag);
    copy = original;
    return copy;
  }

  template <class U>
  U& adopt(std::unique_ptr<U> unit) {
    return dynamic_cast<U&>(root_.addChild(std::move(unit)));
  }

  Node root_;
  FlashDrum* process_ = nullptr;
  HeatTransfer* unit_ = nullptr;
  Stream* in1_ = nullptr;
  Stream* out1_ = nullptr;
  Stream* in2_ = nullptr;
  Stream* out2_ = nullptr;
};

} // namespace unittest
