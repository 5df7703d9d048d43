#pragma once
// Exports written under temporary names in the directory they end up in and
// renamed to their own names only once complete: an export that fails leaves
// none of its files behind, and a file it would have replaced keeps its old
// content. A rename within one directory is atomic. An export never opens
// its target: what is there is only looked at (replaceableTarget), and a
// target that may not be replaced is refused before anything is written.

#include <sstream>
#include <string>

#include "vurex/utility/OutputFile.h"

namespace Vurex::Utility {

// One file, its content gathered in `stream` and written under a temporary
// name at commit. Nothing is left behind unless commit succeeded.
class StagedFile {
 public:
  // `target` as replaceableTarget gives it.
  explicit StagedFile(std::string target);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  std::ostream& stream() { return out_; }
  // Writes the temporary file and renames it to the target; ErrorRunTime
  // "can not write to <target>: <reason>" when writing or renaming failed.
  void commit(const char* function);

 private:
  std::string target_;
  std::ostringstream out_;
};

// A set of files written into a temporary directory inside `directory`;
// commit moves each into `directory`, once every target there has been
// found replaceable. The temporary directory is removed with whatever it
// still holds.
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

// Writes `fileName` in full through a StagedFile, `write` filling its
// stream; refuses a target that may not be replaced (replaceableTarget).
// ErrorRunTime when the file cannot be written.
template <class Write>
void writeStaged(const char* function, const std::string& fileName, Write&& write) {
  StagedFile file(replaceableTarget(function, fileName).path);
  write(file.stream());
  file.commit(function);
}

} // namespace Vurex::Utility
