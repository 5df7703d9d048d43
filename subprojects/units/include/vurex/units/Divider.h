#pragma once
// Divider: splits its one inlet (in1) into nOutlets outlets of the inlet's
// composition and state, by user split fractions.
//
// The fractions f used by go come from outSplit without changing it:
// negative entries count as 0 (keeping their derivatives); if the entries sum
// to exactly 0 every outlet gets 1/n; if those of all outlets but the last
// exceed 1 together they are scaled to sum 1 and the last gets nothing;
// otherwise the last outlet gets the rest. A warning names every fraction
// of an outlet but the last that differs from its outSplit. Each outlet is then a copy of the inlet
// scaled by its fraction and prepared for a PH flash, not flashed. With one outlet the inlet is
// copied unscaled. The k-th connected outlet takes f[k]; the number of connected outlets must equal
// nOutlets (invariant "nOut.value() == nOutlets.value()"). A fraction outside [0, 1] is an input
// error: the unit calculates nothing.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

#include <vector>

class Divider : public Connectivity {
 public:
  // nOutlets from the store or the integer setting "nOutlets" (default 2;
  // ErrorRunTime from Object::retrieveInteger unless 0 < nOutlets < 2^31-1).
  Divider(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Divider() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Divider";
  const std::string& type() const override { return typeNameOf<Divider>(); }
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // Copies of one state: only a split that loses or makes flow would
  // generate entropy. Traced.
  void checkSecondLaw() override;

  // --- the split ----------------------------------------------------------------------
  // The fractions that go applies, from outSplit (see above).
  std::vector<Vurex::Value> fractions() const;

  std::vector<Quantity> outSplit; // "outSplit[i]": split fraction to outlet i [-]
  Integer VUREX_ITEM(nOutlets, "Number of streams connected at outlet", 0);

 private:
  // A warning for every fraction of `f` that differs from its outSplit.
  void warnScaled_(const std::vector<Vurex::Value>& f);
};
