#pragma once
// The seven value tables of an Object, as the object and the store see them.
//
// A table maps the tag of a value item to the item itself, ordered by the
// byte-wise order of the tags; every walk over a table (storing, reading,
// snapshots, JSON) follows that order. The tables hold non-owning pointers:
// the items are data members of the model object that registers them.
//
// A table is one sorted array of (tag, item) pairs rather than a tree of
// nodes: an object registers its few dozen items once, while it is built,
// and is walked and searched many times after. The tags are the items'
// shared copies (Item::sharedText), so an entry is two pointers and a table
// one allocation.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Item.h"

class Integer;
class IntegerVector;
class Quantity;
class QuantityVector;
class QuantityMatrix;
class String;
class StringVector;

template <class T>
class TagTable {
  struct Slot {
    const std::string* tag; // shared copy, never null
    T* item;
  };

 public:
  // What an iterator shows, as a map's element would: `first` the tag,
  // `second` the item.
  struct Entry {
    const std::string& first;
    T* second;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;

    const_iterator() = default;
    Entry operator*() const { return Entry{*slot_->tag, slot_->item}; }
    // Holds the entry that `->` reaches.
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    const_iterator& operator++() {
      ++slot_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++slot_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.slot_ == b.slot_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.slot_ != b.slot_;
    }

   private:
    friend class TagTable;
    explicit const_iterator(const Slot* slot) : slot_(slot) {}
    const Slot* slot_ = nullptr;
  };
  using iterator = const_iterator;

  TagTable() = default;
  // A table of the given pairs (a later pair of the same tag replaces an
  // earlier one).
  TagTable(std::initializer_list<std::pair<std::string, T*>> entries) {
    slots_.reserve(entries.size());
    for (const auto& [tag, item] : entries)
      operator[](tag) = item;
  }

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  const_iterator begin() const { return const_iterator(slots_.data()); }
  const_iterator end() const { return const_iterator(slots_.data() + slots_.size()); }

  const_iterator find(const std::string& tag) const {
    const Slot* slot = lowerBound(tag);
    return slot != endSlot() && *slot->tag == tag ? const_iterator(slot) : end();
  }
  // Gives back the room the array kept for more entries; an object calls it
  // once it has registered its items.
  void shrinkToFit() { slots_.shrink_to_fit(); }

  std::size_t count(const std::string& tag) const { return find(tag) == end() ? 0 : 1; }
  bool contains(const std::string& tag) const { return find(tag) != end(); }

  // The item registered under `tag`; raises std::out_of_range when there is
  // none.
  T* at(const std::string& tag) const {
    const auto it = find(tag);
    if (it == end()) throw std::out_of_range("TagTable::at: no item " + tag);
    return it->second;
  }

  // The item registered under `tag`, a null one added when there is none.
  T*& operator[](const std::string& tag) {
    Slot* slot = const_cast<Slot*>(lowerBound(tag));
    if (slot != endSlot() && *slot->tag == tag) return slot->item;
    return insertAt(slot, Item::sharedText(tag), nullptr);
  }
  // Registers `item` under `tag`, a shared text (Item::sharedText) that
  // outlives the table; a present tag is given the new item.
  void assign(const std::string* tag, T* item) {
    Slot* slot = const_cast<Slot*>(lowerBound(*tag));
    if (slot != endSlot() && *slot->tag == *tag)
      slot->item = item;
    else
      insertAt(slot, tag, item);
  }

 private:
  const Slot* endSlot() const { return slots_.data() + slots_.size(); }
  const Slot* lowerBound(const std::string& tag) const {
    return std::lower_bound(slots_.data(), endSlot(), tag,
                            [](const Slot& slot, const std::string& t) { return *slot.tag < t; });
  }
  T*& insertAt(const Slot* at, const std::string* tag, T* item) {
    const auto index = static_cast<std::size_t>(at - slots_.data());
    return slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(index), Slot{tag, item})
        ->item;
  }

  std::vector<Slot> slots_;
};

using IntegerTable = TagTable<Integer>;               // table I
using IntegerVectorTable = TagTable<IntegerVector>;   // table IV
using QuantityTable = TagTable<Quantity>;             // table Q
using QuantityVectorTable = TagTable<QuantityVector>; // table QV
using QuantityMatrixTable = TagTable<QuantityMatrix>; // table QM
using StringTable = TagTable<String>;                 // table S
using StringVectorTable = TagTable<StringVector>;     // table SV
