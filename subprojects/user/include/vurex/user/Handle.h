#pragma once
// Vurex::User::Handle: the identity card of one stored object, its row of
// the store's node table (id, UUID, type, tag, description and the two
// times). A handle read by id opens the "persistency" data source, reads the
// row and closes it again; when the row cannot be read the handle stays
// usable with the UUID "invalid", so the case operation that follows finds
// no model. A store that holds no row of that id is left to the command to
// tell (isMissing); any other failure is reported on standard error.

#include <string>
#include <string_view>

namespace Vurex::User {

// The record a handle owns; a copy of a handle copies it.
struct HandleData {
  int id = 0;
  std::string uuid;
  std::string type;
  std::string tag;
  std::string description;
  double created_at = 0.0;
  double updated_at = 0.0;
};

class Handle {
 public:
  // Reads the row of stored object `id`; never throws (see above).
  explicit Handle(int id);
  // From all seven fields; no store access.
  Handle(int id, std::string uuid, std::string type, std::string tag, std::string description,
         double createdAt, double updatedAt);

  int id() const { return data_.id; }
  std::string uuid() const { return data_.uuid; }
  std::string type() const { return data_.type; }
  std::string tag() const { return data_.tag; }
  std::string description() const { return data_.description; }
  double createdAt() const { return data_.created_at; }
  double updatedAt() const { return data_.updated_at; }

  // True when the UUID has the canonical lower-case form.
  bool isValid() const { return isCanonicalUuid(data_.uuid); }
  // True when the row was not read because the store holds none of that id.
  bool isMissing() const { return missing_; }

  // The stored ids of the object's parent and of the root of its tree, the
  // case it belongs to. A case is its own parent; so is a handle built from
  // fields or whose row was not read.
  int parentId() const { return parent_; }
  int rootId() const { return root_; }
  bool isCase() const { return parent_ == data_.id; }

  // 36 characters, "-" at positions 8, 13, 18 and 23, every other character
  // a decimal digit or one of a to f (upper case does not count).
  static bool isCanonicalUuid(std::string_view text);

  // The handle of a failed creation or duplication: id -1, UUID "invalid".
  static Handle invalid();

 private:
  HandleData data_;
  int parent_ = 0;
  int root_ = 0;
  bool missing_ = false;
};

} // namespace Vurex::User
