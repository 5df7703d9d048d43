/*
 * Implements a tree node that keeps named integers, strings and quantities, single or in vectors
 * and matrices, in tables keyed by tag. The tables hold pointers to items, so a registered item
 * must stay alive and at its address. Lookups by path, such as "a.b.T" or "n[2]", walk down
 * through child nodes to one of these tables, and the same tables drive copying, JSON output,
 * storage and snapshots. An item therefore has to be registered before these operations can see
 * it. Snapshot calls recurse over the children, and each object keeps a stack of its own.
 */
#include "vurex/persistency/Object.h"

#include <cassert>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <utility>

#include "vurex/persistency/Cast.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/OriginalOptions.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using Vurex::Utility::jsonEscape;
using Vurex::Utility::withCallerTrail;

namespace {

// atoi semantics: leading blanks, optional sign, digits; anything else ends
// the number; no digits give 0.
int toIndex(const std::string& text) {
  return std::atoi(text.c_str());
}

// A non-empty text made only of digits and signs.
bool isNumeric(const std::string& text) {
  // Signs count at any position, so "1-2" passes and toIndex then reads 1. The empty text is
  // refused, so the missing column in "x[1,]" is taken as a component name and not as column 0.
  return !text.empty() && text.find_first_not_of("0123456789+-") == std::string::npos;
}

// These suffixes are part of the registered tags: item 2 of "n" is stored and looked up as "n[2]".
// fillArray and the indexed lookups share them, so a change of format here reaches both.
std::string suffix(int i) {
  return "[" + std::to_string(i) + "]";
}
std::string suffix(int i, int j) {
  return "[" + std::to_string(i) + "][" + std::to_string(j) + "]";
}

// A path that carries an index, split into the tag before the first "[" and
// the text between the first "[" and the first "]".
struct IndexedPath {
  std::string tag;
  std::string inner; // text between the first "[" and the first "]"
};

// The path carries an index when it has a "[" and its first "." (if any)
// comes before the first "[" ("stage.n[2]"); in "a[1].b" the brackets belong
// to a child's tag. Raises the bracket syntax errors naming `function`.
std::optional<IndexedPath> splitIndex(const std::string& path, const char* function) {
  // In "stage.n[2]" the dot is at 5 and the bracket at 7, so the tag is "stage.n" and the inner
  // text "2". In "a[1].b" the bracket at 1 comes before the dot at 4, so nothing is returned and
  // the caller resolves the text as a path to a child.
  const std::size_t dot = path.find('.');
  const std::size_t open = path.find('[');
  if (open == std::string::npos || (dot != std::string::npos && dot > open)) {
    return std::nullopt;
  }
  const std::size_t close = path.find(']');
  if (close == std::string::npos) {
    throw ErrorRunTime(function, "incorrect square bracket syntax: missing closing bracket");
  }
  // In "a]b[1" the closing bracket is at 1 and the opening one at 3. Without this test the length
  // computed below would wrap around to a huge count, and substr would return the rest of the
  // path.
  if (close < open) {
    throw ErrorRunTime(function, "incorrect square bracket syntax: wrong bracket order");
  }
  return IndexedPath{path.substr(0, open), path.substr(open + 1, close - open - 1)};
}

} // namespace

// ---- construction -------------------------------------------------------------

