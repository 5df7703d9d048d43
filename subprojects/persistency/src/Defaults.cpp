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

void OptionReadRecorder::note(const std::string& name) {
  if (currentRecorder != nullptr) currentRecorder->names_.insert(name);
}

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
  const auto given = ss.find(name);
  if (given == ss.end()) return *this;
  if (ss.count(as) != 0) replaced_.insert(as);
  ss[as] = given->second;
  passedFrom_[as] = name;
  return *this;
}

void Defaults::noteRead_(const std::string& name) const {
  if (replaced_.count(name) == 0) OptionReadRecorder::note(name);
  const auto passed = passedFrom_.find(name);
  if (passed != passedFrom_.end()) OptionReadRecorder::note(passed->second);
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
