#pragma once
// StreamTabularLiquidVapor: the tabular stream (StreamTabular) of an ideal vapour and an ideal
// liquid: phase 0 "PhaseIdeal<vapor>", phase 1 "PhaseIdeal<liquid>".

#include "vurex/streams/StreamTabular.h"

#include <memory>
#include <string>

class StreamTabularLiquidVapor : public StreamTabular {
 public:
  static constexpr const char* typeName = "StreamTabularLiquidVapor";

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; the phase options of the defaults are
  // replaced by the phase types above.
  StreamTabularLiquidVapor(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                           bool mostDerived = true);
  ~StreamTabularLiquidVapor() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // typeName
  // A new unlinked stream of this class with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
};
