// The tabular stream of two liquids.

#include "vurex/streams/StreamTabularLiquidLiquid.h"

namespace {

Defaults withPhaseTypes(Defaults defaults) {
  defaults.replaceString("embeddedTypePhase[0]", "PhaseIdeal<liquid>");
  defaults.replaceString("embeddedTypePhase[1]", "PhaseIdeal<liquid>");
  return defaults;
}

} // namespace

StreamTabularLiquidLiquid::StreamTabularLiquidLiquid(Defaults defaults, int id, Persistency* store,
                                                     Node* parent, Node* root, bool mostDerived)
    : Model(withPhaseTypes(defaults), id, store, parent, root), StreamTwo<FlashVl>(
                                                                    withPhaseTypes(defaults), id,
                                                                    store, parent, root,
                                                                    mostDerived),
      Tabular(defaults, id, store, parent, root) {}

StreamTabularLiquidLiquid::~StreamTabularLiquidLiquid() = default;

const std::string& StreamTabularLiquidLiquid::type() const {
  static const std::string name = "StreamTabularLiquidLiquid";
  return name;
}

std::unique_ptr<Node> StreamTabularLiquidLiquid::clone() const {
  auto copy =
      std::make_unique<StreamTabularLiquidLiquid>(currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(*this);
  copy->registerItems();
  return copy;
}

void StreamTabularLiquidLiquid::fillkvl(const Vurex::Value&, const Vurex::Value&, bool) {
  copyTable(kVL_);
}
