#include "vurex/flowsheet/SequentialAssembly.h"

SequentialAssembly::SequentialAssembly() = default;

SequentialAssembly::~SequentialAssembly() {
  VUREX_TRACE(verbosity_, 3, "SequentialAssembly::~SequentialAssembly", "Entered");
}

void SequentialAssembly::addCutPair(const std::string& tag, Stream* out, Stream* in) {
  cuts_[tag] = std::make_unique<CutPair>(out, in);
}

void SequentialAssembly::removeCutPair(const std::string& tag) {
  cuts_.erase(tag);
}
