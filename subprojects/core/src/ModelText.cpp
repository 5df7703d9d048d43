// Text export of a model tree, for people to read.

#include "vurex/core/Model.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <ostream>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Each flag switches one group of attributes on, and the same flags go down to the children.
// Strings and string vectors share one flag. The blank line at the end closes the block of each
// model, nested ones too.
std::ostream& Model::print(std::ostream& out, bool strings, bool quantities, bool integers,
                           bool recursive) const {
  constexpr const char* self = "Model::print";
  withCallerTrail(self, [&] {
    out << "****** type = " << type() << " TAG = " << tag() << " << DESCRIPTION " << description()
        << std::endl;
    if (strings) {
      out << "*** Begin String attributes" << std::endl;
      for (const auto& [tag, item] : strings_) {
        out << tag << " = ";
        item->print(out) << ' ' << item->description() << std::endl;
      }
      out << "*** Begin StringVector attributes" << std::endl;
      for (const auto& [tag, item] : stringVectors_) {
        out << tag << " = [";
        // The separator follows the last element as well: two elements read "[a, b, ]", none "[]".
        for (const std::string& element : item->value())
          out << element << ", ";
        out << "] " << item->description() << std::endl;
      }
    }
    if (quantities) {
      out << "*** Begin Quantity attributes" << std::endl;
      for (const auto& [tag, item] : quantities_) {
        // The cast selects the output of the Value base rather than one for the quantity's own
        // type.
        out << tag << " = " << static_cast<const Value&>(*item) << ' ' << item->description()
            << std::endl;
      }
    }
    if (integers) {
      out << "*** Begin Integer  attributes" << std::endl;
      for (const auto& [tag, item] : integers_) {
        // The table may hold null entries; they are left out without a line.
        if (item == nullptr) continue;
        out << tag << " = " << item->value() << ' ' << item->description() << std::endl;
      }
    }
    if (recursive) {
      for (const auto& [tag, child] : children_) {
        out << "*** Begin " << tag << ' ' << child->description() << std::endl;
        // Runs between the Begin and End lines, so nested blocks stay bracketed by their tag. A
        // child must be a Model.
        my_cast<const Model*>(child.get(), self)
            ->print(out, strings, quantities, integers, recursive);
        out << "*** End " << tag << ' ' << child->description() << std::endl;
      }
    }
    out << std::endl;
  });
  return out;
}
