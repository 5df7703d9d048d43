#include "vurex/persistency/Item.h"

#include <array>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <ctime>
#include <mutex>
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


const std::string* checkedTag(const std::string& tag) {
  if (!checkTagCharacters(tag)) {
    throw ErrorInvalidCharacter("Item::Item", "tag", tag.c_str());
  }
  requireTagLength("Item::Item", tag);
  return Item::sharedText(tag);
}

const std::string* checkedDescription(const std::string& description) {
  if (!checkDescriptionCharacters(description)) {
    throw ErrorInvalidCharacter("Item::Item", "description", description.c_str());
  }
  return Item::sharedText(description);
}

} // namespace

// ---- Item -------------------------------------------------------------------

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
    : tag_(checkedTag(tag)), description_(checkedDescription(description)), parent_(parent) {}

Item::Item(const Item& other) : tag_(other.tag_), description_(other.description_) {}

Item::Item(Item&& other) noexcept
    : tag_(other.tag_), description_(other.description_),
      parent_(other.isOwnParent() ? nullptr : other.parent_) {
  other.tag_ = sharedText(std::string());
  other.description_ = other.tag_;
}

Item& Item::operator=(const Item& other) {
  tag_ = other.tag_;
  description_ = other.description_;
  return *this;
}

Item& Item::operator=(Item&& other) noexcept {
  if (this != &other) {
    tag_ = other.tag_;
    description_ = other.description_;
    other.tag_ = sharedText(std::string());
    other.description_ = other.tag_;
    if (!other.isOwnParent()) {
      parent_ = other.parent_;
    }
  }
  return *this;
}

void Item::setStoredTexts(const std::string& tag, const std::string& description) {
  tag_ = sharedText(tag);
  description_ = sharedText(description);
}

bool Item::isOwnParent() const {
  return parent_ != nullptr && static_cast<const Item*>(parent_) == this;
}

void Item::setTag(const std::string& tag) {
  if (!checkNameCharacters(tag)) {
    throw ErrorInvalidCharacter("Item::setTag", "tag", tag.c_str());
  }
  requireTagLength("Item::setTag", tag);
  tag_ = sharedText(tag);
}

void Item::setDescription(const std::string& description) {
  if (!checkDescriptionCharacters(description)) {
    throw ErrorInvalidCharacter("Item::setDescription", "description", description.c_str());
  }
  description_ = sharedText(description);
}

std::string Item::fullTag() const {
  if (parent_ != nullptr && !isOwnParent()) {
    return parent_->fullTag() + ":" + *tag_;
  }
  return *tag_;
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
