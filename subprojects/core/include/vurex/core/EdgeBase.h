#pragma once
// EdgeBase: the edge role of a flowsheet graph, the base of every stream.
//
// An edge records which vertex (unit operation or terminator) and which port
// it comes from and goes to, as stored texts, and for the two halves of a torn
// stream the tags of the halves. A new edge runs from the flowsheet's "source"
// terminator (port "out") to its "sink" (port "in") until it is attached.
//
//   "fromTAG"   tag of the source vertex                 "source"
//   "toTAG"     tag of the destination vertex            "sink"
//   "fromPort"  port of the source vertex                "out"
//   "toPort"    port of the destination vertex           "in"
//   "cutsource" on the half that leaves a cut: the tag
//               of the half that enters it               ""
//   "cutdest"   on the half that enters a cut: the tag
//               of the half that leaves it               ""
//
// The precedence lock orders the edge in the task graph's schedule.

#include <string>

#include "vurex/core/Model.h"
#include "vurex/core/Precedence.h"
#include "vurex/core/Task.h" // Calculatable
#include "vurex/persistency/Type.h"

class EdgeBase : public virtual Model, public Precedence, public Calculatable {
 public:
  // --- construction -------------------------------------------------------------
  // The node-creation arguments (the virtual base Model is built by the most
  // derived class from the same arguments). With a store, the stored options
  // (integers, texts and their vectors) are read back, so a restored edge has
  // its stored vertices and ports.
  EdgeBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~EdgeBase() override;

  // --- what the stream classes supply ---------------------------------------------
  // Computes the edge; solution mode as for VertexBase::go, level the nesting
  // depth.
  virtual void go(int solutionMode, int level) = 0;

  // --- graph ----------------------------------------------------------------------
  // Whether the edge is a feed its flowsheet is given: it leaves "source" and
  // is no torn stream's second half, whose state the cut's other half gives.
  bool isGivenFeed() const;

  // --- drawing ------------------------------------------------------------------------
  // Line colour "blue" and width 2.0 of the edge in flowsheet drawings.
  virtual std::string color() const;
  virtual double width() const;

  // --- Model ----------------------------------------------------------------------
  // 2 (stream).
  int category() const override;

 protected:
  String fromTAG_{this, "fromTAG", "Tag of source Vertex", "source"};
  String toTAG_{this, "toTAG", "Tag of destination Vertex", "sink"};
  String fromPort_{this, "fromPort", "Tag of port description for source", "out"};
  String toPort_{this, "toPort", "Tag of port description for destination", "in"};
  String cutsource_{this, "cutsource", "TAG of source of cut stream", ""};
  String cutdest_{this, "cutdest", "TAG of dest of cut stream", ""};
};
