#include "vurex/persistency/Item.h"

#include <array>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

namespace {

// A version 4 (random) UUID in its canonical lowercase 36-character form.
// The generator is made for this one UUID and seeded from the operating
// system's random source.
std::string newUuid() {
  boost::uuids::random_generator generator;
  return boost::uuids::to_string(generator());
}

double now() {
  return static_cast<double>(std::time(nullptr));
}

// Length in UTF-16 code units of a well-formed UTF-8 text: one per
// character, two for a character beyond the basic plane (4-byte form).
std::size_t utf16Length(const std::string& text) {
  std::size_t length = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++length;
    if (byte >= 0xF0) ++length;
  }
  return length;
}

// The store keeps tags in columns of 50 code units: a longer tag would be
// cut, and two tags that differ only after the cut would clash when read.
void requireTagLength(const char* function, const std::string& tag) {
  // No byte yields more than one code unit, so a short text needs no count.
  constexpr auto limit = static_cast<std::size_t>(Item::maxTagLength);
  if (tag.size() > limit && utf16Length(tag) > limit) {
    throw ErrorInvalidCharacter(function, "tag", tag.c_str(), Item::maxTagLength);
  }
}

const std::string& checkedTag(const std::string& tag) {
  if (!checkTagCharacters(tag)) {
    throw ErrorInvalidCharacter("Item::Item", "tag", tag.c_str());
  }
  requireTagLength("Item::Item", tag);
  return tag;
}

const std::string& checkedDescription(const std::string& description) {
  if (!checkDescriptionCharacters(description)) {
    throw ErrorInvalidCharacter("Item::Item", "description", description.c_str());
  }
  return description;
}

// The records of sharedTexts, found by both texts without copying them.
struct TextsKey {
  std::string_view tag;
  std::string_view description;
};

struct TextsHash {
  using is_transparent = void;
  std::size_t operator()(const TextsKey& k) const {
    const std::hash<std::string_view> h;
    return h(k.tag) * 31u ^ h(k.description);
  }
  std::size_t operator()(const Item::Texts& t) const {
    return (*this)(TextsKey{t.tag, t.description});
  }
};

struct TextsEqual {
  using is_transparent = void;
  static TextsKey key(const TextsKey& k) { return k; }
  static TextsKey key(const Item::Texts& t) { return TextsKey{t.tag, t.description}; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return key(a).tag == key(b).tag && key(a).description == key(b).description;
  }
};

} // namespace

// ---- Item -------------------------------------------------------------------

// One record per distinct pair, never freed (as the texts above).
const Item::Texts* Item::sharedTexts(const std::string& tag, const std::string& description) {
  static std::mutex mutex;
  static auto* const records = new std::unordered_set<Texts, TextsHash, TextsEqual>();
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = records->find(TextsKey{tag, description});
  if (found != records->end()) return &*found;
  return &*records->insert(Texts{tag, description}).first;
}

// One copy per distinct text, never freed (the set is not destroyed either,
// so items of static objects may outlive everything).
const std::string* Item::sharedText(const std::string& text) {
  static const std::string* const empty = new std::string();
  if (text.empty()) return empty;
  static std::mutex mutex;
  static auto* const texts = new std::unordered_set<std::string>();
  const std::lock_guard<std::mutex> lock(mutex);
  return &*texts->insert(text).first;
}

Item::Item(const std::string& tag, const std::string& description, Persistent* parent)
    : texts_(sharedTexts(checkedTag(tag), checkedDescription(description))), parent_(parent) {}

Item::Item(const Item& other) : texts_(other.texts_) {}

Item::Item(Item&& other) noexcept
    : texts_(other.texts_), parent_(other.isOwnParent() ? nullptr : other.parent_) {
  other.texts_ = sharedTexts(std::string(), std::string());
}

Item& Item::operator=(const Item& other) {
  texts_ = other.texts_;
  return *this;
}

Item& Item::operator=(Item&& other) noexcept {
  if (this != &other) {
    texts_ = other.texts_;
    other.texts_ = sharedTexts(std::string(), std::string());
    if (!other.isOwnParent()) {
      parent_ = other.parent_;
    }
  }
  return *this;
}

void Item::setStoredTexts(const std::string& tag, const std::string& description) {
  texts_ = sharedTexts(tag, description);
}

bool Item::isOwnParent() const {
  return parent_ != nullptr && static_cast<const Item*>(parent_) == this;
}

void Item::setTag(const std::string& tag) {
  if (!checkNameCharacters(tag)) {
    throw ErrorInvalidCharacter("Item::setTag", "tag", tag.c_str());
  }
  requireTagLength("Item::setTag", tag);
  texts_ = sharedTexts(tag, texts_->description);
}

void Item::setDescription(const std::string& description) {
  if (!checkDescriptionCharacters(description)) {
    throw ErrorInvalidCharacter("Item::setDescription", "description", description.c_str());
  }
  texts_ = sharedTexts(texts_->tag, description);
}

std::string Item::fullTag() const {
  if (parent_ != nullptr && !isOwnParent()) {
    return parent_->fullTag() + ":" + texts_->tag;
  }
  return texts_->tag;
}

// ---- Persistent -------------------------------------------------------------

Persistent::Persistent(const std::string& tag, const std::string& description, Persistent* parent,
                       int id)
    : Item(tag, description, parent), id_(id), uuid_(newUuid()), createdAt_(now()) {
  if (parent_ == nullptr) {
    parent_ = this;
  }
}

Persistent::Persistent(const Persistent& other) : Item(other), id_(other.id_), createdAt_(now()) {
  if (other.isOwnParent()) {
    parent_ = this;
  }
}

Persistent& Persistent::operator=(const Persistent& other) {
  if (other.isOwnParent()) {
    parent_ = this;
  }
  return *this;
}

Persistent& Persistent::operator=(Persistent&& other) noexcept {
  if (this == &other) {
    return *this;
  }
  const bool root = other.isOwnParent();
  Item::operator=(std::move(other));
  if (root) {
    parent_ = this;
  }
  other.id_ = 0;
  other.parent_ = nullptr;
  return *this;
}
