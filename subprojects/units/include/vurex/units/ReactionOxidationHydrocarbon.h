#pragma once
// ReactionOxidationHydrocarbon: total combustion of a hydrocarbon CxHy at a
// fixed fractional conversion of it (the key component),
//   CxHy + (x + y/4) O2 = x CO2 + y/2 H2O,
// with x and y from the integer options "x" and "y" (from the store when
// restoring, else from the creation settings; 1 and 4 when absent or negative;
// each strictly between -1 and 999). The formula names the component: "C" when
// x > 0, x when x >= 2, "H" when y > 0, y when y >= 2 (CH4, C2H6, H2, C,
// C10H8). A formula that is not in the component list, also the empty one of
// x = y = 0, raises ErrorNoComponent.

#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationHydrocarbon : public virtual ReactionYield {
 public:
  ReactionOxidationHydrocarbon(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root);
  ~ReactionOxidationHydrocarbon() override;

  static constexpr const char* typeName = "ReactionOxidationHydrocarbon";
  const std::string& type() const override { return typeNameOf<ReactionOxidationHydrocarbon>(); }

  // The formula of CxHy as the component list names it.
  static std::string formula(int x, int y);

  // number of carbon atoms
  Integer VUREX_ITEM(x, "number of Carbon atoms", 1);
  // number of hydrogen atoms
  Integer VUREX_ITEM(y, "number of Hydrogen atoms", 4);
};
