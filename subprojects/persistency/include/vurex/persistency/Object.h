#pragma once
// Object: a Node that carries named values.
//
// The value items (quantities, integers, texts and their vectors) are data
// members of the concrete class, which registers each of them in one of seven
// tables by tag (I, IV, Q, QV, QM, S, SV). Through the tables an object is
// stored and restored item by item, dumped as JSON and addressed by paths:
//
//   path      := [child "."]* tag [index]
//   index     := "[" i "]" | "[" i "][" j "]" | "[" i "," j "]"   (Q only: two indices)
//              | "[" component "]" | "[" i "," component "]"      (Q only)
//
// "stage.n" is item n of child stage; "n[2]" is the item registered as n[2]
// (see addIntegers) or else element 2 of vector n. Component names are
// resolved by the virtual Q(tag, component) forms: an Object gives them no
// meaning and returns a zero; models override them with the component list.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "vurex/persistency/Node.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Tables.h"
#include "vurex/persistency/TypeVector.h"

class Object : public Node {
 public:
  using Value = Vurex::Value;

  // --- construction -----------------------------------------------------------
  // The Node part from the same arguments (with a store, the node reads its
  // row and its subtree); type name "Object"; empty tables.
  Object(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  // A copy would share the source's items; Node::clone copies the tree.
  Object(const Object&) = delete;
  ~Object() override;

  const std::string& type() const override { return typeName_; }

  // --- registration (the object becomes the item's parent; a present tag is
  // replaced) -------------------------------------------------------------------
  void addInteger(Integer& item);
  void addIntegerVector(IntegerVector& item);
  void addQuantity(Quantity& item);
  void addString(String& item);
  void addStringVector(StringVector& item);
  // Fill an empty member vector with n items tag[0] .. tag[n-1] of the given
  // value and register them; a vector that already holds n items is only
  // registered again. Quantities are declared with the given sign (and, where
  // given, with the flags of `role` alone, as the items a calculation sets),
  // or as absolute items bounded to the given range.
  void addIntegers(std::vector<Integer>& items, const std::string& tag,
                   const std::string& description, int n, int value);
  void addQuantities(std::vector<Quantity>& items, const std::string& tag,
                     const std::string& description, int n, Value value,
                     Sign sign = Sign::absolute);
  void addQuantities(std::vector<Quantity>& items, const std::string& tag,
                     const std::string& description, int n, Value value, Role role,
                     Sign sign = Sign::absolute);
  void addQuantities(std::vector<Quantity>& items, const std::string& tag,
                     const std::string& description, int n, Value value, Range range);
  void addStrings(std::vector<String>& items, const std::string& tag,
                  const std::string& description, int n, std::string value);
  // Declares that the absolute item `item`, registered by whatever means,
  // must lie in `range`.
  static void declareRange(Quantity& item, Range range);

  // --- lookups ----------------------------------------------------------------
  // The item of type T (Integer, IntegerVector, Quantity, QuantityVector,
  // QuantityMatrix, String, StringVector) at a dotted path.
  template <class T>
  T& element(const std::string& path);
  template <class T>
  const T& element(const std::string& path) const;
  // The child `tag` as an Object; at(tag, i) is the child "tag[i]".
  Object& at(const std::string& tag);
  const Object& at(const std::string& tag) const;
  Object& at(const std::string& tag, int index);
  const Object& at(const std::string& tag, int index) const;

  int& I(const std::string& path);
  const int& I(const std::string& path) const;
  std::string& S(const std::string& path);
  const std::string& S(const std::string& path) const;
  Value& Q(const std::string& path);
  const Value& Q(const std::string& path) const;

  int& I(const std::string& tag, int i);
  const int& I(const std::string& tag, int i) const;
  std::string& S(const std::string& tag, int i);
  const std::string& S(const std::string& tag, int i) const;
  Value& Q(const std::string& tag, int i);
  const Value& Q(const std::string& tag, int i) const;
  Value& Q(const std::string& tag, int row, int column);
  const Value& Q(const std::string& tag, int row, int column) const;

  // Component-indexed forms. Here: a zero without units, reset on every call
  // (so writes through the reference never reach later callers), whatever
  // the tables hold.
  virtual Value& Q(const std::string& tag, int row, std::string component);
  virtual Value& Q(const std::string& tag, std::string component);

  // Whether table Q holds the tag (this object only).
  bool hasQuantity(const std::string& tag) const;

  // --- copying ------------------------------------------------------------------
  // Copies the values of the quantities (and quantity vectors and matrices)
  // whose tags both objects hold.
  void copyQuantities(const Object& other);
  // Node copy assignment, type name, then copyQuantities.
  Object& operator=(const Object& other);
  // The other node must be an Object (else ErrorDynamicCast); the move form
  // copies too and leaves the other as it was.
  Node& operator=(const Node& other) override;
  Node& operator=(Node&& other) override;

  // --- description and output ---------------------------------------------------
  // Tag, description and the current values of the integer and string
  // options that the type's descriptor lists.
  Defaults currentDefaults() const;
  std::ostream& printJson(std::ostream& out, int level) const override;

  // --- persistence ----------------------------------------------------------------
  void insertStuff(Persistency& store, int offset) override;
  void updateStuff(Persistency& store, int offset) override;
  void readQuantities(Persistency& store) override;
  void readOptions(Persistency* store) override;

  // An integer option for a constructor: from the store when restoring, from
  // the node at the same place of the original while a tree is built again
  // after one (OriginalOptions), else from `defaults`; a missing (negative)
  // value gives `defaultValue`. Raises ErrorRunTime unless
  // lower < value < upper.
  int retrieveInteger(Defaults& defaults, int id, Persistency* store, std::string name, int lower,
                      int upper, int defaultValue);
  // A string option for a constructor, found as an integer option is; an
  // empty value gives `defaultValue`.
  std::string retrieveString(Defaults& defaults, int id, Persistency* store, std::string name,
                             std::string defaultValue);

  // --- snapshots of the quantities' numbers (in memory only) ----------------------
  // One new snapshot per object of the subtree.
  void push();
  // Restores the numbers of the last snapshot (derivatives cleared) and drops
  // it; with no snapshot nothing happens, not even in the children.
  void pop();
  // Drops all snapshots of the subtree.
  void clear();

  // --- tables ---------------------------------------------------------------------
  // Fits the tables of the subtree to the items registered: a model calls it
  // once it is built (a later registration only grows a table again).
  void shrinkTables();
  const IntegerTable& integers() const { return integers_; }
  const IntegerVectorTable& integerVectors() const { return integerVectors_; }
  const QuantityTable& quantities() const { return quantities_; }
  const QuantityVectorTable& quantityVectors() const { return quantityVectors_; }
  const QuantityMatrixTable& quantityMatrices() const { return quantityMatrices_; }
  const StringTable& strings() const { return strings_; }
  const StringVectorTable& stringVectors() const { return stringVectors_; }

 protected:
  std::string typeName_ = "Object";
  std::vector<std::map<std::string, double>> snapshots_; // a stack: empty costs nothing
  IntegerTable integers_;
  IntegerVectorTable integerVectors_;
  QuantityTable quantities_;
  QuantityVectorTable quantityVectors_;
  QuantityMatrixTable quantityMatrices_;
  StringTable strings_;
  StringVectorTable stringVectors_;

 private:
  template <class T>
  const TagTable<T>& table() const;
};
