#pragma once
// StreamBaseSimple: the base of the mass-balance-only streams. Their phases
// are simple phases without a property model, their balances work in mass
// flows and mass fractions ("flowoption" "Mw"), and they solve no phase
// equilibrium: each component goes whole into one phase, chosen once per
// component list (componentPhase): a solid component to the solid phase, a
// component whose critical temperature is strictly below 298.15 K to the
// vapour, any other to the liquid. A component whose phase the stream lacks
// goes to the stream's first phase.

#include "vurex/streams/Stream.h"

#include <cstdint>
#include <vector>

class StreamBaseSimple : public Stream {
 public:
  // Stream's construction, "flowoption" "Mw", and the table of the
  // components' phases rebuilt for the present component list.
  StreamBaseSimple(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~StreamBaseSimple() override;

  // The distribution of the total phase's component flows over the phases:
  //   1. to every phase whose index is the component's phase;
  //   2. failing that, to every phase of that phase's type;
  //   3. failing that, to the first phase;
  // every other phase gets no flow of that component. Then each phase is
  // recomputed from its flows and gets the fraction of the distributed flow
  // it holds (1/n of n phases when nothing flows), and Stream::updateFlash.
  void updateFlash() override;

  // The phase index (vapor, liquid1, solid1 as numbers) of each component of
  // the list, in list order; shared by every simple stream of the process.
  static const std::vector<std::int32_t>& componentPhase() { return componentPhase_; }

 private:
  static std::vector<std::int32_t> componentPhase_;
};
