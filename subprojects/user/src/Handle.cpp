/*
 * Holds the identity data of a stored object, read from the store by id or supplied by the caller.
 * A failed read leaves placeholder data under the requested id, and missing_ separates an absent
 * row from other failures.
 */
#include "vurex/user/Handle.h"

#include <utility>

#include "Support.h"

namespace Vurex::User {

Handle::Handle(int id) : parent_(id), root_(id) {
  data_.id = id;
  try {
    auto store = detail::openStore();
    store->retrieveObject(id, data_.uuid, data_.tag, data_.description, data_.type, parent_, root_,
                          data_.created_at, data_.updated_at);
  } catch (...) {
    // An id without a row is the user's slip, told by the command in its
    // own terms; any other failure is reported as it is.
    missing_ = detail::provenMissing(id);
    if (!missing_) detail::reportCurrentException("Vurex::User::Handle::Handle");
    // The read fills these members by reference and may stop partway, so they are reset together.
    data_ = HandleData{id, "invalid", "", "", "", 0.0, 0.0};
    parent_ = root_ = id;
  }
}

Handle::Handle(int id, std::string uuid, std::string type, std::string tag, std::string description,
               double createdAt, double updatedAt)
    : data_{id,        std::move(uuid), std::move(type), std::move(tag), std::move(description),
            createdAt, updatedAt},
      parent_(id), root_(id) {}

// Accepts 36 characters with hyphens at indices 8, 13, 18 and 23 and lower-case hex digits
// elsewhere; upper case is refused.
bool Handle::isCanonicalUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

Handle Handle::invalid() {
  return Handle(-1, "invalid", "", "", "", 0.0, 0.0);
}

} // namespace Vurex::User
