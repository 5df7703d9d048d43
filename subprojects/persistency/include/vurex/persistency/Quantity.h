#pragma once
// Named dimensioned values of a model.
//
// Quantity: an Item that is a GenericValue (value, derivatives, unit
// exponents, input and output flags); its unit text is the canonical text of
// its exponents.
// QuantityVector / QuantityMatrix: named vectors of dimensioned values with
// their own input and output flags; a matrix keeps its elements by columns,
// element (row, column) at index row + column * rows.
//
// A class declares each of its quantities once, as a member initialised with
// its owner first:
//   Quantity T{this, "T", "Temperature", 298.15, "K", Role::output};
// which registers the item with the owner (table Q) and sets its flags. An
// input that means nothing outside a range declares the range in place of
// the sign (a bounded item is absolute):
//   Quantity etaM{this, "etaM", "Mechanical efficiency", 0.9, "", Role::none, Range::fraction};
// or, the tag being the member's name, with VUREX_ITEM (Type.h):
//   Quantity VUREX_ITEM(etaM, "Mechanical efficiency", 0.9, "", Role::none, Range::fraction);

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vurex/persistency/TypeVector.h"
#include "vurex/value/Value.h"

class Object;

// What a declared value is to a calculation: set by the user (input), a
// result shown to the user (output), or neither. `calculated` is a number
// the part's calculation sets for its own use (the mean inlet temperature a
// flash starts from) and shows with neither flag, as the store has always
// kept it: no input either, so that a number given for it is refused
// rather than replaced in silence by the next calculation.
enum class Role { none, input, output, calculated };

// Whether a number set by the user must lie in the physical range of its
// dimension (a temperature, pressure or area above zero, a flow of material
// not below zero): `absolute` items must, `difference` items (drops, rises,
// approaches, balances) keep any sign.
enum class Sign : std::uint8_t { absolute, difference };

// The range outside which a number set as the item's value means nothing (an
// efficiency above 1, a length not above 0); `any` declares none.
enum class Range : std::uint8_t {
  any,
  positive,    // above 0
  fraction,    // above 0 and at most 1
  nonNegative, // 0 or more
  share,       // 0 to 1, both included
};

class Quantity : public Item, public Vurex::Value {
 public:
  // The declaration of a member of `owner`: `value` given in `unit`, with its
  // role and sign; registered with the owner at once.
  Quantity(Object* owner, const std::string& tag, const std::string& description, double value,
           std::string_view unit, Role role = Role::none, Sign sign = Sign::absolute);
  Quantity(Object* owner, const std::string& tag, const std::string& description, double value,
           const UnitArray& units, Role role = Role::none, Sign sign = Sign::absolute);
  // The declaration of an absolute item whose value must lie in `range`.
  Quantity(Object* owner, const std::string& tag, const std::string& description, double value,
           std::string_view unit, Role role, Range range);
  // `value` given in `unit`, held in SI (an unknown unit raises the unit
  // engine's error).
  Quantity(const std::string& tag, const std::string& description, double value,
           std::string_view unit, Persistent* parent);
  // A copy of v, flags included.
  Quantity(const std::string& tag, const std::string& description, const Vurex::Value& v,
           Persistent* parent);
  Quantity(const std::string& tag, const std::string& description, double value,
           const UnitArray& units, Persistent* parent);
  // The Item move (the source loses its parent link) and a copy of the value.
  Quantity(Quantity&& other) noexcept;
  ~Quantity() override = default;

  // Assign the value part only (with its unit test); tag, description and
  // parent link stay.
  Quantity& operator=(const Quantity& q);
  Quantity& operator=(const Vurex::Value& v);
  using Vurex::Value::operator=;

  const std::string& type() const override;

  // The item whose value part `v` is; null for a value that is no item's.
  static const Quantity* of(const Vurex::Value& v) {
    return v.isItem() ? static_cast<const Quantity*>(&v) : nullptr;
  }

  // Gives the item the flags of `role` alone: a class that uses an item of
  // its base in another role says so once, in its constructor (before a
  // store's flags are read).
  void redeclare(Role role);

  Sign sign() const { return static_cast<Sign>(sign_); }
  Range range() const { return static_cast<Range>(range_); }
  // Whether the item was declared Role::calculated: its part's calculation
  // sets it whatever it holds before. An output redeclared so after it is
  // flagged (setOutput) keeps its flag and is marked as well.
  bool calculated() const { return calculated_ != 0; }

 private:
  friend class Object; // declares the sign and range of the items of addQuantities

  void declare_(Object& owner, Role role, Sign sign);
  void setSign_(Sign sign) { sign_ = static_cast<std::uint8_t>(sign); }
  void setRange_(Range range) { range_ = static_cast<std::uint8_t>(range); }

  // One byte of the value part's tail padding: a Sign, a Range and the mark
  // of Role::calculated.
  std::uint8_t sign_ : 1 = static_cast<std::uint8_t>(Sign::absolute);
  std::uint8_t range_ : 3 = static_cast<std::uint8_t>(Range::any);
  std::uint8_t calculated_ : 1 = 0;
};

extern template class TypeVector<Vurex::Value>;

class QuantityVector : public TypeVector<Vurex::Value> {
 public:
  QuantityVector(const std::string& tag, const std::string& description, int count,
                 const Vurex::Value& value, Persistent* parent);

  const std::string& type() const override;
  bool input() const { return input_; }
  bool output() const { return output_; }
  void setInput(bool input) { input_ = input; }
  void setOutput(bool output) { output_ = output; }
  // The unit text of the first element; empty for an empty vector.
  std::string unit() const;

 private:
  bool input_ = false;
  bool output_ = false;
};

class QuantityMatrix : public TypeVector<Vurex::Value> {
 public:
  QuantityMatrix(const std::string& tag, const std::string& description, std::size_t rows,
                 std::size_t columns, const Vurex::Value& value, Persistent* parent);

  const std::string& type() const override;
  // Raises "row index is outside range: index larger than number of rows"
  // (naming "QuantityMatrix::operator()") for row >= rows, and the vector's
  // index error when the flat index is outside the elements.
  Vurex::Value& operator()(std::size_t row, std::size_t column);
  const Vurex::Value& operator()(std::size_t row, std::size_t column) const;
  std::size_t rows() const { return rows_; }
  void setRows(std::size_t rows) { rows_ = rows; }
  bool input() const { return input_; }
  bool output() const { return output_; }
  void setInput(bool input) { input_ = input; }
  void setOutput(bool output) { output_ = output; }
  // The unit text of the first element; empty for an empty matrix.
  std::string unit() const;

 private:
  std::size_t rows_;
  bool input_ = false;
  bool output_ = false;
};
