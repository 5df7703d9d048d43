#pragma once
// The snapshots a study keeps of its model's numbers, dropped however the
// study ends, and of its messages.
//
// A study takes a snapshot (push) before its first calculation, moves it
// along as it goes and drops all snapshots (clear) at its normal end with
// release(). When the study is left by an exception before that, the
// destructor drops them; a failure while doing so is swallowed, because the
// error in flight is the one to report.

#include "vurex/core/Model.h"

#include <string>
#include <vector>

namespace study {

class ModelSnapshot {
 public:
  explicit ModelSnapshot(Model& model) : model_(&model) { model.push(); }
  ~ModelSnapshot() {
    if (model_ == nullptr) return;
    try {
      model_->clear();
    } catch (...) {
      // the error in flight is the one to report
    }
  }
  ModelSnapshot(const ModelSnapshot&) = delete;
  ModelSnapshot& operator=(const ModelSnapshot&) = delete;

  // Drops all snapshots at the normal end of the study.
  void release() {
    model_->clear();
    model_ = nullptr;
  }

 private:
  Model* model_;
};

// The errors and warnings of every model of a tree, to be put back with the
// numbers of the same calculation.
class MessagesSnapshot {
 public:
  explicit MessagesSnapshot(Model& model) { take(model); }

  void restore() const {
    for (const Entry& entry : entries_)
      entry.model->restoreMessages(entry.errors, entry.warnings);
  }

 private:
  struct Entry {
    Model* model;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };

  void take(Model& model) {
    entries_.push_back({&model, model.errors(), model.warnings()});
    for (const auto& [tag, child] : model.children())
      take(*my_cast<Model*>(child.get(), "study::MessagesSnapshot"));
  }

  std::vector<Entry> entries_;
};

} // namespace study