Object::Object(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Node(std::move(defaults), id, store, parent, root) {}

Object::~Object() = default;

// ---- registration ---------------------------------------------------------------

void Object::addInteger(Integer& item) {
  // The table stores the address and not a copy, so the item must not move or die while it is
  // registered. The other add functions work alike. Passing the shared tag lets tables of several
  // objects hold the same text, which forCommonTags uses to skip comparisons.
  integers_.assign(item.sharedTag(), &item);
  item.parent_ = this;
}
void Object::addIntegerVector(IntegerVector& item) {
  integerVectors_.assign(item.sharedTag(), &item);
  item.parent_ = this;
}
void Object::addQuantity(Quantity& item) {
  quantities_.assign(item.sharedTag(), &item);
  item.parent_ = this;
}
void Object::addString(String& item) {
  strings_.assign(item.sharedTag(), &item);
  item.parent_ = this;
}
void Object::addStringVector(StringVector& item) {
  stringVectors_.assign(item.sharedTag(), &item);
  item.parent_ = this;
}

namespace {

// Fills `items` with n items tag[i] (reserving first, so registered
// references stay valid) unless it already holds exactly n.
template <class Item, class V>
void fillArray(std::vector<Item>& items, const std::string& tag, const std::string& description,
               int n, const V& value, Persistent* parent) {
  // A repeated call with the same n keeps the items and their current values; they are not reset
  // to `value`. The callers still register them again.
  if (items.size() == static_cast<std::size_t>(n)) {
    return;
  }
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Tag "N" with n = 2 gives "N[0]" and "N[1]"; numbering starts at zero.
    items.emplace_back(tag + suffix(i), description + " of item " + std::to_string(i), value,
                       parent);
  }
}

} // namespace

// The vector belongs to the caller and must not reallocate afterwards, or the table would point to
// freed memory. A later I("N", 1) finds the item through its registered tag "N[1]".
void Object::addIntegers(std::vector<Integer>& items, const std::string& tag,
                         const std::string& description, int n, int value) {
  fillArray(items, tag, description, n, value, this);
  for (Integer& item : items) {
    addInteger(item);
  }
}

void Object::addQuantities(std::vector<Quantity>& items, const std::string& tag,
                           const std::string& description, int n, Value value, Sign sign) {
  fillArray(items, tag, description, n, value, this);
  for (Quantity& item : items) {
    // Set outside fillArray, so the sign also reaches items that an earlier call had created.
    item.setSign_(sign);
    addQuantity(item);
  }
}

void Object::addQuantities(std::vector<Quantity>& items, const std::string& tag,
                           const std::string& description, int n, Value value, Role role,
                           Sign sign) {
  addQuantities(items, tag, description, n, std::move(value), sign);
  for (Quantity& item : items)
    item.redeclare(role);
}

void Object::addQuantities(std::vector<Quantity>& items, const std::string& tag,
                           const std::string& description, int n, Value value, Range range) {
  addQuantities(items, tag, description, n, std::move(value));
  for (Quantity& item : items)
    declareRange(item, range);
}

// A range goes together with Sign::absolute here; the sign the item had before, such as the one
// given by addQuantities, is overwritten.
void Object::declareRange(Quantity& item, Range range) {
  item.setSign_(Sign::absolute);
  item.setRange_(range);
}

void Object::addStrings(std::vector<String>& items, const std::string& tag,
                        const std::string& description, int n, std::string value) {
  fillArray(items, tag, description, n, value, this);
  for (String& item : items) {
    addString(item);
  }
}

// ---- lookups ------------------------------------------------------------------------

template <>
const IntegerTable& Object::table<Integer>() const {
  // One specialization per item type lets element<T> choose its table at compile time. They have
  // to stand before the code that uses them, since a specialization must be declared before its
  // first implicit instantiation.
  return integers_;
}
template <>
const IntegerVectorTable& Object::table<IntegerVector>() const {
  return integerVectors_;
}
template <>
const QuantityTable& Object::table<Quantity>() const {
  return quantities_;
}
template <>
const QuantityVectorTable& Object::table<QuantityVector>() const {
  return quantityVectors_;
}
template <>
const QuantityMatrixTable& Object::table<QuantityMatrix>() const {
  return quantityMatrices_;
}
template <>
const StringTable& Object::table<String>() const {
  return strings_;
}
template <>
const StringVectorTable& Object::table<StringVector>() const {
  return stringVectors_;
}

