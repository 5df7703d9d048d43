// What the tabular streams share: the fixed phase types and the table as
// K-values.

#include "vurex/streams/StreamTabular.h"

// Builds a two-phase stream whose K-values come from a table. The constructor passes its defaults
// through withPhaseTypes, which fixes phase 1 as an ideal liquid and takes phase 0's type from the
// derived class; Tabular gets the defaults unchanged. When the flash asks for K-values, fillkvl
// ignores its arguments and copies the table.
Defaults StreamTabular::withPhaseTypes(Defaults defaults, const char* phase0Type) {
  defaults.replaceString("embeddedTypePhase[0]", phase0Type);
  defaults.replaceString("embeddedTypePhase[1]", "PhaseIdeal<liquid>");
  return defaults;
}

StreamTabular::StreamTabular(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root, bool mostDerived, const char* phase0Type)
    : Model(withPhaseTypes(defaults, phase0Type), id, store, parent, root),
      StreamTwo<FlashVl>(withPhaseTypes(defaults, phase0Type), id, store, parent, root,
                         mostDerived),
      Tabular(defaults, id, store, parent, root) {}

StreamTabular::~StreamTabular() = default;

void StreamTabular::fillkvl(const Vurex::Value&, const Vurex::Value&, bool) {
  copyTable(kVL_);
}
