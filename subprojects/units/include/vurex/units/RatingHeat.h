#pragma once
// RatingHeat: the base of the heat-exchanger rating models that a
// HeatTransfer unit embeds as its children "ratings[i]".
//
// A rating holds an overall coefficient U, a correction factor Ft of the
// mean temperature difference (an input nobody computes) and the available
// area A. The unit drives one pass per calculation:
//   preCalculate   a derived model computes U (and whatever it needs);
//   rate           Areq := |duty / (U * Ft * MTD)|;
//   calculate      excessArea := A / Areq, counted.
// A rating contributes no equations to a simultaneous solution.

#include "vurex/core/InputBounds.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/value/Value.h"

#include <string>
#include <utility>
#include <vector>

class RatingHeat : public Model {
 public:
  RatingHeat(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~RatingHeat() override;

  // --- Model ------------------------------------------------------------------------
  static constexpr const char* typeName = "RatingHeat";
  const std::string& type() const override { return typeNameOf<RatingHeat>(); }
  int category() const override;            // 5: option
  // excessArea := A / Areq.
  void calculate(int level) override;
  // Nothing: the items carry their roles from their declarations (U and A
  // input, Areq and excessArea output), a derived rating's changes from its
  // constructor.
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- rating -----------------------------------------------------------------------
  // The items with a range outside which the rating means nothing, for the
  // unit that holds it to declare as its own: each bounds while it is an
  // input. Here U and A above 0.
  virtual std::vector<InputBounds::PartBound> boundedInputs() const;
  // Computes U before the rating; nothing here.
  virtual void preCalculate() {}
  // Areq := |duty / (U * Ft * MTD)|, duty [W] and MTD [K] of the parent unit.
  void rate(const Vurex::Value& duty, const Vurex::Value& MTD);

  // overall heat transfer coefficient [W/(m2*K)]
  Quantity VUREX_ITEM(U, "Overall heat transfer coefficient", 100.0, "W/(m2*K)", Role::input);
  // MTD correction factor [-]
  Quantity VUREX_ITEM(Ft, "MTD correction factor", 1.0, "", Role::none, Range::fraction);
  // available area [m2]
  Quantity VUREX_ITEM(A, "Available heat transfer area", 10.0, "m2", Role::input);
  // required area [m2]
  Quantity VUREX_ITEM(Areq, "Required heat transfer area", 10.0, "m2", Role::output);
  // A / Areq [-]
  Quantity VUREX_ITEM(excessArea, "Ratio between available and required heat transfer area", 1.0,
                      "", Role::output);
};
