#pragma once
// The input of a homotopy run and its reader for "Homotopy.xml".
//
//   <homotopy>
//     <type>...</type> <id>7</id>
//     <points>5</points>                      number of points, 0 or 2 to 999
//     <controlled>
//       <variable start="1e5" end="2e5">stream.P</variable>   values in SI
//     </controlled>
//   </homotopy>
//
// Single values and attributes are read as in SensitivityInput.h: a missing
// "start" or "end" is refused.

#include <string>
#include <vector>

struct HomotopyInput {
  struct Variable {
    std::string path;   // Object::Q path in the case
    double start = 0.0; // SI
    double end = 0.0;   // SI

    // The value at point p of n: start + (end - start) / (n - 1) * p. Raises
    // ErrorRunTime unless n >= 2 and 0 <= p < n.
    double value(int p, int n) const;
  };

  std::string type;
  int id = -1;
  int points = 10;
  std::vector<Variable> controlled;
};

// Reads the file. A file that cannot be opened or parsed, or that has no
// top-level "homotopy" or misses a required element, raises ErrorRunTime
// naming "HomotopyInputXml::HomotopyInputXml": a run on an input that was not
// read would store unchanged calculations as a success.
class HomotopyInputXml : public HomotopyInput {
 public:
  explicit HomotopyInputXml(const std::string& fileName);
};
