#pragma once
// The credits of the libraries that make up the kernel and the start banner
// that prints them.
//
// Every library (the framework, the membrane model library, the kernel
// proper) registers one entry: its name with version and build stamp, one
// line of rights text and an order. The framework initialisation prints the
// entries once, sorted by order, framed with asterisks:
//
//    * ************** VUREX 1.1.271 [Fri Oct 13 19:24:57 2023 +0200] ************** (79 columns)
//    * <rights line>
//    ...
//    * ****************************************************************************
//    * <notice line>
//    * ****************************************************************************
//   (empty line)
//
// The list is process-wide. It is created by the reference-counted
// `initialize`, which the framework runs from a static initialiser (through a
// `Guard`), or by the first `add`, so entries can be added from static
// initialisers whatever the link order.

#include <cstdint>
#include <string>
#include <string_view>

// The framework's version text; it names the framework's credits entry and
// is written into every XML page and table of contents.
inline constexpr const char* VUREX_VERSION = "VUREX 1.1.271 [Fri Oct 13 19:24:57 2023 +0200]";

class LibraryRegistry {
 public:
  struct Entry {
    std::string name;   // library name, version and build stamp
    std::string text;   // one line of rights text
    std::int32_t order; // place in the banner, smaller first
  };

  // --- lifetime (reference-counted) -----------------------------------------
  // The first call sets globalVerbosity to 2, creates the empty list and adds
  // the framework's entry (VUREX_VERSION, order 0); every call counts.
  static void initialize();
  // The call that brings the count back to 0 destroys the list.
  static void finalize();

  // --- use ------------------------------------------------------------------
  // Appends an entry holding copies of both texts; duplicates are allowed.
  // Creates the list when no initialisation has run yet.
  static void add(std::string_view name, std::string_view text, int order);
  // Sorts the list by ascending order (equal orders keep their registration
  // order) and prints the banner on standard output with printf.
  static void printBanner();

  struct Guard {
    Guard() { initialize(); }
    ~Guard() { finalize(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };
};
