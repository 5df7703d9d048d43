#pragma once
// KernelInfo: the record that describes the kernel program built on the
// framework: name, one-line description, rights notice, version, the version
// of the user interface, the type that "new" creates when none is given, the
// kernel's UUID, its languages and the enumerators of its string options.
//
// The kernel builds exactly one record as a static object before the program
// entry runs; its constructor enters the kernel's credits entry (order 20) so
// that the start banner shows it, and makes the record the one that
// `KernelInfo::instance` returns for the rest of the process. The kernel's
// start-up then appends its languages and enumerators; nothing else changes.

#include <string>
#include <vector>

#include "vurex/core/Enumerator.h"

class KernelInfo {
 public:
  // --- construction ---------------------------------------------------------
  // apiVersion_ is always "0.1"; both lists start empty.
  KernelInfo(std::string name, std::string description, std::string license, std::string version,
             std::string defaultType, std::string uuid);
  ~KernelInfo();
  KernelInfo(const KernelInfo&) = delete;
  KernelInfo& operator=(const KernelInfo&) = delete;

  // The record of this process; null while none is built.
  static const KernelInfo* instance();

  // --- filled by the kernel's start-up --------------------------------------
  void addLanguage(const std::string& code);
  // Keeps a copy of the enumerator's name, description and options.
  void addEnumerator(const Vurex::Utility::EnumeratorInterface& enumerator);

  // --- fields ---------------------------------------------------------------
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const std::string& license() const { return license_; }
  const std::string& version() const { return version_; }
  const std::string& apiVersion() const { return apiVersion_; }
  const std::string& defaultType() const { return defaultType_; }
  const std::string& uuid() const { return uuid_; }
  const std::vector<std::string>& languages() const { return languages_; }
  const std::vector<Vurex::Core::Enumerator>& enumerators() const { return enumerators_; }

 private:
  std::string name_;
  std::string description_;
  std::string license_;
  std::string version_;
  std::string apiVersion_;
  std::string defaultType_;
  std::string uuid_;
  std::vector<std::string> languages_;
  std::vector<Vurex::Core::Enumerator> enumerators_;
};
