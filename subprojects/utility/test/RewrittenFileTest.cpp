/*
 * Runs rewriteFile on real files in a scratch directory that both tests create for themselves. One
 * test puts a file into a known state, rewrites it and reads the bytes back. The other expects
 * false for a FIFO, a directory and a path below a missing directory, and checks that the FIFO and
 * the directory are still what they were.
 */
#include "vurex/utility/RewrittenFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace rewritten_file_test {

namespace fs = std::filesystem;

// A fresh directory of its own, removed with what it holds.
class Scratch {
 public:
  // The process id keeps parallel runs apart, and remove_all clears what an earlier process with
  // the same id may have left. Two Scratch objects alive in one process would share this path, so
  // a test holds one at a time.
  Scratch() : path_(fs::temp_directory_path() / ("rewritten-file-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string contentOf(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

struct ContentRow {
  const char* name;
  std::optional<std::string> before; // none: no file there
  std::string text;
};

TEST(RewriteFile, LeavesExactlyTheNewContent) {
  const ContentRow rows[] = {
      {"missing file created", std::nullopt, "<svg/>\n"},
      {"longer old content cut", std::string(5000, 'x'), "<svg/>\n"},
      {"shorter old content replaced", "ab", "<svg width=\"100\"/>\n"},
      {"same content", "<svg/>\n", "<svg/>\n"},
      {"empty text empties the file", "old", ""},
  };
  Scratch scratch;
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = scratch.file("picture.svg");
    fs::remove(file);
    // The temporary stream closes at the end of this statement, so the old content is written out
    // before rewriteFile opens the file.
    if (row.before) std::ofstream(file, std::ios::binary) << *row.before;
    EXPECT_TRUE(Vurex::Utility::rewriteFile(file, row.text));
    EXPECT_EQ(contentOf(file), row.text);
  }
}

TEST(RewriteFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  Scratch scratch;
  const std::string fifo = scratch.file("fifo.svg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = scratch.file("directory.svg");
  fs::create_directory(directory);
  // A FIFO without a reader would block an ordinary open for ever.
  EXPECT_FALSE(Vurex::Utility::rewriteFile(fifo, "<svg/>\n"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(Vurex::Utility::rewriteFile(directory, "<svg/>\n"));
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_FALSE(Vurex::Utility::rewriteFile(scratch.file("no/such/directory.svg"), "<svg/>\n"));
}

} // namespace rewritten_file_test