template <class T>
const T& Object::element(const std::string& path) const {
  // Takes one step per dot: "a.b.T" asks child "a" for "b.T", which asks its child "b" for "T",
  // and only that last object searches its table. Brackets are ordinary characters of a tag here,
  // so "stage[2].T" goes to the child tagged "stage[2]".
  const std::size_t dot = path.find('.');
  if (dot != std::string::npos) {
    return at(path.substr(0, dot)).element<T>(path.substr(dot + 1));
  }
  const auto& items = table<T>();
  const auto it = items.find(path);
  if (it == items.end()) {
    throw ErrorRunTime("Object::element", ("non-existant tag " + path).c_str());
  }
  return *it->second;
}

template <class T>
T& Object::element(const std::string& path) {
  // The search is written once, in the const form. The cast removes only the const added on this
  // line: the object is not const here, and the tables point to non-const items. The other
  // non-const accessors follow the same pattern.
  return const_cast<T&>(static_cast<const Object&>(*this).element<T>(path));
}

// The template bodies are visible only in this translation unit, so an item type that others look
// up needs its instantiation in this list; without it they fail at link time.
template Integer& Object::element<Integer>(const std::string&);
template IntegerVector& Object::element<IntegerVector>(const std::string&);
template Quantity& Object::element<Quantity>(const std::string&);
template QuantityVector& Object::element<QuantityVector>(const std::string&);
template QuantityMatrix& Object::element<QuantityMatrix>(const std::string&);
template String& Object::element<String>(const std::string&);
template StringVector& Object::element<StringVector>(const std::string&);
template const Integer& Object::element<Integer>(const std::string&) const;
template const IntegerVector& Object::element<IntegerVector>(const std::string&) const;
template const Quantity& Object::element<Quantity>(const std::string&) const;
template const QuantityVector& Object::element<QuantityVector>(const std::string&) const;
template const QuantityMatrix& Object::element<QuantityMatrix>(const std::string&) const;
template const String& Object::element<String>(const std::string&) const;
template const StringVector& Object::element<StringVector>(const std::string&) const;

const Object& Object::at(const std::string& tag) const {
  // A child may be any Node, but only an Object has tables to search, so another kind raises an
  // error here.
  const Object* object = dynamic_cast<const Object*>(&child(tag));
  if (object == nullptr) {
    throw ErrorRunTime("Object::at", "Node is not an Object");
  }
  return *object;
}

Object& Object::at(const std::string& tag) {
  return const_cast<Object&>(static_cast<const Object&>(*this).at(tag));
}

const Object& Object::at(const std::string& tag, int index) const {
  return at(tag + suffix(index));
}

Object& Object::at(const std::string& tag, int index) {
  return at(tag + suffix(index));
}

// Looks only at the single quantities of this object, under the exact tag. Dots are not followed,
// and a QuantityVector or QuantityMatrix with that tag does not count.
bool Object::hasQuantity(const std::string& tag) const {
  return quantities_.count(tag) != 0;
}

// Indexed forms: the item registered under tag + index suffix, or else the
// element of the vector `tag`. A dotted tag reaches one level down for the
// registered item; the vector is resolved with the path rules.
namespace {
struct Owner {
  const Object& object;
  std::string rest;
};

// Splits at the first dot only. For "a.n" with index 2 the owner is child "a" and the rest is "n",
// so the single item is sought there as "n[2]". Whatever dots remain in the rest are followed by
// element when the vector is looked up.
Owner ownerOf(const Object& self, const std::string& tag) {
  const std::size_t dot = tag.find('.');
  if (dot == std::string::npos) {
    return {self, tag};
  }
  return {self.at(tag.substr(0, dot)), tag.substr(dot + 1)};
}
} // namespace

// The single item is tried first, so it hides the element of a vector with the same tag and index.
// If neither exists, element raises the error for the missing vector.
const int& Object::I(const std::string& tag, int i) const {
  const Owner owner = ownerOf(*this, tag);
  const auto& items = owner.object.integers_;
  const auto it = items.find(owner.rest + suffix(i));
  if (it != items.end()) {
    return it->second->value();
  }
  return owner.object.element<IntegerVector>(owner.rest).at(static_cast<std::size_t>(i));
}

