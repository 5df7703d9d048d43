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

#include "vurex/persistency/Type.h"
#include "vurex/phases/Generic.h"
#include "vurex/streams/Flash.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>
#include <vector>

class StreamOneSolid : public Stream, public Flash {
 public:
  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing (the virtual
  // bases are built by the language's rules). A total phase that is no
  // Phase::Total, or a fluid phase type without a property model (no
  // Phase::Generic), raises ErrorDynamicCast.
  StreamOneSolid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                 bool mostDerived = true);
  ~StreamOneSolid() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // "StreamOneSolid"
  // A new unlinked stream from the current defaults (so the same fluid
  // type), with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  ObjectiveNleAd* objective() override { return this; }

  // --- Stream ---------------------------------------------------------------------
  using Stream::operator=;
  MassBalanceMode representation() const override; // Nx

  // --- the stream's half of the flash -------------------------------------------------
  // Before each evaluation: the solid components into the solid phase and
  // the others into the fluid phase (compositions and fractions), the sum of
  // the fluid's mole fractions into xSum_, the fluid's model prepared at T_.
  void prepare_residuals() override;
  // No equilibrium: nothing written.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;
  // The fraction of the fluid phase or of the solid phase (the fluid's
  // index is tested first), 0 for any other index; `clipped` is not used.
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // The composition of the fluid or of the solid phase; any other index
  // raises ErrorBrowsing "Unsupported option".
  Vector X(PhaseIndex index) override;

  // --- the phases -------------------------------------------------------------------
  Phase::Generic& fluidPhase() const { return *fluid_; }
  Phase::Generic& solidPhase() const { return *solid_; }

  // --- option ---------------------------------------------------------------------
  // the fluid phase's registered type
  String VUREX_ITEM(embeddedTypePhase, "Type of the embedded fluid phase", " ");

 private:
  // Views of the child phases, not owned.
  Phase::Generic* fluid_ = nullptr;
  Phase::Generic* solid_ = nullptr;
  Vurex::Value none_; // what Fraction hands out for other phases
};
