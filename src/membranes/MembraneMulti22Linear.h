#pragma once
// MembraneMulti22Linear: what the co-current and the counter-current
// cascades of two-side linear-average modules share beyond every two-side
// cascade's part (MembraneCascade22). Each stage's permeation rests on its
// estimate "stageCutEst" of the share of its two feeds that leaves as its
// permeate: before the first pass of a cascade that was never calculated
// every estimate starts at 1 - 0.5^(1/n), the per-stage cut that lets half
// of the feed through n stages, and one assignment per stage,
// "stageCutEst" := the stage's permeateShare(), closes it in the cascade's
// solution.

#include "membranes/MembraneCascade22.h"

#include <string>
#include <vector>

class Membrane22Linear;

class MembraneMulti22Linear : public MembraneCascade22<Membrane22Linear> {
 public:
  ~MembraneMulti22Linear() override;

  // For i = 1 to n: "Equate calculated stage cut with its estimate for
  // stage i", the stage's "stageCutEst" := its permeateShare() (no scaling over
  // 0 to 1, weight 1), the same n assignments at every call.
  void makeUserEquations(AssignmentPosition& position) override;

 protected:
  MembraneMulti22Linear(const char* constructor, Defaults defaults, int id, Persistency* store,
                        Node* parent, Node* root);

  // Every stage's "stageCutEst" := 1 - 0.5^(1/n).
  void estimateStageCuts_(const char* caller);

 private:
  // Made at the first makeUserEquations: its trace and error name and the
  // descriptions of the assignments.
  std::string userEquationsName_;
  std::vector<std::string> equationNames_;
};
