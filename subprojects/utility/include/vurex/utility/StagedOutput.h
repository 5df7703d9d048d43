#pragma once
// Exports written under temporary names in the directory they end up in and
// renamed to their own names only once complete: an export that fails leaves
// none of its files behind, and a file it would have replaced keeps its old
// content. A rename within one directory is atomic. An export never opens
// its target: what is there is only looked at (writeStaged).

#include <filesystem>
#include <fstream>
#include <string>

namespace Vurex::Utility {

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

// Whether a file is at `fileName` already. Anything there but a regular file
// (a FIFO, whose opening would wait for a reader, a device, a directory)
// raises ErrorRunTime "can not write to <fileName>: not a regular file" and is
// left as it is.
bool regularTargetExists(const char* function, const std::string& fileName);

// Writes `fileName` in full through a StagedFile, `write` filling its
// stream; refuses a target that is no regular file (regularTargetExists).
// ErrorRunTime when the file cannot be written.
template <class Write>
void writeStaged(const char* function, const std::string& fileName, Write&& write) {
  regularTargetExists(function, fileName);
  StagedFile file(fileName);
  write(file.stream());
  file.commit(function);
}

} // namespace Vurex::Utility
