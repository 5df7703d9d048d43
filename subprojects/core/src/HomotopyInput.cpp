/*
 * Reads the settings of a homotopy from an XML file and interpolates linearly between the two ends
 * of a controlled variable. The constructor fills type, id, points and the controlled list once;
 * Homotopy::execute later has value() turn a point index into the number it writes to the model.
 */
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
  // The difference is a double, so dividing by n - 1 keeps fractions: 300 to 400 in 5 points steps
  // by 25, and p = 3 gives 375.
  return start + (end - start) / (n - 1) * p;
}

HomotopyInputXml::HomotopyInputXml(const std::string& fileName) {
  constexpr const char* self = "HomotopyInputXml::HomotopyInputXml";
  const study::File file = study::openFile(fileName);
  if (!file) study::refuse(self, "error opening file " + fileName);
  const study::Tree tree = study::loadTree(file.get());
  if (!tree) study::refuse(self, "error opening tree");
  // This and the elements found below it point into tree, which must therefore outlive their use.
  mxml_node_t* homotopy = study::topLevelElement(tree.get(), "homotopy");
  if (homotopy == nullptr) study::refuse(self, "error opening homotopy");

  type = study::requiredText(self, homotopy, "type");
  id = study::integerField(self, fileName, "id", study::requiredText(self, homotopy, "id"));
  points =
      study::integerField(self, fileName, "points", study::requiredText(self, homotopy, "points"));
  // Each point is a whole calculation: the same bound as a sensitivity grid
  // keeps a slip of the pen from running for days.
  if (points < 0 || points > SensitivityInput::maximumPoints)
    study::refuse(self, "invalid XML input file, points outside 0 to " +
                            std::to_string(SensitivityInput::maximumPoints));

  mxml_node_t* controlledTree = study::childElement(homotopy, "controlled");
  if (controlledTree == nullptr)
    study::refuse(self, "invalid XML input file, could not open controlled variables tree");
  for (mxml_node_t* element : study::childElements(controlledTree, "variable")) {
    Variable variable;
    variable.path = study::variablePath(self, element);
    variable.start = study::numberField(self, fileName, "start of " + variable.path,
                                        SensitivityInput::readAttribute(element, "start"));
    variable.end = study::numberField(self, fileName, "end of " + variable.path,
                                      SensitivityInput::readAttribute(element, "end"));
    // Checked after points has been bounded, since the grid depends on that count.
    if (!study::finiteGrid(variable.start, variable.end, points))
      study::refuse(self, "invalid XML input file, values of " + variable.path + " not finite");
    // Order matters: setPoint assigns in list order, so for a path listed twice the later entry's
    // value stands.
    controlled.push_back(std::move(variable));
  }
}