const std::string& Object::S(const std::string& tag, int i) const {
  const Owner owner = ownerOf(*this, tag);
  const auto& items = owner.object.strings_;
  const auto it = items.find(owner.rest + suffix(i));
  if (it != items.end()) {
    return it->second->value();
  }
  return owner.object.element<StringVector>(owner.rest).at(static_cast<std::size_t>(i));
}

const Object::Value& Object::Q(const std::string& tag, int i) const {
  const Owner owner = ownerOf(*this, tag);
  const auto& items = owner.object.quantities_;
  const auto it = items.find(owner.rest + suffix(i));
  if (it != items.end()) {
    // A Quantity is also a Value, so the registered item itself is returned, and the non-const
    // form can change it through the reference.
    return *it->second;
  }
  return owner.object.element<QuantityVector>(owner.rest).at(static_cast<std::size_t>(i));
}

const Object::Value& Object::Q(const std::string& tag, int row, int column) const {
  const Owner owner = ownerOf(*this, tag);
  const auto& items = owner.object.quantities_;
  const auto it = items.find(owner.rest + suffix(row, column));
  if (it != items.end()) {
    return *it->second;
  }
  return owner.object.element<QuantityMatrix>(owner.rest)(static_cast<std::size_t>(row),
                                                          static_cast<std::size_t>(column));
}

int& Object::I(const std::string& tag, int i) {
  return const_cast<int&>(static_cast<const Object&>(*this).I(tag, i));
}

std::string& Object::S(const std::string& tag, int i) {
  return const_cast<std::string&>(static_cast<const Object&>(*this).S(tag, i));
}

Object::Value& Object::Q(const std::string& tag, int i) {
  return const_cast<Value&>(static_cast<const Object&>(*this).Q(tag, i));
}

Object::Value& Object::Q(const std::string& tag, int row, int column) {
  return const_cast<Value&>(static_cast<const Object&>(*this).Q(tag, row, column));
}

// All arguments are ignored and the result is zero. The object is shared by all calls of this
// overload and rebuilt by each, so a caller should use the reference before the next call:
// anything written through it is lost then.
Object::Value& Object::Q(const std::string& /*tag*/, int /*row*/, std::string /*component*/) {
  static std::optional<Value> zero;
  zero.emplace(adimensionalZero); // a fresh zero for every caller
  return *zero;
}

Object::Value& Object::Q(const std::string& /*tag*/, std::string /*component*/) {
  static std::optional<Value> zero;
  zero.emplace(adimensionalZero);
  return *zero;
}

// Paths of I and S: an index when a "[" comes before any ".".
const int& Object::I(const std::string& path) const {
  // "stage.n[2]" becomes I("stage.n", 2). A path such as "a[1].n" is not split and goes to
  // element, which steps into child "a[1]".
  if (const auto indexed = splitIndex(path, "Object::I")) {
    return I(indexed->tag, toIndex(indexed->inner));
  }
  return element<Integer>(path).value();
}

const std::string& Object::S(const std::string& path) const {
  if (const auto indexed = splitIndex(path, "Object::S")) {
    return S(indexed->tag, toIndex(indexed->inner));
  }
  return element<String>(path).value();
}

int& Object::I(const std::string& path) {
  return const_cast<int&>(static_cast<const Object&>(*this).I(path));
}

std::string& Object::S(const std::string& path) {
  return const_cast<std::string&>(static_cast<const Object&>(*this).S(path));
}

// Paths of Q: "i][j" reads as "i,j"; an inner text that is not numeric names
// a component.
Object::Value& Object::Q(const std::string& path) {
  // "K[1][2]" becomes "K[1,2]", so splitIndex returns both indices as "1,2". Without the
  // replacement it would stop at the first closing bracket and the column would be lost.
  std::string p = path;
  replaceFirst(p, "][", ",");
  const auto indexed = splitIndex(p, "Object::Q");
  if (!indexed) {
    return element<Quantity>(p);
  }
  const std::string& inner = indexed->inner;
  if (inner.empty()) {
    return Q(indexed->tag, std::string());
  }
  const std::size_t comma = inner.find(',');
  if (comma == std::string::npos) {
    // "x[3]" goes to the form with an index, "x[abc]" to the form with a component name.
    if (isNumeric(inner)) {
      return Q(indexed->tag, toIndex(inner));
    }
    return Q(indexed->tag, inner);
  }
  const int row = toIndex(inner.substr(0, comma));
  const std::string second = inner.substr(comma + 1);
  if (isNumeric(second)) {
    return Q(indexed->tag, row, toIndex(second));
  }
  return Q(indexed->tag, row, second);
}

