// The catalogue as the node factory holds it: every case type and alias in
// its order right after the membrane models, with its descriptor, its icon
// and icon size, and the advertised option value that the case's
// constructor applies when the option is not given.

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"

#include "vurex/persistency/NodeFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;

TEST_F(CaseTest, CatalogueEntriesFollowTheMembraneModelsInTheirOrder) {
  const std::vector<TypeDescriptor>& listed = NodeFactory::typeDescriptors();
  const auto last = std::find_if(listed.begin(), listed.end(), [](const TypeDescriptor& d) {
    return d.name == casecatalogue::lastMembraneModel;
  });
  ASSERT_NE(last, listed.end());
  const auto first = static_cast<std::size_t>(last - listed.begin()) + 1;
  ASSERT_EQ(first + casecatalogue::count, listed.size()) << "the catalogue closes the list";
  for (std::size_t k = 0; k < casecatalogue::count; ++k) {
    const casecatalogue::Entry& row = casecatalogue::entries[k];
    const TypeDescriptor& d = listed[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(d.name, row.name);
    EXPECT_EQ(d.description, row.description);
    EXPECT_EQ(d.category, "flowsheet");
    EXPECT_EQ(d.instantiable, row.instantiable);
    EXPECT_EQ(d.icon, row.icon);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
    const IconInfo& icon = NodeFactory::icon(row.name);
    EXPECT_EQ(icon.name, row.icon);
    EXPECT_EQ(icon.width, row.width);
    EXPECT_EQ(icon.height, row.height);
    ASSERT_EQ(d.stringOptions.size(), row.option.name != nullptr ? 1u : 0u);
    if (row.option.name == nullptr) continue;
    const StringOption& option = d.stringOptions[0];
    EXPECT_EQ(option.name, row.option.name);
    EXPECT_EQ(option.description, row.option.description);
    EXPECT_EQ(option.value, row.option.value);
    EXPECT_EQ(option.enumerator, row.option.enumerator);
  }
}

// The value the listing advertises is the one a case made without the
// option gets from its constructor.
TEST_F(CaseTest, AdvertisedOptionValueIsTheConstructorsDefault) {
  int withOption = 0;
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    if (row.option.name == nullptr) continue; // the aliases and the types without one
    SCOPED_TRACE(row.name);
    ++withOption;
    const std::unique_ptr<Node> made(
        NodeFactory::create(row.name, casetest::options(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(dynamic_cast<Object&>(*made).S(row.option.name), row.option.value);
  }
  EXPECT_EQ(withOption, 5);
}

} // namespace
