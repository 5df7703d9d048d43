#pragma once
// StreamTabularLiquidLiquid: the tabular stream (StreamTabular) of two ideal liquids:
// phase 0 "PhaseIdeal<liquid>", phase 1 "PhaseIdeal<liquid>".

#include "vurex/streams/StreamTabular.h"

#include <memory>
#include <string>

class StreamTabularLiquidLiquid : public StreamTabular {
 public:
  static constexpr const char* typeName = "StreamTabularLiquidLiquid";

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; the phase options of the defaults are
  // replaced by the phase types above.
  StreamTabularLiquidLiquid(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                            bool mostDerived = true);
  ~StreamTabularLiquidLiquid() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // typeName
  // A new unlinked stream of this class with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
};
