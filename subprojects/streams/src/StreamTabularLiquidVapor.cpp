// The tabular stream of an ideal vapour and an ideal liquid.

#include "vurex/streams/StreamTabularLiquidVapor.h"

namespace {

Defaults withPhaseTypes(Defaults defaults) {
  defaults.replaceString("embeddedTypePhase[0]", "PhaseIdeal<vapor>");
  defaults.replaceString("embeddedTypePhase[1]", "PhaseIdeal<liquid>");
  return defaults;
}

} // namespace

StreamTabularLiquidVapor::StreamTabularLiquidVapor(Defaults defaults, int id, Persistency* store,
                                                   Node* parent, Node* root, bool mostDerived)
    : Model(withPhaseTypes(defaults), id, store, parent, root), StreamTwo<FlashVl>(
                                                                    withPhaseTypes(defaults), id,
                                                                    store, parent, root,
                                                                    mostDerived),
      Tabular(defaults, id, store, parent, root) {}

StreamTabularLiquidVapor::~StreamTabularLiquidVapor() = default;

const std::string& StreamTabularLiquidVapor::type() const {
  static const std::string name = "StreamTabularLiquidVapor";
  return name;
}

std::unique_ptr<Node> StreamTabularLiquidVapor::clone() const {
  auto copy =
      std::make_unique<StreamTabularLiquidVapor>(currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(*this);
  copy->registerItems();
  return copy;
}

void StreamTabularLiquidVapor::fillkvl(const Vurex::Value&, const Vurex::Value&, bool) {
  copyTable(kVL_);
}
