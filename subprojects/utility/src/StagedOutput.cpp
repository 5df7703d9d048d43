#include "vurex/utility/StagedOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "vurex/utility/Error.h"

namespace fs = std::filesystem;

namespace Vurex::Utility {

namespace {

[[noreturn]] void cannotWrite(const char* function, const std::string& name) {
  throw ErrorRunTime(function, ("can not write to " + name).c_str());
}

// The directory part of a file name, "." when it has none.
std::string directoryOf(const std::string& fileName) {
  const fs::path parent = fs::path(fileName).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A hidden temporary name next to `fileName`: ".<name>.XXXXXX".
std::string temporaryPattern(const std::string& fileName) {
  const fs::path path(fileName);
  return (fs::path(directoryOf(fileName)) / ("." + path.filename().string() + ".XXXXXX")).string();
}

// mkstemp gives the owner alone access; the finished file gets the usual
// permissions of a new file.
void givePermissionsOfANewFile(int descriptor) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, static_cast<mode_t>(0666 & ~mask));
}

} // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
  std::string pattern = temporaryPattern(target_);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) return; // the stream stays closed: commit reports it
  givePermissionsOfANewFile(descriptor);
  ::close(descriptor);
  temporary_ = name.data();
  out_.open(temporary_, std::ios::out | std::ios::trunc);
}

StagedFile::~StagedFile() {
  if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void StagedFile::commit(const char* function) {
  if (!out_.is_open()) cannotWrite(function, target_);
  out_.close();
  if (out_.fail() || std::rename(temporary_.c_str(), target_.c_str()) != 0)
    cannotWrite(function, target_);
  committed_ = true;
}

StagedDirectory::StagedDirectory(const char* function, const std::string& directory)
    : directory_(directory) {
  std::string pattern = (fs::path(directory) / ".export.XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) cannotWrite(function, directory);
  temporary_ = name.data();
}

StagedDirectory::~StagedDirectory() {
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
}

void StagedDirectory::commit(const char* function) {
  for (const fs::directory_entry& entry : fs::directory_iterator(temporary_)) {
    const fs::path target = fs::path(directory_) / entry.path().filename();
    std::error_code error;
    fs::rename(entry.path(), target, error);
    if (error) cannotWrite(function, target.string());
  }
}

bool regularTargetExists(const char* function, const std::string& fileName) {
  std::error_code unknown;
  const fs::file_status target = fs::status(fileName, unknown);
  if (!fs::exists(target)) return false;
  if (!fs::is_regular_file(target))
    throw ErrorRunTime(function, ("can not write to " + fileName + ": not a regular file").c_str());
  return true;
}

} // namespace Vurex::Utility
