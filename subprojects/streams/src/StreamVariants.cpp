/*
 * Turns the stream variants in each phase model's row into aliases, each with a name, a
 * description, a base stream class and the one or two phase types to preset on it. The rows are
 * walked in order and one alias is built per variant; a stable sort then moves the ranked aliases
 * to the front. The registration of the stream types counts through the result by position, so its
 * order decides where each alias is registered.
 */
#include "vurex/streams/StreamVariants.h"

#include <algorithm>

namespace {

// What a shape of stream adds to the model's word and to the stream stem.
struct ShapeWords {
  const char* name;
  const char* phrase;
};

ShapeWords wordsOf(StreamShape shape) {
  switch (shape) {
  case StreamShape::vapor:
    return {"Vapor", " with one vapor phase"};
  case StreamShape::liquid:
    return {"Liquid", " with one liquid phase"};
  case StreamShape::solid:
    return {"Solid", " with one solid phase"};
  case StreamShape::liquidLiquid:
    return {"LiquidLiquid", " with two liquids"};
  case StreamShape::liquidVapor:
    return {"LiquidVapor", " with one liquid and one vapor phase"};
  case StreamShape::solidVapor:
    return {"SolidVapor", " with one solid and one vapor phase"};
  case StreamShape::liquidSolid:
    return {"LiquidSolid", " with one liquid and one solid phase"};
  case StreamShape::liquidSolidVapor:
    return {"LiquidSolidVapor", " with one liquid, one solid and one vapor phase"};
  }
  return {"", ""};
}

// The vapour beside a model without phase types (a liquid-only activity
// model) is ideal.
std::string vapourOf(const PhaseModelRow& model) {
  return model.phaseTypes == PhaseTypeChoice::none ? std::string("PhaseIdeal<vapor>")
                                                   : phaseOfType(model, "vapor");
}

StreamAlias aliasOf(const PhaseModelRow& model, const StreamVariant& variant) {
  const ShapeWords words = wordsOf(variant.shape);
  StreamAlias alias;
  // A variant without its own name takes the model's, less its first five characters (the length
  // of "Phase", not checked): PhasePcsaft as liquid and vapour becomes StreamPcsaftLiquidVapor. A
  // shorter model name makes substr throw.
  alias.name =
      variant.name != nullptr
          ? variant.name
          : "Stream" + std::string(model.name).substr(std::string("Phase").size()) + words.name;
  alias.description = variant.description != nullptr ? variant.description
                                                     : std::string(model.streamStem) + words.phrase;
  alias.listed = variant.listed;
  const std::string liquid = phaseOfType(model, "liquid");
  const bool byComposition = model.compositionDependentK;
  switch (variant.shape) {
  case StreamShape::vapor:
    alias.base = "StreamOne";
    alias.phases = {vapourOf(model)};
    break;
  case StreamShape::liquid:
    alias.base = "StreamOne";
    alias.phases = {liquid};
    break;
  case StreamShape::solid:
    alias.base = "StreamOne";
    alias.phases = {phaseOfType(model, "solid")};
    break;
  case StreamShape::liquidLiquid:
    alias.base = "StreamLlTx";
    alias.phases = {liquid, liquid};
    break;
  case StreamShape::liquidVapor:
    alias.base = byComposition ? "StreamVlTx" : "StreamVlT";
    // Vapour first: registerAlias presets embeddedTypePhase[0] and [1] in this order, and the
    // vapour-liquid streams default to a vapour in [0].
    alias.phases = {vapourOf(model), liquid};
    break;
  case StreamShape::solidVapor:
    alias.base = "StreamOneSolid";
    // Only the fluid phase is listed, since the base has a single phase option; the solid shows in
    // the name and description alone.
    alias.phases = {vapourOf(model)};
    break;
  case StreamShape::liquidSolid:
    alias.base = "StreamOneSolid";
    alias.phases = {liquid};
    break;
  case StreamShape::liquidSolidVapor:
    alias.base = byComposition ? "StreamSolidVlTx" : "StreamSolidVlT";
    alias.phases = {vapourOf(model), liquid};
    break;
  }
  return alias;
}

} // namespace

std::vector<StreamAlias> streamAliasesOf(const std::vector<PhaseModelRow>& models) {
  std::vector<StreamAlias> aliases;
  for (const PhaseModelRow& model : models) {
    for (const StreamVariant& variant : model.streams)
      aliases.push_back(aliasOf(model, variant));
  }
  std::stable_sort(aliases.begin(), aliases.end(), [](const StreamAlias& a, const StreamAlias& b) {
    // Rank 0 means unranked and sorts last: ranks 0, 2, 0, 1 become 1, 2, 0, 0, equal ranks
    // staying in row order.
    return a.listed != 0 && (b.listed == 0 || a.listed < b.listed);
  });
  return aliases;
}
