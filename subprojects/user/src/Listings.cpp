#include "vurex/user/Listings.h"

#include <iostream>
#include <streambuf>

#include "CaseBuild.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/user/KernelInfo.h"
#include "vurex/utility/Error.h"

namespace Vurex::User {

namespace {

// Standard output swallowed while it lives: the trace lines of the cases
// built for the listing must not mix with the listing.
class QuietStandardOutput {
 public:
  QuietStandardOutput() : state_(std::cout.rdstate()), kept_(std::cout.rdbuf(&discard_)) {}
  ~QuietStandardOutput() {
    std::cout.rdbuf(kept_);
    std::cout.clear(state_);
  }
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

 private:
  struct Discard : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  };
  Discard discard_;
  std::ios_base::iostate state_;
  std::streambuf* kept_;
};

// A type that "new" creates lists the options that a new case of it reads
// (which include those of its parts), with the values the case takes; the
// other types, and one whose case cannot be built from its defaults (which
// "new" refuses whatever the options), list their registered options.
TypeDescriptor listed(const TypeDescriptor& descriptor) {
  if (!descriptor.instantiable) return descriptor;
  const QuietStandardOutput quiet;
  try {
    return detail::makeCase(descriptor.name, Defaults("", "")).options;
  } catch (const Error&) {
    return descriptor;
  }
}

} // namespace

std::string types(int& status) {
  std::string text = "{\"types\":[";
  bool first = true;
  for (const TypeDescriptor& descriptor : NodeFactory::typeDescriptors()) {
    if (!first) text += ',';
    first = false;
    text += listed(descriptor).toJson();
  }
  text += "]}";
  status = 0;
  return text;
}

std::string enumerators(int& status) {
  std::string text = "{\"enumerators\":[";
  if (const KernelInfo* info = KernelInfo::instance()) {
    bool first = true;
    for (const Vurex::Core::Enumerator& enumerator : info->enumerators()) {
      if (!first) text += ',';
      first = false;
      text += enumerator.toJson();
    }
  }
  text += "]}";
  status = 0;
  return text;
}

} // namespace Vurex::User
