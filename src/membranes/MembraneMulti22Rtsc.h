#pragma once
// MembraneMulti22Rtsc: what the co-current and the counter-current cascades
// of two-side RTSC modules share beyond every two-side cascade's part
// (MembraneCascade22): the stages need no stage-cut estimate, so the
// cascade makes no assignments of its own.

#include "membranes/MembraneCascade22.h"

class Membrane22Rtsc;

class MembraneMulti22Rtsc : public MembraneCascade22<Membrane22Rtsc> {
 public:
  ~MembraneMulti22Rtsc() override;

  // No assignments of its own.
  void makeUserEquations(AssignmentPosition& position) override;

 protected:
  MembraneMulti22Rtsc(const char* constructor, Defaults defaults, int id, Persistency* store,
                      Node* parent, Node* root);
};
