#pragma once
// FlashSplitter: an optionally reactive flash drum whose equilibrium mixture
// is split into one outlet per phase: out(i+1) receives phase i of the
// internal mixed stream (synonym: the phase-index name of that phase, e.g.
// "liquid1", "solid1").
//
// The internal stream (tag "STREAM", of the type "embeddedTypeStream") and
// the internal phase splitter ("SPLIT") are rebuilt by every construction
// and never stored; initializeNonPersistents recomposes the stream from the
// stored outlets. A missing "embeddedTypeStream" setting fails construction
// with the node factory's error.
//
// go mixes the inlets into the internal stream, runs the flash drum core on
// it (one level deeper) and the splitter (one level deeper). An empty
// mixture bypasses the core ("Empty inlet stream, bypassing block"); in the
// simultaneous mode the internal stream's flash residuals then stand for the
// unit's, from slot 0.
//
// Ports are drawn: out1 north, the other outlets south, the rest west.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/FlashRouterBase.h"

#include <memory>

class Splitter;

class FlashSplitter : public FlashRouterBase {
 public:
  FlashSplitter(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlashSplitter() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "FlashSplitter";
  const std::string& type() const override { return typeNameOf<FlashSplitter>(); }
  void initializeNonPersistents() override;

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  Location locationFromPort(const std::string& port) const override;

  // The internal splitter (for inspection).
  Splitter& internalSplitter() { return *split_; }

 private:
  void restoreRouting_() override;
  void route_(int solutionMode, unsigned level) override;
  // Attaches the internal stream to the splitter's inlet and the unit's
  // outlets, in port order, to its outlets, where not done yet.
  void wire_();

  std::unique_ptr<Splitter> split_;
};
