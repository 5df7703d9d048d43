#pragma once
// StreamTabularLiquidLiquid: a two-phase stream of two liquids
// ("PhaseIdeal<liquid>" and "PhaseIdeal<liquid>", whatever the creation settings
// say) whose K-values are the stream's own table "kVL" (Tabular) instead of a
// thermodynamic model. The vapour-liquid flash (FlashVl) splits the total
// composition by the table alone; temperature, pressure and the energy
// balance come from the ideal phases. The table reaches the flash whenever
// it estimates, so a K-value changed after the first calculation takes
// effect at the next estimate.

#include "vurex/streams/FlashVl.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/Tabular.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>

class StreamTabularLiquidLiquid : public StreamTwo<FlashVl>, public Tabular {
 public:
  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; the phase options of the defaults are
  // replaced by the phase types above.
  StreamTabularLiquidLiquid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                            bool mostDerived = true);
  ~StreamTabularLiquidLiquid() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // "StreamTabularLiquidLiquid"
  // A new unlinked stream of this class with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;

  // --- objective ------------------------------------------------------------------
  // The table into the flash's K-values; the arguments are not used.
  void fillkvl(const Vurex::Value& P, const Vurex::Value& T, bool estimate) override;
};
