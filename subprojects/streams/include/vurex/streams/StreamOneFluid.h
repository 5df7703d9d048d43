#pragma once
// StreamOneFluid<Derived>: what the streams that flash one fluid phase on
// its own share (StreamOne and StreamOneSolid, each the Derived of its base).
//
// The fluid phase is a property-model phase (Phase::Generic) of the
// registered type in the string option "embeddedTypePhase". The stream is
// its own flash with no equilibrium: it finds the temperature and pressure
// that the flash mode fixes and, for an equation-of-state fluid, the fluid's
// density root. The derived stream adds its phases to the phase vector this
// base sizes, sets fluid_ and ends its constructor with finishConstruction_.
//
// Derived supplies its names:
//   static constexpr const char* typeName;                // the registered type name
//   static constexpr const char* embeddedTypeDescription; // the option's description
// The type name is also the head of the objective's name and the class
// clone() builds.

#include "vurex/persistency/Type.h"
#include "vurex/phases/Generic.h"
#include "vurex/streams/Flash.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>
#include <vector>

template <class Derived>
class StreamOneFluid : public Stream, public Flash {
 public:
  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // Derived::typeName
  // A new unlinked Derived from the current defaults (so the same fluid type), with
  // this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  ObjectiveNleAd* objective() override { return this; }

  // --- Stream ---------------------------------------------------------------------
  using Stream::operator=;
  MassBalanceMode representation() const override; // Nx

  // --- the stream's half of the flash -------------------------------------------------
  // One fluid phase has no equilibrium: nothing written.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;
  // The fluid is the phase of its type alone: on the root of its kind.
  bool holdsRootsOfTheirKind() const override { return true; }

  // --- option ---------------------------------------------------------------------
  // the fluid phase's registered type
  String VUREX_ITEM(embeddedTypePhase, Derived::embeddedTypeDescription, " ");

 protected:
  // The node creator's arguments, the number of positions in the phase
  // vector and the constructor's qualified name `self` (its "Entered" trace
  // line): reads "embeddedTypePhase" and the options, sizes the phase vector.
  StreamOneFluid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                 int phaseCount, const char* self);
  ~StreamOneFluid() override;
  // Once fluid_ is set and every phase added: postconstruct_, the
  // objective's name "<type>[<fluid's phase type>:<fluid's registered
  // type>]:<full tag>" and the "Done" trace line.
  void finishConstruction_(int id, const char* self);

  // The sum of the fluid's mole fractions into xSum_ (not normalised), and
  // the fluid's model prepared at the flash temperature.
  void prepareFluid_();

  Phase::Generic* fluid_ = nullptr; // a child node, not owned
};
