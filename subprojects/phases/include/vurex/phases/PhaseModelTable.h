#pragma once
// The table of the registered phase types: one row per phase class, from
// which the phase registration enters the type and its phase-type aliases
// ("PhasePengRobinson<vapor>") and the stream registration enters the
// streams offered over the model ("StreamPengRobinsonLiquidVapor"). A new
// phase model is its own files plus one row of the table (in
// src/PhaseModelTable.cpp).

#include "vurex/persistency/NodeFactory.h"

#include <string>
#include <vector>

// The phase types a row's "typeP" offers, each also an alias "<name><<type>>".
enum class PhaseTypeChoice {
  none,  // no "typeP" and no alias (the total and the activity phases)
  fluid, // vapor, liquid: value list "phaseTypeEnum1"
  any,   // vapor, liquid, solid: value list "phaseTypeEnum"
};

// The phases of a stream offered over a model; the streams with a solid add
// an ideal solid phase of their own.
enum class StreamShape {
  vapor,
  liquid,
  solid,
  liquidLiquid,
  liquidVapor,
  solidVapor,
  liquidSolid,
  liquidSolidVapor,
};

// One stream alias over a model. The stream registration derives its name,
// description, base stream and presets from the row and the shape
// (vurex/streams/StreamVariants.h), unless given here.
struct StreamVariant {
  StreamShape shape;
  // Its place among the stream aliases of the type listing (1 = first); 0
  // lists it after all that have one, in the order of the table.
  int listed = 0;
  const char* name = nullptr;
  const char* description = nullptr;
};

struct PhaseModelRow {
  NodeCreator creator;
  const char* name;
  const char* description;
  PhaseTypeChoice phaseTypes = PhaseTypeChoice::none;
  // The description of an alias, "{}" standing for the phase type ("vapor");
  // none: the capitalised phase type, a blank and the type's description.
  const char* aliasDescription = nullptr;
  // The streams over the model, their descriptions led by `streamStem`.
  const char* streamStem = nullptr;
  std::vector<StreamVariant> streams = {};
  // false when the model's K-values do not depend on composition: its
  // two-phase streams then flash on temperature alone.
  bool compositionDependentK = true;
};

// In the order of the type listing.
const std::vector<PhaseModelRow>& phaseModelTable();

// The type name of a row's phase of `phaseType` ("vapor", "liquid",
// "solid"): its alias, or the type itself where it offers no phase type.
std::string phaseOfType(const PhaseModelRow& row, const std::string& phaseType);
