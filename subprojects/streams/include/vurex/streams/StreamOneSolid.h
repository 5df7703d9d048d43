#pragma once
// StreamOneSolid: a material stream with one fluid phase, a vapour or a
// liquid over the property model named by the string option
// "embeddedTypePhase" (a registered phase type such as "PhaseIdeal<vapor>"),
// and one inert solid phase ("PhaseIdeal<solid>").
//
// Layout. The total phase "Tphase" stands outside the phase vector; the
// fluid phase "Xphase" is at position 0, the solid phase "Sphase" at
// position 1 (phase index solid1, or solid2 when the fluid type is itself a
// solid).
//
// Only the fluid phase is flashed. Before every evaluation of the flash
// residuals the components the component list marks as solid are moved
// from the total composition into the solid phase, the others into the
// fluid phase, each phase renormalised and given its share of the stream.
// The solid adds no unknown and no residual, but its enthalpy, entropy and
// volume count in the totals and so in the flash set-points. The flash
// therefore has the unknowns T, P and, for an equation-of-state fluid, its
// reduced density; flash modes PT, PH, RH, RT and PS.

#include "vurex/phases/Generic.h"
#include "vurex/streams/StreamOneFluid.h"
#include "vurex/value/Value.h"

class StreamOneSolid : public StreamOneFluid<StreamOneSolid> {
 public:
  // The registered type name, and the description of "embeddedTypePhase".
  static constexpr const char* typeName = "StreamOneSolid";
  static constexpr const char* embeddedTypeDescription = "Type of the embedded fluid phase";

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing (the virtual
  // bases are built by the language's rules). A total phase that is no
  // Phase::Total, or a fluid phase type without a property model (no
  // Phase::Generic), raises ErrorDynamicCast.
  StreamOneSolid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                 bool mostDerived = true);
  ~StreamOneSolid() override;

  // --- the stream's half of the flash -------------------------------------------------
  // Before each evaluation: the solid components into the solid phase and
  // the others into the fluid phase (compositions and fractions), then the
  // fluid's mole fractions summed and its model prepared (prepareFluid_).
  void prepare_residuals() override;
  // The fraction of the fluid phase or of the solid phase (the fluid's
  // index is tested first), 0 for any other index; `clipped` is not used.
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // The composition of the fluid or of the solid phase; any other index
  // raises ErrorBrowsing "Unsupported option".
  Vector X(PhaseIndex index) override;

  // --- the phases -------------------------------------------------------------------
  Phase::Generic& fluidPhase() const { return *fluid_; }
  Phase::Generic& solidPhase() const { return *solid_; }

 private:
  Phase::Generic* solid_ = nullptr; // a child node, not owned
  Vurex::Value none_;               // what Fraction hands out for other phases
};

extern template class StreamOneFluid<StreamOneSolid>;
