#include "vurex/utility/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "vurex/utility/Error.h"

namespace Vurex::Utility {

namespace {

[[noreturn]] void refuse(const char* function, const std::string& fileName,
                         const std::string& reason) {
  throw ErrorRunTime(function, ("can not write to " + fileName + ": " + reason).c_str());
}

// Why the file that `status` describes may not be written; empty when it may.
// A regular file whose mode lets nobody write it is read-only for everyone,
// a user whose privileges would let an open pass included.
std::string refusalOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "not a regular file (a directory)";
  if (S_ISFIFO(status.st_mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "not a regular file (a device)";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
  return {};
}

// What is at `fileName`, a symbolic link followed; false when nothing is.
// A link that names nothing is refused: writing through it would create a
// file wherever the link points.
bool statusOf(const char* function, const std::string& fileName, struct stat& status) {
  if (::stat(fileName.c_str(), &status) == 0) return true;
  const int cause = errno;
  struct stat link {};
  if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    refuse(function, fileName, "a symbolic link that names nothing");
  if (cause == ENOENT) return false;
  refuse(function, fileName, std::strerror(cause));
}

// An existing file is refused unless it is a regular file this user may write.
void checkExisting(const char* function, const std::string& fileName, const struct stat& status) {
  const std::string refusal = refusalOf(status);
  if (!refusal.empty()) refuse(function, fileName, refusal);
  if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0)
    refuse(function, fileName, std::strerror(errno));
}

} // namespace

OutputFile::OutputFile(const char* function, std::string fileName, Mode mode, std::string shownAs)
    : function_(function), fileName_(std::move(fileName)),
      shownAs_(shownAs.empty() ? fileName_ : std::move(shownAs)) {
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (mode == Mode::createNew) {
    flags |= O_EXCL | O_NOFOLLOW;
  } else {
    struct stat status {};
    if (statusOf(function_, fileName_, status)) checkExisting(function_, fileName_, status);
  }
  // Non-blocking: should a FIFO appear since the look, opening it fails at
  // once rather than waiting for a reader; no truncation before the checks
  // of what was opened.
  descriptor_ = ::open(fileName_.c_str(), flags, 0666);
  if (descriptor_ < 0) fail(std::strerror(errno));
  struct stat opened {};
  if (::fstat(descriptor_, &opened) != 0) fail(std::strerror(errno));
  const std::string refusal = refusalOf(opened);
  if (!refusal.empty()) fail(refusal);
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void OutputFile::fail(const std::string& reason) const {
  refuse(function_, shownAs_, reason);
}

void OutputFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(written));
    written_ += written;
  }
}

void OutputFile::finish() {
  if (::ftruncate(descriptor_, static_cast<off_t>(written_)) != 0) fail(std::strerror(errno));
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  if (result != 0) fail(std::strerror(errno));
}

ReplacedFile replaceableTarget(const char* function, const std::string& fileName) {
  struct stat status {};
  if (!statusOf(function, fileName, status)) return {fileName, false};
  checkExisting(function, fileName, status);
  // A rename onto a symbolic link would replace the link, not the file it
  // names: the file it names is the one replaced.
  struct stat link {};
  std::string path = fileName;
  if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* resolved = ::realpath(fileName.c_str(), nullptr);
    if (resolved == nullptr) refuse(function, fileName, std::strerror(errno));
    path = resolved;
    std::free(resolved);
  }
  return {path, true};
}

void rewriteFile(const char* function, const std::string& fileName, std::string_view text) {
  OutputFile file(function, fileName, OutputFile::Mode::rewrite);
  file.write(text);
  file.finish();
}

bool rewriteSideFile(const char* function, const std::string& fileName, std::string_view text) {
  try {
    rewriteFile(function, fileName, text);
    return true;
  } catch (const ErrorRunTime& error) {
    std::cerr << function << ": " << error.cause() << std::endl;
    return false;
  }
}

} // namespace Vurex::Utility
