/*
 * Keeps a process-wide list of entries, each with a name, a text and an order, and prints it as a
 * banner on standard output. initialize and finalize count references: the first initialize adds
 * the framework's own entry, and the finalize that brings the count back to zero frees the list.
 * The list is created on demand, so add also works before initialize.
 */
#include "vurex/utility/LibraryRegistry.h"

#include "vurex/utility/Diagnostic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The framework's own rights line and the banner's closing notice.
constexpr const char* frameworkRights =
    "Modelling framework of this process-simulation kernel. All rights reserved.";
constexpr const char* bannerNotice =
    "This kernel comes without warranty of any kind, to the extent permitted by law.";

// Constant-initialised, so both are valid before any static initialiser runs.
int references = 0;
std::vector<LibraryRegistry::Entry>* entries = nullptr;

std::vector<LibraryRegistry::Entry>& list() {
  if (entries == nullptr) entries = new std::vector<LibraryRegistry::Entry>();
  return *entries;
}

void printFrame() {
  std::printf(" * %s\n", std::string(76, '*').c_str());
}

} // namespace

void LibraryRegistry::initialize() {
  if (references++ == 0) {
    globalVerbosity = 2;
    list();
    add(VUREX_VERSION, frameworkRights, 0);
  }
}

void LibraryRegistry::finalize() {
  // A surplus call leaves the count at zero instead of making it negative.
  if (references > 0 && --references == 0) {
    delete entries;
    // Without the reset, list() would hand out the deleted vector after a later initialize.
    entries = nullptr;
  }
}

void LibraryRegistry::add(std::string_view name, std::string_view text, int order) {
  list().push_back(Entry{std::string(name), std::string(text), order});
}

void LibraryRegistry::printBanner() {
  std::vector<Entry>& sorted = list();
  // Sorts the shared list itself; entries of equal order stay in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (const Entry& entry : sorted) {
    // Centred in 76 columns; an odd remainder puts the extra asterisk right.
    const double w = (72.0 - static_cast<double>(entry.name.size())) / 2.0;
    // A name of 11 characters gives w = 30.5, hence 31 asterisks left and 32 right, 76 columns
    // with the two spaces. A name too long for the frame gets none.
    const int left = std::max(0, static_cast<int>(std::floor(w)) + 1);
    const int right = std::max(0, static_cast<int>(std::ceil(w)) + 1);
    std::printf(" * %s %s %s\n", std::string(static_cast<std::size_t>(left), '*').c_str(),
                entry.name.c_str(), std::string(static_cast<std::size_t>(right), '*').c_str());
    std::printf(" * %s\n", entry.text.c_str());
  }
  printFrame();
  std::printf(" * %s\n", bannerNotice);
  printFrame();
  std::printf("\n");
}
