#pragma once
// StreamTabular: what the tabular streams share, a two-phase stream of ideal
// phases whose K-values are the stream's own table "kVL" (Tabular) instead
// of a thermodynamic model. Phase 0 is of the type the derived class fixes,
// phase 1 is "PhaseIdeal<liquid>", whatever the creation settings say. The
// vapour-liquid flash (FlashVl) splits the total composition by the table
// alone; temperature, pressure and the energy balance come from the ideal
// phases. The table reaches the flash whenever it estimates, so a K-value
// changed after the first calculation takes effect at the next estimate.

#include "vurex/streams/FlashVl.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/Tabular.h"
#include "vurex/value/Value.h"

class StreamTabular : public StreamTwo<FlashVl>, public Tabular {
 public:
  // --- objective ------------------------------------------------------------------
  // The table into the flash's K-values; the arguments are not used.
  void fillkvl(const Vurex::Value& P, const Vurex::Value& T, bool estimate) override;

 protected:
  // The node creator's arguments and the type of phase 0; the phase options
  // of the defaults are replaced by the phase types above.
  StreamTabular(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                bool mostDerived, const char* phase0Type);
  ~StreamTabular() override;

  // The defaults with "embeddedTypePhase[0]" phase0Type and
  // "embeddedTypePhase[1]" "PhaseIdeal<liquid>", for the virtual base Model.
  static Defaults withPhaseTypes(Defaults defaults, const char* phase0Type);
};
