#pragma once
// Vurex::User::Case: the model tree of one stored object, restored from the
// store for the duration of one command, and the operations on it:
// calculate and store the results, check, and export as spreadsheet content,
// text or XML pages.
//
// Every operation catches whatever is thrown inside it, prints the message on
// standard error and returns a status instead: 0 on success, -81 when the
// case holds no model (restoring failed; the failure was reported then), -84
// when an operation failed.

#include <memory>
#include <string>

#include "vurex/user/Handle.h"

class Model;

namespace Vurex::User {

class Case {
 public:
  // Restores the tree of a valid handle; on failure the case holds no model.
  // A handle of a part of a case (not its own parent) is refused with a
  // message naming the case, one of an id without a row with "no case with
  // id <id>"; the case then holds no model.
  explicit Case(const Handle& handle);
  ~Case();
  Case(const Case&) = delete;
  Case& operator=(const Case&) = delete;

  // The "calculatetest" and "calculatecheck" variants of calculateSync.
  int setTest();
  int setCheck();

  // Calculates, reports the number of errors and warnings and writes the
  // results back to the store; then the test and check variants.
  int calculateSync();
  // Prints the model, then calculates it once more with the verbosity raised
  // by 10; stores nothing.
  int check();

  // --- exports --------------------------------------------------------------
  // OpenDocument spreadsheet content of the streams and phases.
  int exportOds(const std::string& fileName);
  // Text dump of every string, quantity and integer item, recursively.
  int exportTxt(const std::string& fileName);
  // One XML page per object into `directory`, plus its table of contents
  // "toc.xml". An empty directory name is refused (-84).
  int exportXml(const std::string& directory);

  // The id the case was restored from.
  int id() const { return id_; }

  // The restored tree, or null. The study operations change its values in
  // place, as calculateSync does.
  Model* model() { return model_.get(); }
  const Model* model() const { return model_.get(); }

 private:
  int id_;
  std::unique_ptr<Model> model_;
  bool test_ = false;
  bool check_ = false;
};

} // namespace Vurex::User
