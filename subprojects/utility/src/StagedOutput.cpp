/*
 * Writes output under temporary names and renames it into place on commit, so that a failure while
 * writing leaves the old target as it was. StagedFile collects its text in memory and creates the
 * temporary file only in commit; StagedDirectory offers a temporary directory whose entries commit
 * moves into the destination. Whatever was not moved is removed by a destructor.
 */
#include "vurex/utility/StagedOutput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "vurex/utility/Error.h"

namespace fs = std::filesystem;

namespace Vurex::Utility {

namespace {

// The directory part of a file name, "." when it has none.
std::string directoryOf(const std::string& fileName) {
  // "out.txt" has an empty parent path and gives ".", while "a/out.txt" gives "a".
  const fs::path parent = fs::path(fileName).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A hidden temporary name next to `fileName`: ".<name>.<random>".
std::string temporaryName(const std::string& fileName) {
  // The temporary file shares the target's directory because a rename can not cross file systems.
  static std::mt19937_64 draw{std::random_device{}()};
  return (fs::path(directoryOf(fileName)) /
          ("." + fs::path(fileName).filename().string() + "." + std::to_string(draw())))
      .string();
}

// A file removed when it goes, unless kept.
class Temporary {
 public:
  explicit Temporary(std::string name) : name_(std::move(name)) {}
  ~Temporary() {
    if (!kept_) std::remove(name_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  bool kept_ = false;
};

[[noreturn]] void cannotRename(const char* function, const std::string& target,
                               const std::error_code& error) {
  throw ErrorRunTime(function, ("can not write to " + target + ": " + error.message()).c_str());
}

} // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {}

void StagedFile::commit(const char* function) {
  const std::string name = temporaryName(target_);
  // Fails when the temporary name is already taken. Passing target_ as the shown name makes errors
  // name the user's file.
  OutputFile file(function, name, OutputFile::Mode::createNew, target_);
  // Declared only after the file was created, so a failed creation never removes a file that
  // belongs to someone else.
  Temporary temporary(name);
  file.write(out_.view());
  file.finish();
  // The target may have changed since it was looked at.
  replaceableTarget(function, target_);
  std::error_code error;
  fs::rename(name, target_, error);
  if (error) cannotRename(function, target_, error);
  // The name no longer exists after the rename, so the destructor has nothing left to remove.
  temporary.keep();
}

StagedDirectory::StagedDirectory(const char* function, const std::string& directory)
    : directory_(directory) {
  std::string pattern = (fs::path(directory) / ".export.XXXXXX").string();
  // mkdtemp writes the chosen name over the six X characters, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    throw ErrorRunTime(function, ("can not write to " + directory).c_str());
  temporary_ = name.data();
}

StagedDirectory::~StagedDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
}

void StagedDirectory::commit(const char* function) {
  // Every target is checked before the first rename, so a refused one stops the commit while all
  // the old files are still in place.
  std::vector<std::pair<fs::path, std::string>> moves;
  for (const fs::directory_entry& entry : fs::directory_iterator(temporary_))
    moves.emplace_back(
        entry.path(),
        replaceableTarget(function, (fs::path(directory_) / entry.path().filename()).string())
            .path);
  for (const auto& [from, target] : moves) {
    std::error_code error;
    fs::rename(from, target, error);
    if (error) cannotRename(function, target, error);
  }
}

} // namespace Vurex::Utility
