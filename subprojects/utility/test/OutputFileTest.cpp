#include "vurex/utility/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "vurex/utility/Error.h"
#include "vurex/utility/StagedOutput.h"

namespace output_file_test {

namespace fs = std::filesystem;

// A fresh directory of its own that every user may write into, removed with
// what it holds.
class Scratch {
 public:
  Scratch() : path_(fs::temp_directory_path() / ("output-file-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::permissions(path_, fs::perms::all);
  }
  ~Scratch() { fs::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Everything in the directory, hidden temporaries included.
  int entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path_))
      ++count;
    return count;
  }

 private:
  fs::path path_;
};

std::string contentOf(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeText(const std::string& fileName, const std::string& text) {
  std::ofstream(fileName, std::ios::binary) << text;
}

// The message of the error `action` raises; empty when it raises none.
std::string refusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.message();
  }
  return {};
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
    if (row.before) writeText(file, *row.before);
    Vurex::Utility::rewriteFile("test", file, row.text);
    EXPECT_EQ(contentOf(file), row.text);
  }
}

// What a test puts at the target's name: the target's file name and what
// must still be there afterwards when the write is refused.
struct Target {
  const char* name;
  std::function<void(const Scratch&, const std::string&)> make;
  const char* refusal; // the reason in the message; null: written
};

const std::string old = "old content\n";

std::vector<Target> targets() {
  return {
      {"nothing", [](const Scratch&, const std::string&) {}, nullptr},
      {"a regular file", [](const Scratch&, const std::string& at) { writeText(at, old); },
       nullptr},
      {"a FIFO",
       [](const Scratch&, const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
       "not a regular file (a FIFO)"},
      {"a directory", [](const Scratch&, const std::string& at) { fs::create_directory(at); },
       "not a regular file (a directory)"},
      {"a read-only file",
       [](const Scratch&, const std::string& at) {
         writeText(at, old);
         fs::permissions(at,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "the file is read-only"},
      {"a link to a regular file",
       [](const Scratch& scratch, const std::string& at) {
         writeText(scratch.file("named"), old);
         fs::create_symlink(scratch.file("named"), at);
       },
       nullptr},
      {"a link to a FIFO",
       [](const Scratch& scratch, const std::string& at) {
         ASSERT_EQ(::mkfifo(scratch.file("named").c_str(), 0666), 0);
         fs::create_symlink(scratch.file("named"), at);
       },
       "not a regular file (a FIFO)"},
      {"a link to a device",
       [](const Scratch&, const std::string& at) { fs::create_symlink("/dev/null", at); },
       "not a regular file (a device)"},
      {"a link to nothing",
       [](const Scratch& scratch, const std::string& at) {
         fs::create_symlink(scratch.file("named"), at);
       },
       "a symbolic link that names nothing"},
  };
}

// The two ways a file is written: in place and staged under a temporary
// name. Both refuse the same targets, without waiting on a FIFO and without
// touching what is there; both write through a link to the file it names,
// which keeps the link.
struct Writer {
  const char* name;
  std::function<void(const std::string&, const std::string&)> write;
};

const Writer writers[] = {
    {"in place", [](const std::string& file,
                    const std::string& text) { Vurex::Utility::rewriteFile("test", file, text); }},
    {"staged",
     [](const std::string& file, const std::string& text) {
       Vurex::Utility::writeStaged("test", file, [&](std::ostream& out) { out << text; });
     }},
};

TEST(OutputFile, EveryTargetMeetsTheSameOutcomeWhateverWritesIt) {
  for (const Writer& writer : writers) {
    for (const Target& target : targets()) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + target.name);
      Scratch scratch;
      const std::string file = scratch.file("out.txt");
      target.make(scratch, file);
      const fs::file_type before = fs::symlink_status(file).type();
      const int entries = scratch.entries();
      const std::string message = refusalOf([&] { writer.write(file, "new\n"); });
      EXPECT_EQ(fs::symlink_status(file).type(),
                before == fs::file_type::not_found ? fs::file_type::regular : before);
      if (target.refusal == nullptr) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(contentOf(file), "new\n");
        EXPECT_EQ(scratch.entries(), std::max(entries, 1));
      } else {
        EXPECT_NE(message.find("can not write to " + file + ": " + target.refusal),
                  std::string::npos)
            << message;
        EXPECT_EQ(scratch.entries(), entries) << "a temporary file left behind";
        if (fs::is_regular_file(file)) {
          EXPECT_EQ(contentOf(file), old);
        }
      }
    }
  }
}

// Run as an ordinary user, whose open of a file it may not write fails where
// the superuser's would pass: a file of another user is left as it is,
// though the directory would let a rename replace it.
TEST(OutputFile, AnOrdinaryUserDoesNotReplaceAFileItMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to drop the superuser's privileges";
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    Scratch scratch;
    const std::string file = scratch.file("theirs.txt");
    writeText(file, old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t nobody = 65534;
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
      const std::string message = refusalOf([&] { writer.write(file, "new\n"); });
      ::_exit(message.find("can not write to " + file + ": Permission denied") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refused with the reason";
    EXPECT_EQ(contentOf(file), old);
    EXPECT_EQ(scratch.entries(), 1);
  }
}

TEST(OutputFile, AMissingDirectoryIsNamedInTheRefusal) {
  Scratch scratch;
  const std::string file = scratch.file("no/such/directory.svg");
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    EXPECT_NE(refusalOf([&] { writer.write(file, "<svg/>\n"); }).find("can not write to " + file),
              std::string::npos);
  }
}

} // namespace output_file_test
