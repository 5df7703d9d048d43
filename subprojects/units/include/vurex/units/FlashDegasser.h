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

#include "vurex/persistency/TypeName.h"
#include "vurex/units/FlashRouterBase.h"

#include <memory>

class Degasser;

class FlashDegasser : public FlashRouterBase {
 public:
  FlashDegasser(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlashDegasser() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "FlashDegasser";
  const std::string& type() const override { return typeNameOf<FlashDegasser>(); }
  void initializeNonPersistents() override;

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  Location locationFromPort(const std::string& port) const override;

  Degasser& internalDegasser() { return *degas_; }

 private:
  void restoreRouting_() override;
  void route_(int solutionMode, unsigned level) override;
  // Whether streams are attached at out1 and out2.
  bool outletsReady_() const;
  // Attaches the internal stream to the degasser's inlet and out1, out2 to
  // its outlets, where not done yet.
  void wire_();

  std::unique_ptr<Degasser> degas_;
};
