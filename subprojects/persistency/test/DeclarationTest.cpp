/*
 * Checks that items declared as members register themselves with the object that contains them,
 * and that their sign, range and role are kept. Declaring gives the first two tests one object
 * with items from a base and a derived class, looked up by tag and compared by address. The other
 * tests cover arrays made by addQuantities, quantities that are moved, and items whose role is
 * changed afterwards.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "vurex/persistency/Object.h"

namespace {

// A base and a derived class that declare their items as members, the way
// models do: each class's items, the base's included, end up in the tables
// of the one object, with the parent link, flags, sign and range declared.
class DeclaringBase : public Object {
 public:
  DeclaringBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Object(std::move(defaults), id, store, parent, root) {}

  Quantity VUREX_ITEM(T, "Temperature", 25.0, "°C", Role::output);
  // Written out without the macro because tag and member name differ; the items declared with the
  // macro are found under their member names.
  Quantity dP{this, "deltaP", "Pressure drop", 1.5, "bar", Role::input, Sign::difference};
  Integer VUREX_ITEM(n, "Count", 3);
};

// The base's items are constructed, and so registered, before the ones declared here. All of them
// receive the same object as owner.
class Declaring : public DeclaringBase {
 public:
  Declaring(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : DeclaringBase(std::move(defaults), id, store, parent, root) {}

  // Gives neither role nor sign, so it shows the defaults: no input or output flag, and an
  // absolute sign.
  Quantity area{this, "A", "Area", 2.0, "cm2"};
  Quantity VUREX_ITEM(eta, "Efficiency", 0.9, "", Role::input, Range::fraction);
  String VUREX_ITEM(option, "Pressure option", "P");
  StringVector VUREX_ITEM(notes, "Notes", 2, "x");
  IntegerVector VUREX_ITEM(flags, "Flags", 3, 7);
};

TEST(DeclarationTest, DeclaredQuantitiesAreRegisteredWithTheirFlags) {
  const Declaring object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  // Expected SI values from the unit definitions: 25 °C = 298.15 K,
  // 1 bar = 1e5 Pa, 1 cm2 = 1e-4 m2.
  struct Row {
    const char* tag;
    const Quantity* item;
    const char* description;
    double si;
    bool input;
    bool output;
    Sign sign;
    Range range;
  };
  const Row rows[] = {
      {"T", &object.T, "Temperature", 298.15, false, true, Sign::absolute, Range::any},
      {"deltaP", &object.dP, "Pressure drop", 1.5e5, true, false, Sign::difference, Range::any},
      {"A", &object.area, "Area", 2.0e-4, false, false, Sign::absolute, Range::any},
      {"eta", &object.eta, "Efficiency", 0.9, true, false, Sign::absolute, Range::fraction},
  };
  // The size is compared as well, so that an unexpected extra registration fails although every
  // listed tag is found.
  EXPECT_EQ(object.quantities().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const auto found = object.quantities().find(row.tag);
    // ASSERT rather than EXPECT, since the next line dereferences the iterator.
    ASSERT_NE(found, object.quantities().end());
    // Equal addresses show that the table refers to the member itself and not to a copy.
    EXPECT_EQ(found->second, row.item);
    EXPECT_EQ(row.item->parent(), &object);
    EXPECT_EQ(row.item->description(), row.description);
    // The tolerance is relative, because the values range from 2e-4 to 1.5e5: for the area it is
    // 2e-16.
    EXPECT_NEAR(row.item->value(), row.si, 1e-12 * row.si);
    EXPECT_EQ(row.item->input(), row.input);
    EXPECT_EQ(row.item->output(), row.output);
    EXPECT_EQ(row.item->sign(), row.sign);
    EXPECT_EQ(row.item->range(), row.range);
  }
}

TEST(DeclarationTest, DeclaredIntegersTextsAndVectorsAreRegistered) {
  const Declaring object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  ASSERT_EQ(object.integers().count("n"), 1U);
  EXPECT_EQ(object.integers().at("n"), &object.n);
  EXPECT_EQ(object.n.value(), 3);
  ASSERT_EQ(object.strings().count("option"), 1U);
  EXPECT_EQ(object.strings().at("option"), &object.option);
  EXPECT_EQ(object.option.value(), "P");
  ASSERT_EQ(object.stringVectors().count("notes"), 1U);
  EXPECT_EQ(object.notes.value(), (std::vector<std::string>{"x", "x"}));
  ASSERT_EQ(object.integerVectors().count("flags"), 1U);
  EXPECT_EQ(object.flags.value(), (std::vector<int>{7, 7, 7}));
  // The casts give the four different item types one common pointer type, without which the braced
  // list has no element type to deduce.
  for (const Item* item :
       {static_cast<const Item*>(&object.n), static_cast<const Item*>(&object.option),
        static_cast<const Item*>(&object.notes), static_cast<const Item*>(&object.flags)})
    EXPECT_EQ(item->parent(), &object) << item->tag();
}

// The items of addQuantities carry the sign, range or role they are given;
// a moved quantity keeps them.
TEST(DeclarationTest, ArraysAndMovesKeepTheSignRangeAndRole) {
  // The vectors are members, so they already exist when the constructor body fills them. The tests
  // find their elements under the tag followed by the index, such as deltaT[0].
  struct Arrays : Object {
    Arrays() : Object(Defaults("a", ""), 0, nullptr, nullptr, nullptr) {
      addQuantities(drops, "deltaT", "Temperature difference", 2, Vurex::Value(0.0, "K"),
                    Sign::difference);
      addQuantities(levels, "T", "Temperature", 2, Vurex::Value(300.0, "K"));
      addQuantities(coefficients, "U", "Heat transfer coefficient", 2,
                    Vurex::Value(100.0, "W/(m2*K)"), Range::nonNegative);
      addQuantities(fluxes, "hfluxin", "Heat flux inlet", 2, Vurex::Value(0.0, "W"),
                    Role::calculated);
    }
    std::vector<Quantity> drops;
    std::vector<Quantity> coefficients;
    std::vector<Quantity> levels;
    std::vector<Quantity> fluxes;
  };
  Arrays arrays;
  for (const char* tag : {"deltaT[0]", "deltaT[1]"})
    EXPECT_EQ(arrays.quantities().at(tag)->sign(), Sign::difference) << tag;
  for (const char* tag : {"T[0]", "T[1]"})
    EXPECT_EQ(arrays.quantities().at(tag)->sign(), Sign::absolute) << tag;
  for (const char* tag : {"U[0]", "U[1]"}) {
    EXPECT_EQ(arrays.quantities().at(tag)->sign(), Sign::absolute) << tag;
    EXPECT_EQ(arrays.quantities().at(tag)->range(), Range::nonNegative) << tag;
  }
  // The levels were added without a range, which guards against the range of the coefficients
  // being given to every array.
  EXPECT_EQ(arrays.quantities().at("T[0]")->range(), Range::any);
  // Moving out of an element leaves the vector's size alone, so the other elements stay where the
  // table expects them. Each move takes an element whose tag is not looked up again afterwards.
  const Quantity moved(std::move(arrays.drops[0]));
  EXPECT_EQ(moved.sign(), Sign::difference);
  const Quantity movedBounded(std::move(arrays.coefficients[0]));
  EXPECT_EQ(movedBounded.range(), Range::nonNegative);
  // Set by a calculation: neither flag, and marked so.
  for (const char* tag : {"hfluxin[0]", "hfluxin[1]"}) {
    const Quantity& item = *arrays.quantities().at(tag);
    EXPECT_TRUE(item.calculated()) << tag;
    EXPECT_FALSE(item.input() || item.output()) << tag;
  }
  // The counterpart to the loop above: an array added without a role is not marked as calculated.
  EXPECT_FALSE(arrays.quantities().at("T[0]")->calculated());
  const Quantity movedCalculated(std::move(arrays.fluxes[1]));
  EXPECT_TRUE(movedCalculated.calculated());
}

// A class that uses a base's item in another role leaves it the flags of
// that role alone, whatever the base declared.
TEST(DeclarationTest, ARedeclaredItemHasTheFlagsOfItsNewRoleOnly) {
  struct Row {
    Role declared;
    Role redeclared;
    bool input;
    bool output;
  };
  // The rows cover a change in each direction between input and output, the loss of a flag, and
  // the gain of one by an item that had none.
  const Row rows[] = {
      {Role::input, Role::output, false, true},
      {Role::output, Role::input, true, false},
      {Role::input, Role::none, false, false},
      {Role::none, Role::input, true, false},
  };
  for (const Row& row : rows) {
    // A new owner for each row keeps the tag We from being registered twice in one object. The
    // item is declared after its owner and is therefore destroyed first.
    Object owner(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
    Quantity item{&owner, "We", "Electrical power", 1.0, "W", row.declared};
    item.redeclare(row.redeclared);
    EXPECT_EQ(item.input(), row.input) << static_cast<int>(row.redeclared);
    EXPECT_EQ(item.output(), row.output) << static_cast<int>(row.redeclared);
  }
}

} // namespace
