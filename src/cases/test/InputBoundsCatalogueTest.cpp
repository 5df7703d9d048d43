// Every catalogue case, every input that a unit or the case bounds, at 0, a
// negative value, 1e30, NaN and an infinity: where `new` refuses the value
// (the bounds it asks), a stored case holding it calculates nothing and
// names the item in its unit's errors; nothing is thrown and no other
// number of the case turns NaN or infinite. `new` refuses exactly the
// values the calculation refuses, and NaN and the infinities for every
// number of the case, bounded or not, leaving the case as it was. Values
// the bounds take are not calculated here (a 1e30 K feed is the solver's
// and the models' affair).

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"
#include "QuantitySettings.h"

#include "vurex/core/VertexBase.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace inputboundscataloguetest {

namespace {

using casetest::CaseTest;
using casetest::newCase;
using Vurex::User::detail::applyQuantitySettings;

constexpr double probes[] = {0.0, -1.0, 1e30, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};

// An item a vertex bounds: the vertex, the item, its path from the vertex.
struct Bounded {
  VertexBase* vertex;
  Quantity* item;
  std::string path; // "<tag>" or "<part>.<tag>"
};

// The items of `object` (a vertex or one of its parts that is no vertex)
// that `vertex` refuses at some probe, then those of the parts.
void collectItems(VertexBase& vertex, Object& object, const std::string& prefix,
                  std::vector<Bounded>& found) {
  for (const auto& [tag, quantity] : object.quantities()) {
    for (const double probe : probes) {
      const std::string why = quantity->range() != Range::any
                                  ? InputBounds::refusal(*quantity, quantity->range(), probe)
                                  : vertex.inputBounds().refusal(*quantity, probe);
      if (why.empty()) continue;
      found.push_back({&vertex, quantity, prefix + tag});
      break;
    }
  }
  for (const auto& [tag, child] : object.children()) {
    auto* part = dynamic_cast<Object*>(child.get());
    if (part == nullptr || dynamic_cast<VertexBase*>(part) != nullptr) continue;
    collectItems(vertex, *part, prefix + part->tag() + ".", found);
  }
}

void collectVertices(Object& object, std::vector<Bounded>& found) {
  if (auto* vertex = dynamic_cast<VertexBase*>(&object)) collectItems(*vertex, object, "", found);
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get())) collectVertices(*part, found);
}

// The path of `object` within `root` as `new` reads it ("" for the root,
// "GM1.", "GM1.STAGE[0].").
std::string pathWithin(const Object& root, const Object& object) {
  std::string path;
  for (const Object* part = &object; part != nullptr && part != &root;) {
    path = part->tag() + "." + path;
    part = dynamic_cast<const Object*>(part->parent());
  }
  return path;
}

// Every quantity of the tree with its path from `root`.
void collectPaths(const Object& root, const Object& object,
                  std::vector<std::pair<std::string, const Quantity*>>& found) {
  const std::string at = pathWithin(root, object);
  for (const auto& [tag, quantity] : object.quantities())
    found.emplace_back(at + tag, quantity);
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectPaths(root, *part, found);
}

// What `new` says of `number` at `path`: empty when it takes it.
std::string settingRefusal(Model& made, const std::string& path, double number) {
  try {
    applyQuantitySettings(made, {{path, number}});
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// The first NaN or infinite number of the tree, the item `skip` excepted.
std::string nonFinite(const Object& object, const Vurex::Value* skip) {
  for (const auto& [tag, quantity] : object.quantities())
    if (quantity != skip && !std::isfinite(quantity->value())) return object.fullTag() + "." + tag;
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get())) {
      std::string found = nonFinite(*part, skip);
      if (!found.empty()) return found;
    }
  return "";
}

bool refused(const Bounded& b, double probe) {
  return b.item->range() != Range::any
             ? !InputBounds::refusal(*b.item, b.item->range(), probe).empty()
             : !b.vertex->inputBounds().refusal(*b.item, probe).empty();
}

TEST_F(CaseTest, EveryBoundedInputOfEveryCaseIsAnErrorOfItsUnitAtCalculate) {
  int rows = 0;
  for (const casecatalogue::Entry& entry : casecatalogue::entries) {
    if (!entry.instantiable) continue;
    SCOPED_TRACE(entry.name);
    auto made = newCase(entry.name);
    std::vector<Bounded> bounded;
    collectVertices(*made, bounded);
    ASSERT_FALSE(bounded.empty());
    for (const Bounded& b : bounded) {
      const double kept = b.item->value();
      for (const double probe : probes) {
        if (!refused(b, probe)) continue;
        SCOPED_TRACE(b.vertex->fullTag() + " " + b.path + " = " + std::to_string(probe));
        ++rows;
        made->resetErrors();
        b.item->scalar() = probe;
        ASSERT_NO_THROW(made->calculate(0));
        const std::vector<std::string>& errors = b.vertex->errors();
        const std::string named = b.path + " = ";
        bool found = false;
        for (const std::string& error : errors)
          found = found || error.rfind(named, 0) == 0 || error.rfind(b.item->tag() + " = ", 0) == 0;
        EXPECT_TRUE(found) << (errors.empty() ? std::string("no error") : errors.front());
        EXPECT_EQ(nonFinite(*made, b.item), "");
        b.item->scalar() = kept;
      }
    }
  }
  // Every case type has inputs to refuse.
  EXPECT_GT(rows, 100);
}

TEST_F(CaseTest, NewRefusesWhatTheCalculationRefusesAndEveryNumberThatIsNotFinite) {
  constexpr double notFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
  for (const casecatalogue::Entry& entry : casecatalogue::entries) {
    if (!entry.instantiable) continue;
    SCOPED_TRACE(entry.name);
    auto made = newCase(entry.name);
    // The bounded inputs: refused at new where the calculation refuses them.
    std::vector<Bounded> bounded;
    collectVertices(*made, bounded);
    for (const Bounded& b : bounded) {
      const std::string path = pathWithin(*made, *b.vertex) + b.path;
      const double kept = b.item->value();
      for (const double probe : probes) {
        SCOPED_TRACE(path + " = " + std::to_string(probe));
        const std::string why = settingRefusal(*made, path, probe);
        if (refused(b, probe)) {
          EXPECT_NE(why.find(path + " = "), std::string::npos) << why;
          EXPECT_EQ(b.item->value(), kept);
        } else if (!why.empty()) {
          // A number the case calculates is no input, in its range or not:
          // an output, or one its unit declares set by its calculation.
          EXPECT_NE(why.find(": not an input: the case calculates it"), std::string::npos) << why;
          EXPECT_TRUE((b.item->output() || b.item->calculated()) && !b.item->input()) << why;
          EXPECT_EQ(b.item->value(), kept);
        } else {
          b.item->scalar() = kept;
        }
      }
    }
    // Every number of the case, bounded or not, differences included.
    std::vector<std::pair<std::string, const Quantity*>> items;
    collectPaths(*made, *made, items);
    for (const auto& [path, item] : items) {
      const double kept = item->value();
      for (const double probe : notFinite) {
        const std::string why = settingRefusal(*made, path, probe);
        EXPECT_NE(why.find(path + " = "), std::string::npos) << path << " = " << probe << why;
        EXPECT_TRUE(item->value() == kept || (std::isnan(kept) && std::isnan(item->value())))
            << path;
      }
    }
  }
}

} // namespace
} // namespace inputboundscataloguetest