const Object::Value& Object::Q(const std::string& path) const {
  // The component forms are not const; the numeric forms change nothing.
  return const_cast<Object&>(*this).Q(path);
}

// ---- copying ----------------------------------------------------------------------------

namespace {

// Calls copy(mine, theirs) for every tag both tables hold. Both tables are
// ordered by tag, so one merge walk pairs them: phase copies run at every
// evaluation, and a lookup per tag costs a tree descent of string compares.
template <class T, class Copy>
void forCommonTags(const TagTable<T>& mine, const TagTable<T>& theirs, Copy copy) {
  auto m = mine.begin();
  auto t = theirs.begin();
  // With tags A, C here and B, C there, A is passed over, then B, and then the two C items are
  // paired. Passing over the smaller tag is right only because both tables are sorted: the other
  // side cannot hold it further on.
  while (m != mine.end() && t != theirs.end()) {
    // Equal tags are mostly one shared copy.
    const int order = &m->first == &t->first ? 0 : m->first.compare(t->first);
    if (order < 0) {
      ++m;
    } else if (order > 0) {
      ++t;
    } else {
      copy(*m->second, *t->second);
      ++m;
      ++t;
    }
  }
}

} // namespace

// Copies only what both objects hold under the same tag. Quantities known to one side are left
// alone, so the two objects need not have the same tables, and integers and strings are not
// touched.
void Object::copyQuantities(const Object& other) {
  forCommonTags(quantities_, other.quantities_,
                [](Quantity& mine, const Quantity& theirs) { mine = theirs; });
  forCommonTags(quantityVectors_, other.quantityVectors_,
                [](QuantityVector& v, const QuantityVector& theirs) {
                  static_cast<Item&>(v) = theirs;
                  v.value().clear(); // copied, not assigned element by element
                  v.value() = theirs.value();
                  v.setInput(theirs.input());
                  v.setOutput(theirs.output());
                });
  forCommonTags(quantityMatrices_, other.quantityMatrices_,
                [](QuantityMatrix& m, const QuantityMatrix& theirs) {
                  static_cast<Item&>(m) = theirs;
                  m.value().clear();
                  m.value() = theirs.value();
                  // The row count is set separately from the elements, so it is copied with them
                  // to keep both describing the same shape.
                  m.setRows(theirs.rows());
                  m.setInput(theirs.input());
                  m.setOutput(theirs.output());
                });
}

Object& Object::operator=(const Object& other) {
  // The test does more than save work: on self-assignment the clear calls in copyQuantities would
  // empty the vectors and matrices before they are copied.
  if (this == &other) {
    return *this;
  }
  Node::operator=(static_cast<const Node&>(other));
  typeName_ = other.type();
  copyQuantities(other);
  return *this;
}

Node& Object::operator=(const Node& other) {
  // The cast selects the overload that takes an Object, so this function does not call itself.
  return *this = *my_cast<const Object*>(&other, "Object::operator=");
}

Node& Object::operator=(Node&& other) {
  // The source is seen as const after the cast, so a move assignment copies and takes nothing from
  // it.
  return *this = *my_cast<const Object*>(&other, "Object::operator=");
}

// ---- description and output ----------------------------------------------------------------

