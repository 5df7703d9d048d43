/*
 * Joins a tagged Item and a dimensioned Value into one object, and gives arrays of such values a
 * shared tag and description. The constructors that take an owner delegate to those that take a
 * parent, then go through declare_, which sets sign and role and hands the finished quantity to
 * the owner. Assignment changes the value alone, while redeclare changes the role alone. The
 * vector and matrix classes keep their elements in the TypeVector base and rely on its index
 * checks.
 */
#include "vurex/persistency/Quantity.h"

#include <ostream>

#include "vurex/persistency/Object.h"
#include "vurex/utility/Error.h"

#include "TypeVectorImpl.h"

using Vurex::Value;

// Explicit instantiation compiles every member for Value, print and resize included, so Value must
// be streamable and default-constructible even if nobody calls them.
template class TypeVector<Value>;

// Sign, range and the calculated mark live in the value part's tail padding.
static_assert(sizeof(Quantity) == sizeof(Item) + sizeof(Value));

Quantity::Quantity(const std::string& tag, const std::string& description, double value,
                   std::string_view unit, Persistent* parent)
    : Item(tag, description, parent), Value(value, unit) {
  markItem();
}

Quantity::Quantity(const std::string& tag, const std::string& description, const Value& v,
                   Persistent* parent)
    : Item(tag, description, parent), Value(v) {
  markItem();
}

Quantity::Quantity(const std::string& tag, const std::string& description, double value,
                   const UnitArray& units, Persistent* parent)
    : Item(tag, description, parent), Value(value, units) {
  markItem();
}

Quantity::Quantity(Object* owner, const std::string& tag, const std::string& description,
                   double value, std::string_view unit, Role role, Sign sign)
    : Quantity(tag, description, value, unit, owner) {
  declare_(*owner, role, sign);
}

Quantity::Quantity(Object* owner, const std::string& tag, const std::string& description,
                   double value, const UnitArray& units, Role role, Sign sign)
    : Quantity(tag, description, value, units, owner) {
  declare_(*owner, role, sign);
}

// The range is set before declare_ runs, because declare_ ends by passing the quantity to the
// owner. The sign is fixed to absolute here.
Quantity::Quantity(Object* owner, const std::string& tag, const std::string& description,
                   double value, std::string_view unit, Role role, Range range)
    : Quantity(tag, description, value, unit, owner) {
  setRange_(range);
  declare_(*owner, role, Sign::absolute);
}

// Registration comes last, so that addQuantity receives an item whose sign, calculated mark and
// flags are already set.
void Quantity::declare_(Object& owner, Role role, Sign sign) {
  setSign_(sign);
  calculated_ = role == Role::calculated ? 1 : 0;
  if (role == Role::input) setInput();
  if (role == Role::output) setOutput();
  owner.addQuantity(*this);
}

// Both flags are cleared before the new one is set; otherwise an input redeclared as output would
// carry both. Sign, range and registration stay as they were.
void Quantity::redeclare(Role role) {
  clearInput();
  output() = false;
  if (role == Role::input) setInput();
  if (role == Role::output) setOutput();
  calculated_ = role == Role::calculated ? 1 : 0;
}

Quantity::Quantity(Quantity&& other) noexcept
    : Item(std::move(static_cast<Item&>(other))), Value(static_cast<const Value&>(other)),
      sign_(other.sign_), range_(other.range_), calculated_(other.calculated_) {
  markItem();
  other.parent_ = nullptr;
}

// Copies only the value part: tag, description, parent, sign, range and role remain those of the
// target.
Quantity& Quantity::operator=(const Quantity& q) {
  Value::operator=(static_cast<const Value&>(q));
  return *this;
}

Quantity& Quantity::operator=(const Value& v) {
  Value::operator=(v);
  return *this;
}

const std::string& Quantity::type() const {
  static const std::string name = "Quantity";
  return name;
}

QuantityVector::QuantityVector(const std::string& tag, const std::string& description, int count,
                               const Value& value, Persistent* parent)
    : TypeVector<Value>(tag, description, parent, count, value) {}

const std::string& QuantityVector::type() const {
  static const std::string name = "QuantityVector";
  return name;
}

std::string QuantityVector::unit() const {
  return value_.empty() ? std::string() : value_.front().unitString();
}

QuantityMatrix::QuantityMatrix(const std::string& tag, const std::string& description,
                               std::size_t rows, std::size_t columns, const Value& value,
                               Persistent* parent)
    : TypeVector<Value>(tag, description, parent, static_cast<int>(rows * columns), value),
      rows_(rows) {}

const std::string& QuantityMatrix::type() const {
  static const std::string name = "QuantityMatrix";
  return name;
}

Value& QuantityMatrix::operator()(std::size_t row, std::size_t column) {
  return const_cast<Value&>(static_cast<const QuantityMatrix&>(*this)(row, column));
}

// Elements are stored column by column: with 2 rows, (1, 2) is element 1 + 2 * 2 = 5. The row
// needs its own check, since row 2 of column 0 would otherwise silently read row 0 of column 1. A
// column that is too large gives a flat index past the end, which at() refuses.
const Value& QuantityMatrix::operator()(std::size_t row, std::size_t column) const {
  if (row >= rows_) {
    throw ErrorRunTime("QuantityMatrix::operator()",
                       "row index is outside range: index larger than number of rows");
  }
  return at(row + column * rows_);
}

std::string QuantityMatrix::unit() const {
  return value_.empty() ? std::string() : value_.front().unitString();
}
