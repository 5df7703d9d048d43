#pragma once
// The one way the program opens a file it writes (pictures, graph files,
// exports, XML pages, study results). What is at the name is looked at
// before anything opens it, and the opening never waits: a FIFO, a device,
// a socket or a directory is refused and left as it is, and so is an
// existing file that may not be written (one whose mode lets nobody write
// it, or that this user may not write), so that a read-only file is never
// replaced. A symbolic link is followed: the file it names is written and
// the link stays; a link that names nothing is refused. Refusals and
// failures raise ErrorRunTime "can not write to <name>: <reason>".

#include <string>
#include <string_view>

namespace Vurex::Utility {

// An open file, written at its end and closed when it goes.
class OutputFile {
 public:
  enum class Mode {
    rewrite,  // an existing regular file (or a new one), not truncated on open
    createNew // a file that must not exist yet (a temporary name)
  };
  // Messages name the file `shownAs` (a temporary's target), else `fileName`.
  OutputFile(const char* function, std::string fileName, Mode mode, std::string shownAs = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text);
  // Cuts the file to what was written and closes it.
  void finish();

 private:
  [[noreturn]] void fail(const std::string& reason) const;

  const char* function_;
  std::string fileName_;
  std::string shownAs_;
  int descriptor_ = -1;
  long long written_ = 0;
};

// The file that a file renamed to `fileName` must replace: `fileName`
// itself, or the file its symbolic link names. Raises as OutputFile for a
// target that may not be replaced; `exists` tells whether one is there.
struct ReplacedFile {
  std::string path;
  bool exists = false;
};
ReplacedFile replaceableTarget(const char* function, const std::string& fileName);

// Makes `text` the whole content of `fileName`, in place: opened without
// truncation (created when missing), written, then cut to the new length.
// Truncating on open makes ext4 write the file out when it is closed (its
// guard for content replaced without a rename), which cost more than all
// the rest of writing a picture.
void rewriteFile(const char* function, const std::string& fileName, std::string_view text);

// rewriteFile for the files a calculation writes on the side (graph files,
// schedule charts): a failure is said on standard error and the
// calculation goes on. False when the file was not written.
bool rewriteSideFile(const char* function, const std::string& fileName, std::string_view text);

} // namespace Vurex::Utility
