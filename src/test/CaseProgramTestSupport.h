#pragma once
// What the end-to-end tests of the kernel's cases share: the exit status of
// a refused command, the fixture that runs the program's test build in a
// scratch directory (that build carries the leak suppressions of the store's
// drivers for the sanitizer builds and registers the same catalogue), and
// readers of the text dump.

#include "vurex/test/EndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace caseprogram {

constexpr int runTimeError = 163; // -93 as a parent process sees it

class CaseProgramTest : public testing::Test {
 public:
  endToEnd::Result kernel(const std::vector<std::string>& arguments) {
    return endToEnd::run(RIVELT_TEST_PROGRAM, arguments, directory());
  }
  // The same, with its wall time in seconds.
  endToEnd::Result timed(const std::vector<std::string>& arguments, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    endToEnd::Result r = kernel(arguments);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
  }

  const std::filesystem::path& directory() const { return scratch_.path(); }

 private:
  endToEnd::ScratchDirectory scratch_;
};

// The first line of `text` that starts with `start` ("" when none).
inline std::string lineStarting(const std::string& text, const std::string& start) {
  for (const std::string& line : endToEnd::lines(text))
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

// The number after "<tag> = " on the first line that starts so (-1 when
// none).
inline double numberOf(const std::string& dump, const std::string& tag) {
  const std::string line = lineStarting(dump, tag + " = ");
  if (line.empty()) return -1.0;
  return std::stod(line.substr(tag.size() + 3));
}

} // namespace caseprogram
