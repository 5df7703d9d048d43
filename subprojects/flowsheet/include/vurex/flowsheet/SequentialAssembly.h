#pragma once
// SequentialAssembly: the tear-stream machinery of a flowsheet. It keeps one
// CutPair per torn stream, keyed by the tag of the stream that enters the
// cut and iterated in ascending tag order.

#include <list>
#include <map>
#include <memory>
#include <string>

#include "vurex/flowsheet/CutPair.h"
#include "vurex/utility/Diagnostic.h"

class Assignment;

class SequentialAssembly : public virtual Diagnostic {
 public:
  // A position in the list of assignments, read and advanced by the calls
  // that build and refresh them.
  using AssignmentPosition = std::list<std::unique_ptr<Assignment>>::iterator;

  SequentialAssembly();
  ~SequentialAssembly() override;
  SequentialAssembly(const SequentialAssembly&) = delete;
  SequentialAssembly& operator=(const SequentialAssembly&) = delete;

  // Stores the cut record (out, in) under `tag`, replacing one stored there.
  void addCutPair(const std::string& tag, Stream* out, Stream* in);
  // Drops the record under `tag`; an unknown tag changes nothing.
  void removeCutPair(const std::string& tag);
  const std::map<std::string, std::unique_ptr<CutPair>>& cuts() const { return cuts_; }

 protected:
  std::map<std::string, std::unique_ptr<CutPair>> cuts_;
};
