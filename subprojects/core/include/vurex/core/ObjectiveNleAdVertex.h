#pragma once
// ObjectiveNleAdVertex: the scaled objective in the role of a unit operation
// inside a flowsheet.
//
// A vertex computes its own residuals (calculateResidualsLocal) into its own
// residual slots; a flowsheet that solves all of its units at once collects
// them with calculateResiduals(y, offset), which only copies: the caller has
// evaluated the vertex first. A vertex registers its unknowns once, in
// setup_of, guarded by setupDone_; units take over the unknowns of the
// flashes of their outlet streams with addObjectiveFunction.
//
// unscalex writes the solution into the unknowns but does not evaluate the
// residuals again: they keep the values of the last evaluation.

#include "vurex/core/ObjectiveNleAd.h"

#include <string>
#include <vector>

class ObjectiveNleAdVertex : public ObjectiveNleAd {
 public:
  explicit ObjectiveNleAdVertex(const std::string& name);

  // --- evaluation ---------------------------------------------------------------
  // As ObjectiveNleAd's, with calculateResidualsLocal as the residual code;
  // an Error escaping gets "ObjectiveNleAdVertex::operator ()" appended.
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  // Unscales x in place and writes it into the unknowns, derivatives cleared;
  // no residual evaluation.
  void unscalex(double* x) override;
  // Copies the own residuals into y[offset ...] (value, derivatives and
  // units; an element of y that already has other units raises ErrorUnit);
  // returns their number. y must hold at least offset + size() elements.
  unsigned calculateResiduals(std::vector<Vurex::Value>& y, unsigned offset) override;

  // --- what the vertex supplies ---------------------------------------------------
  // All residuals of the vertex into its own slots, at the present values of
  // the unknowns.
  virtual void calculateResidualsLocal() = 0;
  // Registers the unknowns once: returns at once when setupDone_ is set and
  // sets it when done.
  virtual void setup_of() = 0;

 protected:
  // The residual code of an evaluation is the vertex's own.
  void evaluateResiduals_() override { calculateResidualsLocal(); }

  bool setupDone_ = false;
};
