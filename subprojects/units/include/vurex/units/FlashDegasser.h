#pragma once
// FlashDegasser: an optionally reactive flash drum with two outlets: out1
// (synonym "vapor") receives the vapour phase of the flashed mixture, out2
// (synonym "condensate") everything else.
//
// The internal stream (empty tag, of the type "embeddedTypeStream") and the
// internal degasser ("DEGAS") are rebuilt by every construction and never
// stored; initializeNonPersistents recomposes the stream from the stored
// outlets. A missing "embeddedTypeStream" setting fails construction with
// the node factory's error.
//
// go mixes the inlets into the internal stream, runs the flash drum core at
// the unit's own level and the degasser one level deeper. An empty mixture
// bypasses the core ("Empty inlet stream, bypassing block"); in the
// simultaneous mode the internal stream's flash residuals then stand for the
// unit's, from slot 0. Without a stream at out1 or out2 go records "no
// outlet connected, nothing to do" and does nothing else.
//
// Ports are drawn as the degasser's: out1 north, out2 south, the rest west.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/FlashDrumBase.h"

#include <memory>

class Degasser;
class Stream;

class FlashDegasser : public Connectivity, public FlashDrumBase {
 public:
  FlashDegasser(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlashDegasser() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // "FlashDegasser"
  void calculate(int level) override;       // go (1, level)
  void initializeNonPersistents() override;
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void go(int solutionMode, unsigned level) override;
  Vurex::Value energyBalance() override; // duty [W]
  Location locationFromPort(const std::string& port) const override;

  // --- objective --------------------------------------------------------------------
  void setup_of() override; // FlashDrumBase::setup_of, once

  Stream& internalStream() { return *stream_; }
  Degasser& internalDegasser() { return *degas_; }

  Quantity Tavg;             // "Tavg": mass-weighted mean inlet temperature [K]
  String embeddedTypeStream; // "embeddedTypeStream": type of the internal stream

 private:
  // Whether streams are attached at out1 and out2.
  bool outletsReady_() const;
  // Attaches the internal stream to the degasser's inlet and out1, out2 to
  // its outlets, where not done yet.
  void wire_();

  std::unique_ptr<Stream> stream_;
  std::unique_ptr<Degasser> degas_;
};