Defaults Object::currentDefaults() const {
  // Collects the current setting of each integer and string option in the type's descriptor. An
  // option fixed by an alias is not in that descriptor and so is not listed; NodeFactory::create
  // applies it again from the presets. The type must be registered, and each option needs a value
  // under its name, or the lookup raises.
  Defaults defaults(tag(), description());
  const TypeDescriptor& descriptor = NodeFactory::typeDescriptor(type());
  for (const IntegerOption& option : descriptor.integerOptions) {
    defaults.setInteger(option.name, I(option.name));
  }
  for (const StringOption& option : descriptor.stringOptions) {
    defaults.setString(option.name, S(option.name));
  }
  return defaults;
}

namespace {

// Writes one table of the JSON dump: "," line end, "NAME": { entries },
// where each entry's value is written by `write`. A QM block closes right
// after its last entry.
template <class Table, class Write>
void printTable(std::ostream& out, const std::string& indent, const char* name, const Table& table,
                Write write, bool closeInline = false) {
  // An empty table leaves out its key entirely. Each block begins with the comma that ends the
  // text before it, so a skipped block leaves no stray comma behind.
  if (table.empty()) {
    return;
  }
  out << "," << std::endl << indent << "  \"" << name << "\": {" << std::endl;
  bool first = true;
  for (const auto& [tag, item] : table) {
    if (!first) {
      out << "," << std::endl;
    }
    first = false;
    out << indent << "    \"" << jsonEscape(tag) << "\": ";
    write(*item);
  }
  if (closeInline) {
    out << "}";
  } else {
    out << std::endl << indent << "  }";
  }
}

} // namespace

std::ostream& Object::printJson(std::ostream& out, int level) const {
  assert(level >= 0);
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  // The head has to come first, because the first table printed continues its last line with a
  // comma.
  printJsonHead(out, level);
  // Integers and quantities are written in quotes, like texts, so a reader of the JSON has to
  // convert them.
  printTable(out, indent, "I", integers_,
             [&](const Integer& item) { out << "\"" << item.value() << "\""; });
  printTable(out, indent, "IV", integerVectors_,
             [&](const IntegerVector& item) { item.print(out); });
  printTable(out, indent, "Q", quantities_,
             [&](const Quantity& item) { out << "\"" << static_cast<const Value&>(item) << "\""; });
  printTable(out, indent, "QV", quantityVectors_,
             [&](const QuantityVector& item) { item.print(out); });
  printTable(
      out, indent, "QM", quantityMatrices_, [&](const QuantityMatrix& item) { item.print(out); },
      true);
  printTable(out, indent, "S", strings_,
             [&](const String& item) { out << "\"" << jsonEscape(item.value()) << "\""; });
  printTable(out, indent, "SV", stringVectors_, [&](const StringVector& item) {
    // As StringVector::print writes it, with the texts escaped.
    out << "[";
    for (std::size_t i = 0; i < item.size(); ++i) {
      out << (i == 0 ? "" : ", ") << "\"" << jsonEscape(item.value()[i]) << "\"";
    }
    out << "]";
  });
  printJsonChildren(out, level, false);
  out << std::endl << indent << "}";
  return out;
}

// ---- persistence ------------------------------------------------------------------------------

void Object::insertStuff(Persistency& store, int offset) {
  constexpr const char* self = "Object::insertStuff";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self,
                "Inserting persistent variables for " << fullTag() << " with offset = " << offset);
    store.insert(integers_, offset);
    store.insert(integerVectors_, offset);
    store.insert(quantities_, offset);
    store.insert(quantityVectors_, offset);
    store.insert(quantityMatrices_, offset);
    store.insert(strings_, offset);
    store.insert(stringVectors_, offset);
    VUREX_TRACE(verbosity_, 4, self, "Done with inserting persistent variables for " << fullTag());
  });
}

