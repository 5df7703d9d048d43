#include "vurex/core/HomotopyInput.h"

#include <optional>

#include "StudyXml.h"
#include "vurex/core/SensitivityInput.h"
#include "vurex/utility/Error.h"

double HomotopyInput::Variable::value(int p, int n) const {
  if (n < 2 || p < 0 || p >= n)
    throw ErrorRunTime(
        "HomotopyInput::Variable::value",
        ("point " + std::to_string(p) + " of " + std::to_string(n) + " is no point of a homotopy")
            .c_str());
  return start + (end - start) / (n - 1) * p;
}

namespace {

constexpr const char* readerName = "HomotopyInputXml::HomotopyInputXml";

[[noreturn]] void refuse(const std::string& text) {
  throw ErrorRunTime(readerName, text.c_str());
}

std::string required(mxml_node_t* homotopy, const char* name) {
  std::optional<std::string> text = SensitivityInput::readText(homotopy, name);
  if (!text) refuse(std::string("invalid XML input file, could not read ") + name + " field");
  return *text;
}

} // namespace

HomotopyInputXml::HomotopyInputXml(const std::string& fileName) {
  const study::File file = study::openFile(fileName);
  if (!file) refuse("error opening file " + fileName);
  const study::Tree tree = study::loadTree(file.get());
  if (!tree) refuse("error opening tree");
  mxml_node_t* homotopy = study::topLevelElement(tree.get(), "homotopy");
  if (homotopy == nullptr) refuse("error opening homotopy");

  type = required(homotopy, "type");
  id = study::leadingInteger(required(homotopy, "id"));
  points = study::leadingInteger(required(homotopy, "points"));

  mxml_node_t* controlledTree = study::childElement(homotopy, "controlled");
  if (controlledTree == nullptr)
    refuse("invalid XML input file, could not open controlled variables tree");
  for (mxml_node_t* element : study::childElements(controlledTree, "variable")) {
    Variable variable;
    variable.path = study::firstWord(element);
    if (variable.path.empty()) refuse("invalid XML input file, variable without quantity path");
    variable.start = study::leadingNumber(SensitivityInput::readAttribute(element, "start"));
    variable.end = study::leadingNumber(SensitivityInput::readAttribute(element, "end"));
    if (!study::finiteGrid(variable.start, variable.end, points))
      refuse("invalid XML input file, values of " + variable.path + " not finite");
    controlled.push_back(std::move(variable));
  }
}
