/*
 * Keeps the named integer and string options that a node is created with, and reports reads of
 * them to the innermost live OptionReadRecorder. The getters and the has-queries go through
 * noteRead_, which leaves out names whose given value was replaced and adds the source name of a
 * passed option. Recorders form a stack through currentRecorder and outer_, so they must end in
 * the reverse order of their creation.
 */
#include "vurex/persistency/Defaults.h"

#include <ostream>

Defaults::Defaults(const std::string& tag, const std::string& description)
    : tag(tag), description(description) {}

Defaults& Defaults::setInteger(const std::string& name, int value) {
  si.emplace(name, value); // keeps a present value
  return *this;
}

Defaults& Defaults::setString(const std::string& name, const std::string& value) {
  ss.emplace(name, value); // keeps a present value
  return *this;
}

// A name counts as replaced only when a value was already there. With n given as 3,
// replaceInteger(n, 5) makes reads return 5 without noting n; with n absent, the 5 is stored and
// later reads of n are noted.
Defaults& Defaults::replaceInteger(const std::string& name, int value) {
  if (si.count(name) != 0) replaced_.insert(name);
  si[name] = value;
  return *this;
}

Defaults& Defaults::replaceString(const std::string& name, const std::string& value) {
  if (ss.count(name) != 0) replaced_.insert(name);
  ss[name] = value;
  return *this;
}

namespace {
// Constant-initialised: valid before any static initialiser runs.
OptionReadRecorder* currentRecorder = nullptr;
} // namespace

OptionReadRecorder::OptionReadRecorder() : outer_(currentRecorder) {
  currentRecorder = this;
}

OptionReadRecorder::~OptionReadRecorder() {
  currentRecorder = outer_;
}

void OptionReadRecorder::note(const std::string& name, const Defaults& record) {
  if (currentRecorder == nullptr) return;
  currentRecorder->names_.insert(name);
  // emplace keeps the value of the first read; a name without a value is still listed in names_.
  if (const auto integer = record.si.find(name); integer != record.si.end())
    currentRecorder->integers_.emplace(name, integer->second);
  if (const auto text = record.ss.find(name); text != record.ss.end())
    currentRecorder->strings_.emplace(name, text->second);
}

void OptionReadRecorder::noteCreated(const std::string& type) {
  if (currentRecorder != nullptr) currentRecorder->typesCreated_.push_back(type);
}

const int* OptionReadRecorder::integerRead(const std::string& name) const {
  const auto it = integers_.find(name);
  return it == integers_.end() ? nullptr : &it->second;
}

const std::string* OptionReadRecorder::stringRead(const std::string& name) const {
  const auto it = strings_.find(name);
  return it == strings_.end() ? nullptr : &it->second;
}

// An absent option gives -1, the same as a stored -1; hasInteger tells the two apart.
int Defaults::getInteger(const std::string& name) const {
  noteRead_(name);
  const auto it = si.find(name);
  return it == si.end() ? -1 : it->second;
}

const std::string& Defaults::getString(const std::string& name) const {
  noteRead_(name);
  static const std::string empty;
  const auto it = ss.find(name);
  return it == ss.end() ? empty : it->second;
}

bool Defaults::hasInteger(const std::string& name) const {
  noteRead_(name);
  return si.count(name) != 0;
}

bool Defaults::hasString(const std::string& name) const {
  noteRead_(name);
  return ss.count(name) != 0;
}

// The child also inherits passedFrom_ and replaced_; without them its reads would be noted under
// the wrong names.
Defaults Defaults::forChild(const std::string& childTag,
                            const std::string& childDescription) const {
  Defaults child(childTag, childDescription);
  child.si = si;
  child.ss = ss;
  child.passedFrom_ = passedFrom_;
  child.replaced_ = replaced_;
  return child;
}

Defaults& Defaults::passStringAs(const std::string& name, const std::string& as) {
  // Also when absent: a reader of `as` is the one that would take it.
  passedFrom_[as] = name;
  const auto given = ss.find(name);
  if (given == ss.end()) return *this;
  // The value that `as` had counts as replaced, so a read of `as` is then noted only under `name`.
  if (ss.count(as) != 0) replaced_.insert(as);
  ss[as] = given->second;
  return *this;
}

void Defaults::noteRead_(const std::string& name) const {
  if (replaced_.count(name) == 0) OptionReadRecorder::note(name, *this);
  const auto passed = passedFrom_.find(name);
  if (passed != passedFrom_.end()) OptionReadRecorder::note(passed->second, *this);
}

std::ostream& operator<<(std::ostream& out, const Defaults& defaults) {
  out << "[ si [";
  for (const auto& [name, value] : defaults.si) {
    out << "[ " << name << ", " << value << "] ";
  }
  out << "] ss [";
  for (const auto& [name, value] : defaults.ss) {
    out << "[ " << name << ", " << value << "] ";
  }
  return out << "]]";
}
