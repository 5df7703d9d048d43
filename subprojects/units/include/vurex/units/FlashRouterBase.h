#pragma once
// FlashRouterBase: what the flash splitter and the flash degasser share, an
// optionally reactive flash drum whose internal mixed stream is routed to the
// outlets by an internal unit of the derived class.
//
// The internal stream (of the type "embeddedTypeStream") is rebuilt by every
// construction and never stored; a missing "embeddedTypeStream" setting
// fails construction with the node factory's error. The derived unit names
// itself, the stream's default type and its tag; it makes its routing unit,
// wires it and decides when to run the flash and the routing.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/FlashDrumBase.h"

#include <memory>
#include <string>

class Stream;

class FlashRouterBase : public Connectivity, public FlashDrumBase {
 public:
  ~FlashRouterBase() override;

  // --- Model ----------------------------------------------------------------------
  void calculate(int level) override; // go (1, level)
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  // Mixing, the flash and the routing, by the derived unit.
  void evaluate(int solutionMode, unsigned level) override = 0;
  Vurex::Value energyBalance() override; // duty [W]
  // The drum's set-point balance, then the unit's checks (FlashDrumBase).
  void checkAnswer() override {
    FlashDrumBase::checkSetPointBalance();
    Connectivity::checkAnswer();
  }
  // The drum's account (FlashDrumBase).
  void checkSecondLaw() override { FlashDrumBase::checkSecondLaw(); }
  std::string missedEquilibrium() override { return FlashDrumBase::missedEquilibrium(); }
  // The drum's cause (FlashDrumBase); without an error of the unit, the
  // outlets routed afresh from the internal stream where a solve stopped,
  // those that cannot hold what is routed to them (judgeOutlets_), as go
  // names them.
  std::string recordUnreachableOutlets() override;
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override {
    FlashDrumBase::addHeatRejected(account);
  }

  // --- objective --------------------------------------------------------------------
  void setup_of() override; // FlashDrumBase::setup_of, once

  Stream& internalStream() { return *stream_; }

  // mass-weighted mean inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mass-weighted average inlet temperature", 298.15, "K",
                      Role::calculated);
  // type of the internal stream
  String embeddedTypeStream;

 protected:
  // What happens to the internal stream's phases when an empty mixture
  // bypasses the flash.
  enum class Bypass { keepPhases, emptyPhases };

  // The quantities, the settings and the internal stream with tag
  // `streamTag`, bound as the flashed outlet; `self` names the derived
  // constructor in traces and the error trail.
  FlashRouterBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                  const char* self, const char* defaultStreamType, const std::string& streamTag);

  // Mixes the connected inlets into the internal stream; a pristine unit in
  // the sequential mode starts it at startTemperature(T, Tavg). Returns
  // whether it did.
  bool mixInlets_(const char* self, int solutionMode);
  // The flash drum core at `level` on a mixture with flow; an empty mixture
  // bypasses it ("Empty inlet stream, bypassing block") and in the
  // simultaneous mode the internal stream's flash residuals stand for the
  // unit's, from slot 0.
  void flashOrBypass_(int solutionMode, unsigned level, Bypass bypass);
  // After a restore: the internal stream's T and P, the routing unit
  // reverted (restoreRouting_), its vapour fraction, the flash set-points.
  void recomposeStream_();
  // Wires and reverts the routing unit where the outlets allow it.
  virtual void restoreRouting_() = 0;
  // The routing unit's pass from the internal stream to the outlets.
  virtual void route_(int solutionMode, unsigned level) = 0;
  // After the routing: each outlet whose own phases cannot hold the state
  // routed to it (an outlet of another kind than the internal stream,
  // FlashVerdict::missedCopy) is an error of the unit; the first ("" none).
  // In the sequential mode after every routing; a simultaneous solve holds
  // the outlets' flashes and stops short of an answer where they miss.
  std::string judgeOutlets_();

  std::unique_ptr<Stream> stream_;
};
