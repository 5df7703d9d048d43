#pragma once
// A case of the tests given a feed of two phases, as no case of the
// catalogue is (every feed there is a stream of one phase, its total phase):
// the feed F, a stream of a vapour and a liquid phase beside its total
// phase, of wet gas (mole fractions CO2 0.3, CH4 0.5, H2O 0.2) at 330 K and
// 3 bar, 0.01 kmol/s, into the mixer M; the product P. Water's vapour
// pressure at 330 K (about 0.17 bar) is far below its 0.6 bar share of the
// pressure, so both phases flow.

#include "CaseTestSupport.h"

#include <string>

namespace casetest {

class TwoPhaseFeedCase : public CaseFlowSheet {
 public:
  static constexpr const char* typeName = "TwoPhaseFeedCase";

  TwoPhaseFeedCase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        CaseFlowSheet(defaults, id, store, parent, root) {
    if (store != nullptr) return;
    const std::string stream = "StreamIdealLiquidVapor";
    build(typeName, defaults, {{"M", "Mixer", "mixer"}},
          {{"F", "two-phase feed", "source", "out", "M", "in", stream},
           {"P", "product", "M", "out", "sink", "in", stream}});
  }
  const std::string& type() const override {
    static const std::string name = typeName;
    return name;
  }
  void setup() override {
    setupEmbedded(typeName);
    specifyStream(typeName, {.stream = "F",
                             .P = 3.0,
                             .T = 330.0,
                             .flow = 0.01,
                             .fractions = {{"CO2", 0.3}, {"CH4", 0.5}, {"H2O", 0.2}}});
  }
  void makeUserEquations(AssignmentPosition&) override {}
  void post(int, unsigned) override {}
};

// Registers the type once per test program.
inline void registerTwoPhaseFeedCase() {
  static const bool done = [] {
    NodeFactory::registerType<TwoPhaseFeedCase>(TwoPhaseFeedCase::typeName,
                                                "Case of the tests given a feed of two phases",
                                                "flowsheet", true);
    return true;
  }();
  (void)done;
}

} // namespace casetest
