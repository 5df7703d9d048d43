#pragma once
// The stream aliases that the rows of the phase model table offer, derived
// from each row's stream variants: the name "Stream" + the model's word
// (its type name less "Phase") + the shape's word, the row's stream stem +
// the shape's phrase as description, unless the variant gives its own; the
// base stream and the phases it presets follow from the shape:
//   vapor, liquid, solid      "StreamOne" over the model's phase of that type
//   liquidLiquid              "StreamLlTx" over two liquids of the model
//   liquidVapor               "StreamVlTx" ("StreamVlT" when the model's
//                             K-values do not depend on composition)
//   solidVapor, liquidSolid   "StreamOneSolid" over the vapour or the liquid
//   liquidSolidVapor          "StreamSolidVlTx" ("StreamSolidVlT" likewise)
// The vapour beside a model without phase types (a liquid-only activity
// model) is "PhaseIdeal<vapor>".

#include "vurex/phases/PhaseModelTable.h"

#include <string>
#include <vector>

struct StreamAlias {
  std::string name;
  std::string description;
  std::string base;
  std::vector<std::string> phases; // the presets, first phase first
  int listed;                      // as the variant's
};

// In the order of the listing: the variants with a place by it, then the
// others in the order of the rows.
std::vector<StreamAlias> streamAliasesOf(const std::vector<PhaseModelRow>& models);
