#include "vurex/core/SensitivityInput.h"

#include <algorithm>
#include <iostream>

#include "StudyXml.h"
#include "vurex/utility/Error.h"

double SensitivityInput::ControlledVariable::value(int index) const {
  return start + (end - start) / std::max(points - 1, 1) * index;
}

bool SensitivityInput::isValid() const {
  return !type.empty() && id >= 0 && startinground >= 0 && !controlled.empty();
}

std::optional<std::string> SensitivityInput::readText(mxml_node_t* element, const char* name) {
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
  const char* value = mxmlElementGetAttr(element, name);
  return value != nullptr ? std::string(value) : std::string();
}

namespace {

constexpr const char* readerName = "SensitivityInputXml::SensitivityInputXml";

[[noreturn]] void refuse(const std::string& text) {
  throw ErrorRunTime(readerName, text.c_str());
}

std::string required(mxml_node_t* sensitivity, const char* name) {
  std::optional<std::string> text = SensitivityInput::readText(sensitivity, name);
  if (!text) refuse(std::string("invalid XML input file, could not read ") + name + " field");
  return *text;
}

// The quantity path of a "variable" element.
std::string variablePath(mxml_node_t* variable) {
  std::string path = study::firstWord(variable);
  if (path.empty()) refuse("invalid XML input file, variable without quantity path");
  return path;
}

} // namespace

SensitivityInputXml::SensitivityInputXml(const std::string& fileName) {
  const study::File file = study::openFile(fileName);
  if (!file) refuse("error opening file");
  const study::Tree tree = study::loadTree(file.get());
  if (!tree) refuse("error opening tree");
  mxml_node_t* sensitivity = study::topLevelElement(tree.get(), "sensitivity");
  if (sensitivity == nullptr) refuse("invalid XML input file, could not opening sensitivity tree");

  if (std::optional<std::string> text = readText(sensitivity, "name")) name = *text;
  type = required(sensitivity, "type");
  id = study::leadingInteger(required(sensitivity, "id"));
  order = required(sensitivity, "order");
  timeout = study::leadingNumber(required(sensitivity, "timeout"));
  startinground = study::leadingInteger(required(sensitivity, "startinground"));

  mxml_node_t* controlledTree = study::childElement(sensitivity, "controlled");
  if (controlledTree == nullptr)
    refuse("invalid XML input file, could not open controlled variables tree");
  for (mxml_node_t* element : study::childElements(controlledTree, "variable")) {
    ControlledVariable variable;
    variable.path = variablePath(element);
    variable.unit = readAttribute(element, "unit");
    variable.label = readAttribute(element, "label");
    variable.start = study::leadingNumber(readAttribute(element, "start"));
    variable.end = study::leadingNumber(readAttribute(element, "end"));
    variable.points = study::leadingInteger(readAttribute(element, "points"));
    if (variable.points < 0 || variable.points > 999)
      refuse("invalid XML input file, points of " + variable.path + " outside 0 to 999");
    if (!study::finiteGrid(variable.start, variable.end, variable.points))
      refuse("invalid XML input file, values of " + variable.path + " not finite");
    controlled.push_back(std::move(variable));
  }

  mxml_node_t* monitoredTree = study::childElement(sensitivity, "monitored");
  if (monitoredTree == nullptr)
    refuse("invalid XML input file, could not open monitored variables tree");
  for (mxml_node_t* element : study::childElements(monitoredTree, "variable")) {
    Variable variable;
    variable.path = variablePath(element);
    variable.unit = readAttribute(element, "unit");
    variable.label = readAttribute(element, "label");
    monitored.push_back(std::move(variable));
  }
  // The tree and the file are released by their owners, on errors too.
}
