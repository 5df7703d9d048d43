#pragma once
// The seven value tables of the ODBC store, each described once: its name,
// its columns with their types and sizes, and how an item's row is written
// and read back. Every statement on a value table (inserts, block and
// single-node reads, comparisons, updates) is built from these descriptions.
//
// A scalar table (I, S, Q) holds one row per item: NID, then `columns`. A
// vector table (IV, SV, QV, QM) holds a header row per item (NID, then
// `columns`; its ID generated) and the item's elements as rows (ID, `key`,
// VALUE) of a second table, in element order by ID.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OdbcBatch.h"
#include "OdbcBlock.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"

namespace OdbcTables {

using OdbcBatch::Parameters;
using Cells = OdbcBatch::RowSet::Row;

// Column sizes, in UTF-16 code units.
inline constexpr std::size_t tagSize = 50;
inline constexpr std::size_t textSize = 255;
inline constexpr std::size_t uuidSize = 36;

enum class Kind { Integer, Number, Bit, Text };

// A column: how an item writes it and how a stored row reads it (columns
// without `read` are written only, those without `write` read only).
template <class Item, class Row>
struct Column {
  const char* name;
  Kind kind;
  std::size_t size; // of a text, in code units
  void (*write)(Parameters&, const Item&);
  void (*read)(const Cells&, std::size_t cell, Row&) = nullptr;
};

// A number as every back end keeps it (SQLite would store a NaN as NULL).
inline double sanitized(double x) {
  sanitizeDouble(x);
  return x;
}

// A text as a column of `size` code units keeps it.
inline std::string storedText(const std::string& text, std::size_t size) {
  OdbcSupport::WideBuffer buffer(size);
  buffer.set(text);
  return OdbcSupport::toUtf8(buffer.data());
}

// The columns every value row and header row starts with.
template <class Item, class Row>
inline constexpr Column<Item, Row> tagColumn{
    "TAG", Kind::Text, tagSize,
    [](Parameters& p, const Item& item) { p.text(item.tag(), tagSize); },
    [](const Cells& cells, std::size_t cell, Row& row) {
      if constexpr (requires { row.tag; }) row.tag = cells.text(cell);
    }};
template <class Item, class Row>
inline constexpr Column<Item, Row> descriptionColumn{
    "DESCRIPTION", Kind::Text, textSize,
    [](Parameters& p, const Item& item) { p.text(item.description(), textSize); }};

// Header rows are read by their fixed columns (NID, TAG, ID) only.
struct NoRow {};
template <class Item>
inline constexpr Column<Item, NoRow> headerColumns[] = {tagColumn<Item, NoRow>,
                                                        descriptionColumn<Item, NoRow>};
// Quantity vectors and matrices keep the unit and roles of the whole item.
template <class Item>
inline constexpr Column<Item, NoRow> quantityHeaderColumns[] = {
    tagColumn<Item, NoRow>,
    descriptionColumn<Item, NoRow>,
    {"UNIT", Kind::Text, tagSize,
     [](Parameters& p, const Item& item) { p.text(item.unit(), tagSize); }},
    {"INPUT", Kind::Bit, 0, [](Parameters& p, const Item& item) { p.bit(item.input()); }},
    {"OUTPUT", Kind::Bit, 0, [](Parameters& p, const Item& item) { p.bit(item.output()); }}};

// --- the node table ---------------------------------------------------------------------

// A node with the offset of its stored ids.
struct PlacedNode {
  const Node& node;
  int offset;
};

// N: a row per node, its ID (written, and read as the key of the row) first.
// A row read keeps NULL texts empty, NULL integers -1, a NULL RANGE 0 and
// NULL times 0.
struct Nodes {
  using Row = OdbcBlock::NodeRow;
  static constexpr const char* name = "N";
  static constexpr Column<PlacedNode, Row> columns[] = {
      {"ID", Kind::Integer, 0,
       [](Parameters& p, const PlacedNode& n) { p.integer(n.node.id() - n.offset); }},
      {"UUID", Kind::Text, uuidSize,
       [](Parameters& p, const PlacedNode& n) { p.text(n.node.uuid(), uuidSize); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.uuid = cells.text(cell).value_or("");
       }},
      {"TAG", Kind::Text, tagSize,
       [](Parameters& p, const PlacedNode& n) { p.text(n.node.tag(), tagSize); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.tag = cells.text(cell).value_or("");
       }},
      {"DESCRIPTION", Kind::Text, textSize,
       [](Parameters& p, const PlacedNode& n) { p.text(n.node.description(), textSize); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.description = cells.text(cell).value_or("");
       }},
      {"TYPE", Kind::Text, tagSize,
       [](Parameters& p, const PlacedNode& n) { p.text(n.node.type(), tagSize); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.type = cells.text(cell).value_or("");
       }},
      {"FULLTAG", Kind::Text, textSize,
       [](Parameters& p, const PlacedNode& n) { p.text(n.node.fullTag(), textSize); }},
      {"PARENT", Kind::Integer, 0,
       [](Parameters& p, const PlacedNode& n) { p.integer(n.node.parentId() - n.offset); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.parent = cells.integer(cell).value_or(-1);
       }},
      {"ROOT", Kind::Integer, 0,
       [](Parameters& p, const PlacedNode& n) { p.integer(n.node.rootId() - n.offset); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.root = cells.integer(cell).value_or(-1);
       }},
      {"RANGE", Kind::Integer, 0,
       [](Parameters& p, const PlacedNode& n) { p.integer(n.node.range()); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.range = cells.integer(cell).value_or(0);
       }},
      {"CREATED_AT", Kind::Number, 0,
       [](Parameters& p, const PlacedNode& n) { p.real(n.node.createdAt()); },
       [](const Cells& cells, std::size_t cell, Row& row) {
         row.createdAt = cells.number(cell).value_or(0.0);
       }},
      // Written by updates only.
      {"UPDATED_AT", Kind::Number, 0, nullptr, [](const Cells& cells, std::size_t cell, Row& row) {
         row.updatedAt = cells.number(cell).value_or(0.0);
       }}};
};

// --- scalar tables ----------------------------------------------------------------------

// Scalar<Item>: `name`, `columns` (one named VALUE), `stored` (the value as
// the table keeps it, which comparisons use), `rows` (the item's rows in a
// block image) and `of` (an object's items).
template <class Item>
struct Scalar;

template <>
struct Scalar<Integer> {
  using Row = OdbcBlock::IntegerRow;
  static constexpr const char* name = "I";
  static constexpr Column<Integer, Row> columns[] = {
      tagColumn<Integer, Row>,
      descriptionColumn<Integer, Row>,
      {"VALUE", Kind::Integer, 0,
       [](Parameters& p, const Integer& item) { p.integer(item.value()); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.value = cells.integer(cell); }}};
  static int stored(const Integer& item) { return item.value(); }
  static constexpr auto rows = &OdbcBlock::NodeValues::integers;
  static const IntegerTable& of(const Object& object) { return object.integers(); }
};

template <>
struct Scalar<String> {
  using Row = OdbcBlock::StringRow;
  static constexpr const char* name = "S";
  static constexpr Column<String, Row> columns[] = {
      tagColumn<String, Row>,
      descriptionColumn<String, Row>,
      {"VALUE", Kind::Text, textSize,
       [](Parameters& p, const String& item) { p.text(item.value(), textSize); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.value = cells.text(cell); }}};
  static std::string stored(const String& item) { return storedText(item.value(), textSize); }
  static constexpr auto rows = &OdbcBlock::NodeValues::strings;
  static const StringTable& of(const Object& object) { return object.strings(); }
};

template <>
struct Scalar<Quantity> {
  using Row = OdbcBlock::QuantityRow;
  static constexpr const char* name = "Q";
  static constexpr Column<Quantity, Row> columns[] = {
      tagColumn<Quantity, Row>,
      descriptionColumn<Quantity, Row>,
      {"VALUE", Kind::Number, 0,
       [](Parameters& p, const Quantity& item) { p.real(sanitized(item.value())); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.value = cells.number(cell); }},
      {"UNIT", Kind::Text, tagSize,
       [](Parameters& p, const Quantity& item) { p.text(item.unitString(), tagSize); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.unit = cells.text(cell); }},
      {"INPUT", Kind::Bit, 0, [](Parameters& p, const Quantity& item) { p.bit(item.input()); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.input = cells.bit(cell); }},
      {"OUTPUT", Kind::Bit, 0, [](Parameters& p, const Quantity& item) { p.bit(item.output()); },
       [](const Cells& cells, std::size_t cell, Row& row) { row.output = cells.bit(cell); }}};
  static double stored(const Quantity& item) { return sanitized(item.value()); }
  static constexpr auto rows = &OdbcBlock::NodeValues::quantities;
  static const QuantityTable& of(const Object& object) { return object.quantities(); }
};

// --- vector tables ----------------------------------------------------------------------

// Vector<Item>: the header table `name` with its `columns`, the element table
// `elements` with its `key` and VALUE (of `valueKind`, texts of `valueSize`),
// `inserted` (element k as first written), `stored` (element k as an update
// writes and compares it), `element` (a VALUE cell read back), `rows` and `of`.
template <class Item>
struct Vector;

template <>
struct Vector<IntegerVector> {
  using Element = int;
  static constexpr const char* name = "IV";
  static constexpr const auto& columns = headerColumns<IntegerVector>;
  static constexpr const char* elements = "IVV";
  static constexpr const char* key = "VID";
  static constexpr Kind valueKind = Kind::Integer;
  static constexpr std::size_t valueSize = 0;
  static void inserted(Parameters& p, const IntegerVector& item, std::size_t k) {
    p.integer(item.value()[k]);
  }
  static int stored(const IntegerVector& item, std::size_t k) { return item.value()[k]; }
  static std::optional<int> element(const Cells& cells, std::size_t cell) {
    return cells.integer(cell);
  }
  static constexpr auto rows = &OdbcBlock::NodeValues::integerVectors;
  static const IntegerVectorTable& of(const Object& object) { return object.integerVectors(); }
};

template <>
struct Vector<StringVector> {
  using Element = std::string;
  static constexpr const char* name = "SV";
  static constexpr const auto& columns = headerColumns<StringVector>;
  static constexpr const char* elements = "SVV";
  static constexpr const char* key = "VID";
  static constexpr Kind valueKind = Kind::Text;
  static constexpr std::size_t valueSize = textSize;
  static void inserted(Parameters& p, const StringVector& item, std::size_t k) {
    p.text(item.value()[k], valueSize);
  }
  static std::string stored(const StringVector& item, std::size_t k) {
    return storedText(item.value()[k], valueSize);
  }
  // A NULL element reads as an empty text.
  static std::optional<std::string> element(const Cells& cells, std::size_t cell) {
    return cells.text(cell).value_or("");
  }
  static constexpr auto rows = &OdbcBlock::NodeValues::stringVectors;
  static const StringVectorTable& of(const Object& object) { return object.stringVectors(); }
};

// Elements of quantity vectors and matrices go to the driver unchanged when
// first inserted (updates sanitise them, as scalars), except numbers that are
// not finite: SQLite stores a NaN as NULL, which no read accepts. So no back
// end ever holds an infinity or a NaN.
template <class Item>
struct QuantityElements {
  using Element = double;
  static constexpr const auto& columns = quantityHeaderColumns<Item>;
  static constexpr Kind valueKind = Kind::Number;
  static constexpr std::size_t valueSize = 0;
  static void inserted(Parameters& p, const Item& item, std::size_t k) {
    const double x = item.value()[k].value();
    p.real(std::isfinite(x) ? x : sanitized(x));
  }
  static double stored(const Item& item, std::size_t k) {
    return sanitized(item.value()[k].value());
  }
  static std::optional<double> element(const Cells& cells, std::size_t cell) {
    return cells.number(cell);
  }
};

template <>
struct Vector<QuantityVector> : QuantityElements<QuantityVector> {
  static constexpr const char* name = "QV";
  static constexpr const char* elements = "QVV";
  static constexpr const char* key = "VID";
  static constexpr auto rows = &OdbcBlock::NodeValues::quantityVectors;
  static const QuantityVectorTable& of(const Object& object) { return object.quantityVectors(); }
};

template <>
struct Vector<QuantityMatrix> : QuantityElements<QuantityMatrix> {
  static constexpr const char* name = "QM";
  static constexpr const char* elements = "QMV";
  static constexpr const char* key = "MID";
  static constexpr auto rows = &OdbcBlock::NodeValues::quantityMatrices;
  static const QuantityMatrixTable& of(const Object& object) { return object.quantityMatrices(); }
};

// Calls `f` with the item type of every scalar table, then of every vector
// table, in the order the store writes them.
template <class F>
void forEachScalar(F f) {
  f.template operator()<Integer>();
  f.template operator()<Quantity>();
  f.template operator()<String>();
}
template <class F>
void forEachVector(F f) {
  f.template operator()<IntegerVector>();
  f.template operator()<QuantityVector>();
  f.template operator()<QuantityMatrix>();
  f.template operator()<StringVector>();
}

// --- the record of what each case derived -----------------------------------------------

// D: a row per number a case derived (Persistency::readDerived): NID (the
// case's id), TAG (the number's path from the case) and VALUE.
struct Derived {
  static constexpr const char* name = "D";
  static constexpr std::size_t pathSize = 255;
};

// Whether `name` names one of the store's tables (N, the value tables and
// their element tables, the record D).
inline bool isStoredTable(std::string_view name) {
  bool known = name == Nodes::name || name == Derived::name;
  forEachScalar([&]<class Item>() { known = known || name == Scalar<Item>::name; });
  forEachVector([&]<class Item>() {
    known = known || name == Vector<Item>::name || name == Vector<Item>::elements;
  });
  return known;
}

} // namespace OdbcTables
