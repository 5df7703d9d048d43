/*
 * Loads the description of a sensitivity study from an XML file and checks it while reading. The
 * constructor opens the file, parses it, finds the top-level sensitivity element, then takes the
 * scalar fields, the controlled variables with their grids and the monitored variables. It uses
 * each pointer right after its null check, so study::refuse must not return. isValid() is a
 * separate, later test of the finished object, and value() turns a stored grid into its points.
 */
#include "vurex/core/SensitivityInput.h"

#include <algorithm>
#include <iostream>

#include "StudyXml.h"
#include "vurex/utility/Error.h"

double SensitivityInput::ControlledVariable::value(int index) const {
  // Evenly spaced, both ends included: start 0, end 10 and 5 points step by 2.5, so index 4 gives
  // 10. The max keeps the divisor at 1 for zero or one point, where index 0 gives start.
  return start + (end - start) / std::max(points - 1, 1) * index;
}

bool SensitivityInput::isValid() const {
  // An empty monitored list does not make the input invalid; an empty controlled list does.
  return !type.empty() && id >= 0 && startinground >= 0 && !controlled.empty();
}

std::optional<std::string> SensitivityInput::readText(mxml_node_t* element, const char* name) {
  // MXML_DESCEND searches at every depth below element, so the first match in document order wins,
  // even inside a nested element.
  mxml_node_t* found = mxmlFindElement(element, element, name, nullptr, nullptr, MXML_DESCEND);
  if (found == nullptr) {
    std::cerr << "error retrieving " << name << std::endl;
    return std::nullopt;
  }
  std::string text = study::firstWord(found);
  if (text.empty()) {
    std::cerr << "error retrieving " << name << " content" << std::endl;
    return std::nullopt;
  }
  return text;
}

std::string SensitivityInput::readAttribute(mxml_node_t* element, const char* name) {
  // An absent attribute and an empty one both come back as an empty string, so callers cannot tell
  // them apart.
  const char* value = mxmlElementGetAttr(element, name);
  return value != nullptr ? std::string(value) : std::string();
}

namespace {

// Path, unit and label of a "variable" element.
SensitivityInput::Variable readVariable(const char* reader, mxml_node_t* element) {
  return {study::variablePath(reader, element), SensitivityInput::readAttribute(element, "unit"),
          SensitivityInput::readAttribute(element, "label")};
}

} // namespace

SensitivityInputXml::SensitivityInputXml(const std::string& fileName) {
  constexpr const char* self = "SensitivityInputXml::SensitivityInputXml";
  const study::File file = study::openFile(fileName);
  if (!file) study::refuse(self, "error opening file");
  const study::Tree tree = study::loadTree(file.get());
  if (!tree) study::refuse(self, "error opening tree");
  mxml_node_t* sensitivity = study::topLevelElement(tree.get(), "sensitivity");
  if (sensitivity == nullptr)
    study::refuse(self, "invalid XML input file, could not opening sensitivity tree");

  // The one optional field: without it the study still loads, though readText has reported the gap
  // on std::cerr.
  if (std::optional<std::string> text = readText(sensitivity, "name")) name = *text;
  type = study::requiredText(self, sensitivity, "type");
  id = study::integerField(self, fileName, "id", study::requiredText(self, sensitivity, "id"));
  order = study::requiredText(self, sensitivity, "order");
  timeout = study::numberField(self, fileName, "timeout",
                               study::requiredText(self, sensitivity, "timeout"));
  startinground = study::integerField(self, fileName, "startinground",
                                      study::requiredText(self, sensitivity, "startinground"));

  mxml_node_t* controlledTree = study::childElement(sensitivity, "controlled");
  if (controlledTree == nullptr)
    study::refuse(self, "invalid XML input file, could not open controlled variables tree");
  for (mxml_node_t* element : study::childElements(controlledTree, "variable")) {
    ControlledVariable variable{readVariable(self, element)};
    // The parentheses make the right side a std::string first; adding the two character pointers
    // directly would not compile.
    const auto field = [&](const char* name) { return name + (" of " + variable.path); };
    variable.start =
        study::numberField(self, fileName, field("start"), readAttribute(element, "start"));
    variable.end = study::numberField(self, fileName, field("end"), readAttribute(element, "end"));
    variable.points =
        study::integerField(self, fileName, field("points"), readAttribute(element, "points"));
    // Zero points pass here, and value() copes with them.
    if (variable.points < 0 || variable.points > maximumPoints)
      study::refuse(self, "invalid XML input file, points of " + variable.path + " outside 0 to " +
                              std::to_string(maximumPoints));
    // Finite ends are not enough: from -1e308 to 1e308 the difference end - start overflows to
    // infinity.
    if (!study::finiteGrid(variable.start, variable.end, variable.points))
      study::refuse(self, "invalid XML input file, values of " + variable.path + " not finite");
    // The move comes last because field and the messages above still read variable.path.
    controlled.push_back(std::move(variable));
  }

  mxml_node_t* monitoredTree = study::childElement(sensitivity, "monitored");
  if (monitoredTree == nullptr)
    study::refuse(self, "invalid XML input file, could not open monitored variables tree");
  for (mxml_node_t* element : study::childElements(monitoredTree, "variable")) {
    monitored.push_back(readVariable(self, element));
  }
  // The tree and the file are released by their owners, on errors too.
}
