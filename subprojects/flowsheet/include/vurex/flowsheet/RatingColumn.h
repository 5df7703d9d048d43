#pragma once
// RatingColumn: the base of the tray ratings that a distillation column
// embeds as its children "ratings[i]", each pointed at one of the column's
// sections. A rating reads the section's hydraulic properties after every
// pass of the column and records its verdicts as warnings and errors on
// itself; nothing in the column's solution depends on it.
//
// The base holds the column diameter, the safety coefficient eta, the gross
// area and the rating parameters: kGM (flooding) and kGm (weeping) computed
// by a derived rating, kLm and kLM (liquid loads) kept as they are, and their
// product k.
//
// Trace lines of the ratings print eleven levels earlier than the usual rule,
// so that they show at the default verbosity.

#include <string>
#include <vector>

#include "vurex/core/InputBounds.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"

class ColumnSection;

class RatingColumn : public Model {
 public:
  // The rating trace lines' offset to the object's verbosity.
  static constexpr int traceOffset = 11;

  RatingColumn(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~RatingColumn() override;

  int category() const override; // 5: option

  // The section whose properties the rating reads; not owned, not stored.
  void setTarget(ColumnSection* section) { target_ = section; }
  ColumnSection* target() const { return target_; }

  // The items with a range outside which the rating means nothing, for the
  // column to declare as its own: here the diameter above 0 and the safety
  // coefficient in (0, 1] (the verdicts divide by it and flooding comes at 1).
  virtual std::vector<InputBounds::PartBound> boundedInputs() const;

  // --- quantities, in the order of registration ------------------------------------------
  // internal column diameter [m], input
  Quantity VUREX_ITEM(Dc, "Internal column diameter", 1.0, "m", Role::input);
  // safety coefficient [-], input
  Quantity VUREX_ITEM(eta, "Safety coefficient", 0.8, "", Role::input);
  // gross cross-sectional area [m2], output
  Quantity VUREX_ITEM(Ac, "Gross cross sectional area of column", 0.0, "m2", Role::output);
  // rating parameter, minimum liquid load [-], output
  Quantity VUREX_ITEM(kLm, "Rating parameter for minimum liquid load", 1.0, "", Role::output);
  // rating parameter, maximum liquid load [-], output
  Quantity VUREX_ITEM(kLM, "Rating parameter for maximum liquid load", 1.0, "", Role::output);
  // rating parameter, minimum gas load [-], output
  Quantity VUREX_ITEM(kGm, "Rating parameter for minimum gas load", 1.0, "", Role::output);
  // rating parameter, maximum gas load [-], output
  Quantity VUREX_ITEM(kGM, "Rating parameter for maximum gas load", 1.0, "", Role::output);
  // overall rating parameter [-], output
  Quantity VUREX_ITEM(k, "Overall rating parameter", 0.0, "", Role::output);

 protected:
  ColumnSection* target_ = nullptr;
};
