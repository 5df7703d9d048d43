#pragma once
// The input of a sensitivity study and its reader for "SensitivityInput.xml".
//
//   <sensitivity>
//     <name>study</name>                      optional
//     <type>...</type> <id>7</id>             required; id >= 0
//     <order>boustrophedon</order>            "boustrophedon", "quasi-spiral",
//                                             anything else: lexicographic
//     <timeout>60</timeout>
//     <startinground>0</startinground>        first round to perform
//     <controlled>
//       <variable start="1e5" end="2e5" points="3" unit="Pa" label="P">stream.P</variable>
//     </controlled>
//     <monitored>
//       <variable unit="K" label="T">stream.T</variable>
//     </monitored>
//   </sensitivity>
//
// A single-value element is the first element of that name anywhere inside
// "sensitivity"; its value is the first word of its text (the reader splits
// text at white space, so a path or a name holds no blank). Numbers are read
// by their leading part ("5 apples" is 5), independently of the process
// locale; a value that does not begin with a number ("abc", the empty text
// of a missing attribute) is refused, naming the file, the field and the
// text.

#include <optional>
#include <string>
#include <vector>

typedef struct _mxml_node_s mxml_node_t;

struct SensitivityInput {
  // The most grid values of one controlled variable, and the most points of
  // a homotopy run: each is a whole calculation of the case.
  static constexpr int maximumPoints = 999;

  // A monitored quantity, and the first part of a controlled one.
  struct Variable {
    std::string path;  // Object::Q path in the case
    std::string unit;  // unit of the values set and reported; empty: SI
    std::string label; // a caption
  };

  struct ControlledVariable : Variable {
    double start = 0.0; // in `unit`
    double end = 0.0;   // in `unit`
    int points = 0;     // number of grid values, 0 to 999

    // Grid value `index`: start + (end - start) / max(points - 1, 1) * index.
    double value(int index) const;
  };

  std::string name;
  std::string type;
  int id = -1;
  std::string order;
  double timeout = 0.0;
  int startinground = -1;
  std::vector<ControlledVariable> controlled;
  std::vector<Variable> monitored;

  // A type, an id and a starting round that are not negative, and at least
  // one controlled variable.
  bool isValid() const;

  // The text of the first element `name` inside `element`; when it is missing
  // or holds no text, "error retrieving <name>" (or "... <name> content") on
  // standard error and none.
  static std::optional<std::string> readText(mxml_node_t* element, const char* name);
  // An attribute of `element`; the empty text when it is missing.
  static std::string readAttribute(mxml_node_t* element, const char* name);
};

// Reads the file or raises ErrorRunTime naming
// "SensitivityInputXml::SensitivityInputXml" with what was wrong.
class SensitivityInputXml : public SensitivityInput {
 public:
  explicit SensitivityInputXml(const std::string& fileName);
};