void Object::updateStuff(Persistency& store, int offset) {
  constexpr const char* self = "Object::updateStuff";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self,
                "Updating persistent variables for " << fullTag() << " with offset = " << offset);
    // With id 120 and offset 100 the tables are written for node 20. The read functions subtract
    // offset_ in the same way, so both offsets must agree for the values to be found again.
    const int nid = id_ - offset;
    store.update(nid);
    store.update(nid, integers_);
    store.updateVector(nid, integerVectors_);
    store.update(nid, quantities_);
    store.updateVector(nid, quantityVectors_);
    store.updateVector(nid, quantityMatrices_);
    store.update(nid, strings_);
    store.updateVector(nid, stringVectors_);
    VUREX_TRACE(verbosity_, 4, self, "Done with updating persistent variables for " << fullTag());
  });
}

// Restores quantities only; options are read separately by readOptions. The offset is the one
// stored in the object, not an argument as in the writing functions.
void Object::readQuantities(Persistency& store) {
  const int nid = id_ - offset_;
  store.read(nid, quantities_);
  store.read(nid, quantityVectors_);
  store.read(nid, quantityMatrices_);
}

// A null store is accepted and leaves the items as they are, whereas readQuantities needs a store.
void Object::readOptions(Persistency* store) {
  if (store == nullptr) {
    return;
  }
  const int nid = id_ - offset_;
  store->read(nid, integers_);
  store->read(nid, integerVectors_);
  store->read(nid, strings_);
  store->read(nid, stringVectors_);
}

// Exactly one source is asked: the store if there is one, otherwise the matching node of the
// original options, otherwise the defaults. The sources are not combined, so an option missing
// from the original takes defaultValue even if the defaults hold a setting for it.
int Object::retrieveInteger(Defaults& defaults, int id, Persistency* store, std::string name,
                            int lower, int upper, int defaultValue) {
  VUREX_TRACE(verbosity_, 3, "Object::retrieveInteger",
              "Parsing integer " << name << " with id " << static_cast<unsigned>(id) << " between "
                                 << lower << " and " << upper << " default = " << defaultValue);
  int value = 0;
  if (store != nullptr) {
    value = store->readInteger(id, name);
    VUREX_TRACE(verbosity_, 4, "Object::retrieveInteger",
                "value read from persistency = " << value);
  } else if (const Object* original = OriginalOptions::nodeAt(*this)) {
    const auto item = original->integers().find(name);
    value = item == original->integers().end() ? -1 : item->second->value();
    VUREX_TRACE(verbosity_, 4, "Object::retrieveInteger", "value of the original = " << value);
  } else {
    value = defaults.getInteger(name);
    VUREX_TRACE(verbosity_, 4, "Object::retrieveInteger", "value read from defaults = " << value);
  }
  // A number below zero counts as unset, so a negative setting cannot be passed in. Only
  // defaultValue itself may be negative, and it still has to pass the limits below.
  if (value < 0) {
    value = defaultValue;
  }
  // Both limits are exclusive: with lower 0 and upper 10 the values 1 to 9 pass, while 0 and 10
  // raise. The default takes the same test, so a setting of -1 with a default of 12 raises too.
  if (!(value > lower)) {
    throw ErrorRunTime("Object::retrieveInteger",
                       ("Integer parameter " + name + " = " + std::to_string(value) +
                        " must be stricly greater than " + std::to_string(lower))
                           .c_str());
  }
  if (!(value < upper)) {
    throw ErrorRunTime("Object::retrieveInteger",
                       ("Integer parameter " + name + " = " + std::to_string(value) +
                        " must be stricly smaller than " + std::to_string(upper))
                           .c_str());
  }
  VUREX_TRACE(verbosity_, 4, "Object::retrieveInteger", "Done, value = " << value);
  return value;
}

