#pragma once
// Small stand-in models for the tests of the model base and its printers:
// a model of any category and registered type name that carries whatever
// value items a test gives it, and helpers to grow a tree of them.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testmodels {

class TestModel : public Model {
 public:
  TestModel(const std::string& tag, const std::string& description, int id, Node* parent,
            int category, const std::string& type)
      : Model(Defaults(tag, description), id, nullptr, parent,
              parent == nullptr ? nullptr : parent->root()),
        category_(category) {
    typeName_ = type;
  }

  int category() const override { return category_; }
  void calculate(int) override { incrementCalculations(); }
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // Value items owned by the model (a deque keeps their addresses).
  Quantity& quantity(const std::string& tag, const std::string& description, double value,
                     std::string_view unit) {
    Quantity& q = ownedQuantities_.emplace_back(tag, description, value, unit, this);
    addQuantity(q);
    return q;
  }
  String& string(const std::string& tag, const std::string& description, const std::string& value) {
    String& s = ownedStrings_.emplace_back(tag, description, value, this);
    addString(s);
    return s;
  }
  StringVector& stringVector(const std::string& tag, const std::string& description,
                             std::vector<std::string> values) {
    StringVector& v = ownedStringVectors_.emplace_back(tag, description, 0, "", this);
    v.value() = std::move(values);
    addStringVector(v);
    return v;
  }
  Integer& integer(const std::string& tag, const std::string& description, int value) {
    Integer& i = ownedIntegers_.emplace_back(tag, description, value, this);
    addInteger(i);
    return i;
  }

 private:
  int category_;
  std::deque<Quantity> ownedQuantities_;
  std::deque<String> ownedStrings_;
  std::deque<StringVector> ownedStringVectors_;
  std::deque<Integer> ownedIntegers_;
};

inline std::unique_ptr<TestModel> makeRoot(const std::string& tag, int category = 4,
                                           const std::string& type = "FlowSheetTest",
                                           const std::string& description = "Root model") {
  return std::make_unique<TestModel>(tag, description, 0, nullptr, category, type);
}

// A new child model of `parent`, with the next id of the tree.
inline TestModel& addModel(Node& parent, const std::string& tag, int category,
                           const std::string& type, const std::string& description = "") {
  const int id = parent.newId();
  auto child = std::make_unique<TestModel>(tag, description, id, &parent, category, type);
  TestModel& result = *child;
  parent.addChild(std::move(child));
  return result;
}

// A child that is a plain node, not a model.
inline Node& addPlainNode(Node& parent, const std::string& tag) {
  const int id = parent.newId();
  auto child = std::make_unique<Node>(Defaults(tag, ""), id, nullptr, &parent, parent.root());
  Node& result = *child;
  parent.addChild(std::move(child));
  return result;
}

// A stream stand-in: type name starting with "Stream", category 2, P and T,
// and a total phase "Tphase" with two quantities.
inline TestModel& addStream(Node& parent, const std::string& tag,
                            const std::string& type = "StreamTest",
                            const std::string& description = "A stream") {
  TestModel& stream = addModel(parent, tag, 2, type, description);
  stream.quantity("P", "Pressure", 101325.0, "Pa");
  stream.quantity("T", "Temperature", 300.0, "K");
  TestModel& total = addModel(stream, "Tphase", 1, "PhaseTest", "Total phase");
  total.quantity("T", "Temperature", 300.0, "K");
  total.quantity("ndot", "Molar flow", 2.5, "kmol/s");
  return stream;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

inline bool hasXmllint() {
  return std::system("xmllint --version > /dev/null 2>&1") == 0;
}

// Runs xmllint with the given options on the file; true when it exits with 0.
// Its messages go to standard error, where a failing test shows them.
inline bool xmllint(const std::string& options, const std::filesystem::path& file) {
  const std::string command = "xmllint " + options + " '" + file.string() + "'";
  return std::system(command.c_str()) == 0;
}

// A fresh, empty directory under the system's temporary directory, removed
// again by the destructor.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() { std::filesystem::remove_all(path_); }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

} // namespace testmodels
