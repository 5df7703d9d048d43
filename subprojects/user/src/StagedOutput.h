#pragma once
// Exports written under temporary names in the directory they end up in and
// renamed to their own names only once complete: an export that fails leaves
// none of its files behind, and a file it would have replaced keeps its old
// content. A rename within one directory is atomic.

#include <filesystem>
#include <fstream>
#include <string>

namespace Vurex::User::detail {

// One file. The temporary file is removed unless commit succeeded.
class StagedFile {
 public:
  explicit StagedFile(std::string target);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  std::ostream& stream() { return out_; }
  // Closes the temporary file and renames it to the target; ErrorRunTime
  // "can not write to <target>" when writing or renaming failed.
  void commit(const char* function);

 private:
  std::string target_;
  std::string temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

// A set of files written into a temporary directory inside `directory`;
// commit moves each into `directory`. The temporary directory is removed
// with whatever it still holds.
class StagedDirectory {
 public:
  StagedDirectory(const char* function, const std::string& directory);
  ~StagedDirectory();
  StagedDirectory(const StagedDirectory&) = delete;
  StagedDirectory& operator=(const StagedDirectory&) = delete;

  // Where the files are written meanwhile.
  const std::string& path() const { return temporary_; }
  void commit(const char* function);

 private:
  std::string directory_;
  std::string temporary_;
};

} // namespace Vurex::User::detail