// Asks the same sources in the same order as retrieveInteger, with an empty text in the role of a
// negative number. The result is not checked against a list of permitted texts here.
std::string Object::retrieveString(Defaults& defaults, int id, Persistency* store, std::string name,
                                   std::string defaultValue) {
  VUREX_TRACE(verbosity_, 3, "Object::retrieveString",
              "Parsing string " << name << " with id " << static_cast<unsigned>(id)
                                << " default = " << defaultValue);
  std::string value;
  if (store != nullptr) {
    value = store->readString(id, name);
    VUREX_TRACE(verbosity_, 4, "Object::retrieveString", "value read from persistency = " << value);
  } else if (const Object* original = OriginalOptions::nodeAt(*this)) {
    const auto item = original->strings().find(name);
    if (item != original->strings().end()) value = item->second->value();
    VUREX_TRACE(verbosity_, 4, "Object::retrieveString", "value of the original = " << value);
  } else {
    value = defaults.getString(name);
    VUREX_TRACE(verbosity_, 4, "Object::retrieveString", "value read from defaults = " << value);
  }
  if (value.empty()) {
    value = std::move(defaultValue);
  }
  VUREX_TRACE(verbosity_, 4, "Object::retrieveString", "Done, value = " << value);
  return value;
}

// ---- snapshots
// -----------------------------------------------------------------------------------

void Object::shrinkTables() {
  integers_.shrinkToFit();
  integerVectors_.shrinkToFit();
  quantities_.shrinkToFit();
  quantityVectors_.shrinkToFit();
  quantityMatrices_.shrinkToFit();
  strings_.shrinkToFit();
  stringVectors_.shrinkToFit();
  // Children that are not Objects are passed over here, whereas push, pop and clear cast each
  // child with my_cast.
  for (auto& [tag, child] : children_)
    if (auto* object = dynamic_cast<Object*>(child.get())) object->shrinkTables();
}

void Object::push() {
  VUREX_TRACE(verbosity_, 3, "Object::push",
              "Entered for " << tag() << " with id " << static_cast<unsigned>(id_));
  // Each push adds a level, so pushes can be nested and pops undo them in reverse. Push at T =
  // 300, change to 350, push again and change to 400: the first pop restores 350 and the second
  // 300.
  snapshots_.emplace_back();
  std::map<std::string, double>& snapshot = snapshots_.back();
  for (const auto& [tag, quantity] : quantities_) {
    VUREX_TRACE(verbosity_, 4, "Object::push",
                "Saving " << quantity->fullTag() << " = " << quantity->value());
    // Only the plain numbers of single quantities are saved. Derivatives, vectors, matrices,
    // integers and strings are not part of a snapshot.
    snapshot[tag] = quantity->value();
  }
  // The children keep stacks of their own, so push and pop should be called on the same node;
  // otherwise the levels within the tree get out of step.
  for (auto& [tag, child] : children_) {
    my_cast<Object*>(child.get(), "Object::push")->push();
  }
  VUREX_TRACE(verbosity_, 4, "Object::push", "Done");
}

void Object::pop() {
  VUREX_TRACE(verbosity_, 3, "Object::pop",
              "Entered for " << tag() << " with id " << static_cast<unsigned>(id_));
  // Without a snapshot the call changes nothing and does not reach the children either.
  if (!snapshots_.empty()) {
    std::map<std::string, double>& snapshot = snapshots_.back();
    for (const auto& [tag, quantity] : quantities_) {
      const double number = snapshot[tag]; // 0 for a quantity registered after the push
      VUREX_TRACE(verbosity_, 4, "Object::pop",
                  "Retrieving " << quantity->fullTag() << " = " << number);
      quantity->scalar() = number; // value set, derivatives cleared
    }
    for (auto& [tag, child] : children_) {
      my_cast<Object*>(child.get(), "Object::pop")->pop();
    }
    // Removed last, because `snapshot` refers to this level while the quantities are restored.
    snapshots_.pop_back();
  }
  VUREX_TRACE(verbosity_, 4, "Object::pop", "Done");
}

void Object::clear() {
  VUREX_TRACE(verbosity_, 3, "Object::clear",
              "Entered for " << tag() << " with id " << static_cast<unsigned>(id_));
  // Drops all levels without restoring anything: the quantities keep their present values, and a
  // later pop finds nothing to do.
  snapshots_.clear();
  for (auto& [tag, child] : children_) {
    my_cast<Object*>(child.get(), "Object::clear")->clear();
  }
  VUREX_TRACE(verbosity_, 4, "Object::clear", "Done");
}
