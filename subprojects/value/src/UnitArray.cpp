#include "vurex/value/Units.h"

#include <atomic>
#include <cassert>
#include <charconv>
#include <limits>
#include <mutex>
#include <ostream>
#include <unordered_map>
#include <utility>

int& UnitArray::operator[](int i) {
  assert(i >= 0);
  assert(i < ndimensions);
  return e_[i];
}

const int& UnitArray::operator[](int i) const {
  assert(i >= 0);
  assert(i < ndimensions);
  return e_[i];
}

void UnitArray::toString(const UnitArray& units, std::string& out) {
  out.clear();
  if (units.isInvalid()) {
    out = "[invalid unit]";
    return;
  }
  for (int i = 0; i < ndimensions; ++i) {
    const int e = units.e_[i];
    if (e == 0) continue;
    if (!out.empty()) out += ' ';
    out += baseUnitSymbols[i];
    if (e != 1) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, e).ptr;
      out += '^';
      out.append(digits, end);
    }
  }
}

const std::string& UnitArray::toStringStatic(const UnitArray& units) {
  static std::string text;
  toString(units, text);
  return text;
}

std::ostream& operator<<(std::ostream& out, const UnitArray& units) {
  std::string text;
  UnitArray::toString(units, text);
  return out << text;
}

// ---- InternedUnits --------------------------------------------------------------
// The records live in chunks that are allocated once and never moved, found
// through a fixed array of chunk pointers; a record is written before its
// number is handed out, under the table's lock. The first chunk is constant
// initialised with the two fixed records, so values built by static
// initialisers of any translation unit find them.

namespace {

constexpr std::uint32_t chunkBits = 10;
constexpr std::uint32_t chunkSize = 1u << chunkBits;
constexpr std::uint32_t maxChunks = 64; // 65,536 records, the numbers a uint16_t holds

struct Chunk {
  UnitArray records[chunkSize];
};

// Every record adimensional but the no-units marker at 1 (records are
// written before they are handed out, so the rest are placeholders).
template <std::size_t... I>
constexpr Chunk firstChunk(std::index_sequence<I...>) {
  return Chunk{{UnitArray(I == 1 ? invalidUnits : 0)...}};
}
constexpr Chunk firstChunk() {
  return firstChunk(std::make_index_sequence<chunkSize>());
}

constinit Chunk chunk0 = firstChunk();
constinit std::atomic<const Chunk*> chunks[maxChunks] = {&chunk0};

struct UnitArrayHash {
  std::size_t operator()(const UnitArray& u) const {
    std::size_t h = 1469598103934665603ull;
    for (int i = 0; i < ndimensions; ++i)
      h = (h ^ static_cast<std::size_t>(static_cast<std::uint32_t>(u[i]))) * 1099511628211ull;
    return h;
  }
};

// The table's index and its lock, built on first use and never destroyed
// (values of static objects may be combined after the end of main).
struct Table {
  std::mutex mutex;
  std::unordered_map<UnitArray, std::uint16_t, UnitArrayHash> index{{UnitArray(0), 0},
                                                                    {UnitArray(invalidUnits), 1}};
  std::uint32_t count = 2;
};

Table& table() {
  static Table* const t = new Table();
  return *t;
}

// The record of `units` from the shared table, added where it is new.
std::uint16_t lookUpOrAdd(const UnitArray& units) {
  Table& t = table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto found = t.index.find(units);
  if (found != t.index.end()) return found->second;
  const std::uint32_t index = t.count;
  const std::uint32_t c = index >> chunkBits;
  if (c >= maxChunks)
    throw ErrorUnit("InternedUnits::indexOf", "too many distinct units",
                    UnitArray::toStringStatic(units).c_str());
  if (chunks[c].load(std::memory_order_relaxed) == nullptr)
    chunks[c].store(new Chunk(firstChunk()), std::memory_order_release);
  const_cast<Chunk*>(chunks[c].load(std::memory_order_relaxed))->records[index & (chunkSize - 1)] =
      units;
  t.index.emplace(units, static_cast<std::uint16_t>(index));
  ++t.count;
  return static_cast<std::uint16_t>(index);
}

} // namespace

const UnitArray& InternedUnits::record(std::uint16_t index) {
  return chunks[index >> chunkBits]
      .load(std::memory_order_acquire)
      ->records[index & (chunkSize - 1)];
}

// A model's results take the same few units over and over: a direct-mapped
// per-thread cache of the numbers handed out (each names its record for
// ever) answers them without the lock and the shared table.
std::uint16_t InternedUnits::indexOf(const UnitArray& units) {
  struct Entry {
    UnitArray units{invalidUnits}; // an empty entry holds the marker's own record
    std::uint16_t index = invalidIndex;
  };
  constexpr int cacheBits = 6;
  constexpr int hashBits = std::numeric_limits<std::size_t>::digits;
  thread_local Entry cache[1u << cacheBits];
  Entry& entry = cache[UnitArrayHash{}(units) >> (hashBits - cacheBits)];
  if (entry.units == units) return entry.index;
  const std::uint16_t index = lookUpOrAdd(units);
  entry = Entry{units, index};
  return index;
}

std::size_t InternedUnits::recordCount() {
  Table& t = table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  return t.count;
}

// Products and quotients repeat the same few pairs of units over and over:
// a direct-mapped per-thread cache answers them without the lock.
InternedUnits InternedUnits::combine(InternedUnits a, InternedUnits b, bool subtract) {
  struct Entry {
    std::uint64_t key; // a, b and the operation; 0 (a sum of two adimensionals) never comes
    std::uint16_t result;
  };
  constexpr std::uint64_t cacheSize = 256;
  thread_local Entry cache[cacheSize] = {};
  const std::uint64_t key =
      std::uint64_t{a.index_} << 17 | std::uint64_t{b.index_} << 1 | (subtract ? 1u : 0u);
  Entry& entry = cache[(key * 0x9E3779B97F4A7C15ull) >> 56];
  if (entry.key == key) return InternedUnits(entry.result);
  UnitArray units(a.array());
  if (subtract)
    units -= b.array();
  else
    units += b.array();
  const InternedUnits result(units);
  entry = Entry{key, result.index_};
  return result;
}
