#pragma once
// The registered types of one family as its data file gives them
// (test/data/<family>-types.tsv beside the family's tests), in the order of
// the type listing: the expected side of the listing and registration tests.
// Header only.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace typetable {

struct ListedType {
  std::string name;
  std::string base; // empty for a type registered by itself
  std::string category;
  std::string icon;   // as the factory keeps it, without ".svg"
  double width = 0.0; // the icon's size, as drawn
  double height = 0.0;
  bool instantiable = false;
  std::string description;
  std::vector<std::pair<std::string, std::string>> presets; // (option, value) of an alias

  bool isAlias() const { return !base.empty(); }
};

namespace detail {

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

inline std::vector<std::pair<std::string, std::string>> presets(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> result;
  if (text.empty()) return result;
  for (const std::string& setting : split(text, ';')) {
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos) throw std::runtime_error("preset without '=': " + setting);
    result.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
  }
  return result;
}

} // namespace detail

// Raises std::runtime_error for a file that cannot be read or a row that
// has not the nine columns; lines starting with '#' are comments.
inline std::vector<ListedType> read(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<ListedType> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = detail::split(line, '\t');
    if (cells.size() != 9) throw std::runtime_error(file.string() + ": not nine columns: " + line);
    if (cells[6] != "true" && cells[6] != "false")
      throw std::runtime_error(file.string() + ": instantiable is neither true nor false: " + line);
    rows.push_back({.name = cells[0],
                    .base = cells[1],
                    .category = cells[2],
                    .icon = cells[3],
                    .width = std::stod(cells[4]),
                    .height = std::stod(cells[5]),
                    .instantiable = cells[6] == "true",
                    .description = cells[7],
                    .presets = detail::presets(cells[8])});
  }
  return rows;
}

} // namespace typetable
