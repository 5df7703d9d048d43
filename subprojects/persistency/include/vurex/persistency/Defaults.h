#pragma once
// Defaults: the creation settings that a caller hands to a model constructor:
// tag, description, integer settings (si) and string settings (ss).
//
// setInteger / setString keep the first value stored under a name, so chained
// setters after forChild act as defaults that settings already present (from
// the user or an outer object) override. replaceInteger / replaceString always
// store.

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

class Defaults {
 public:
  Defaults() = default;
  Defaults(const std::string& tag, const std::string& description);

  // Store only when the name is absent; return *this so calls chain.
  Defaults& setInteger(const std::string& name, int value);
  Defaults& setString(const std::string& name, const std::string& value);
  // Store whether or not the name is present. A value replaced is no longer
  // the one given: reading the name from this record (or its children's)
  // does not count as reading the setting given.
  Defaults& replaceInteger(const std::string& name, int value);
  Defaults& replaceString(const std::string& name, const std::string& value);

  // -1 when absent.
  int getInteger(const std::string& name) const;
  // A process-wide empty text when absent.
  const std::string& getString(const std::string& name) const;
  bool hasInteger(const std::string& name) const;
  bool hasString(const std::string& name) const;

  // A record with the given tag and description and copies of all settings.
  Defaults forChild(const std::string& tag, const std::string& description) const;
  // The string setting `name`, where present, reaches the readers of this
  // record (and of its children's records) under the name `as`, replacing
  // what `as` held. Passing it on is not reading it: it counts as read once
  // a reader asks for `as`, whether given or not.
  Defaults& passStringAs(const std::string& name, const std::string& as);

  std::string tag;
  std::string description;
  std::map<std::string, int> si;         // integer settings
  std::map<std::string, std::string> ss; // string settings

 private:
  // Notes `name` as read, and the setting it was passed on from, if any.
  void noteRead_(const std::string& name) const;

  std::map<std::string, std::string> passedFrom_; // name read -> name given
  std::set<std::string> replaced_;                // names whose given value was replaced
};

// While one exists, the names of the settings looked up through any Defaults
// (getInteger, getString, hasInteger, hasString) are recorded, so that the
// creator of a case can tell a setting that no node of the case reads (a
// misspelt option) from one that some node took, with the first value a
// reader found, and the types the node factory created meanwhile, in order.
// Recorders nest: the innermost one records.
class OptionReadRecorder {
 public:
  OptionReadRecorder();
  ~OptionReadRecorder();
  OptionReadRecorder(const OptionReadRecorder&) = delete;
  OptionReadRecorder& operator=(const OptionReadRecorder&) = delete;

  bool wasRead(const std::string& name) const { return names_.count(name) != 0; }
  // The first integer or text that a reader of `name` found; null when none
  // found one (the readers then took their own defaults).
  const int* integerRead(const std::string& name) const;
  const std::string* stringRead(const std::string& name) const;
  const std::vector<std::string>& typesCreated() const { return typesCreated_; }

  static void noteCreated(const std::string& type);

 private:
  friend class Defaults;
  static void note(const std::string& name, const Defaults& record);

  std::set<std::string> names_;
  std::map<std::string, int> integers_;
  std::map<std::string, std::string> strings_;
  std::vector<std::string> typesCreated_;
  OptionReadRecorder* outer_;
};

// "[ si [[ a, 1] ] ss [[ b, x] ]]" for trace lines.
std::ostream& operator<<(std::ostream& out, const Defaults& defaults);
