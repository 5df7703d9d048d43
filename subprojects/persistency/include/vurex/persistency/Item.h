#pragma once
// Item: everything that has a name in a model (a short tag, a free
// description, a link to the node that holds it).
// Persistent: an item that can live in a store (id, UUID, time stamps) and
// the id bookkeeping that Node implements.
//
// Tags are joined with ":" from the root down into full tags (C:M1:T), which
// name an object uniquely within its tree. A root is its own parent.
//
// Every instance of a model class has items of the same tags and
// descriptions ("T", "Temperature"), so an item refers to one shared record
// of its two texts, kept for the life of the process, instead of owning
// copies.

#include <string>

class Persistency;
class Persistent;

class Item {
 public:
  // Longest tag, in UTF-16 code units (the store's tag columns).
  static constexpr int maxTagLength = 50;

  // Checks the tag (checkTagCharacters, then at most maxTagLength) and then
  // the description (checkDescriptionCharacters); raises
  // ErrorInvalidCharacter on failure.
  Item(const std::string& tag, const std::string& description, Persistent* parent);
  // The copy has no parent.
  Item(const Item& other);
  // Takes over tag, description and parent link (none when the source is
  // its own parent); the source's texts become empty.
  Item(Item&& other) noexcept;
  // Copies tag and description; the parent link stays.
  Item& operator=(const Item& other);
  // Takes over tag and description and the source's parent link, except
  // that a source that is its own parent leaves the link as it was.
  Item& operator=(Item&& other) noexcept;
  virtual ~Item() = default;

  // Type name of the item ("Quantity", "String", ... or a node's type).
  virtual const std::string& type() const = 0;

  const std::string& tag() const { return texts_->tag; }
  const std::string& description() const { return texts_->description; }
  Persistent* parent() const { return parent_; }

  // Checks with checkNameCharacters, which also admits "." and ":", and the
  // length as the constructor does.
  void setTag(const std::string& tag);
  void setDescription(const std::string& description);

  // Parent's full tag, ":" and the own tag; a free item or a root gives its
  // own tag.
  std::string fullTag() const;

  // The process-wide shared copy of `text`, kept for the life of the process.
  static const std::string* sharedText(const std::string& text);

  // The two texts of an item, one record per distinct pair.
  struct Texts {
    std::string tag;
    std::string description;
  };
  // The process-wide record of the two texts, kept for the life of the
  // process.
  static const Texts* sharedTexts(const std::string& tag, const std::string& description);

 protected:
  // Objects register their value items and become their parent.
  friend class Object;

  bool isOwnParent() const;
  // Takes texts as they are, without the checks of the constructor (texts
  // read back from a store).
  void setStoredTexts(const std::string& tag, const std::string& description);
  // The shared copy of the tag (it outlives every table that holds it).
  const std::string* sharedTag() const { return &texts_->tag; }

  const Texts* texts_;           // shared record, never null
  Persistent* parent_ = nullptr; // non-owning
};

class Persistent : public Item {
 public:
  // Item constructor with its checks, then a new random (version 4) UUID and
  // the current time; a null parent makes the object its own parent.
  Persistent(const std::string& tag, const std::string& description, Persistent* parent, int id);
  // Item copy, same id, empty UUID, new creation time; a root stays a root,
  // anything else has no parent until it is attached.
  Persistent(const Persistent& other);
  // Only keeps a root a root: tag, description, id, UUID and times stay.
  Persistent& operator=(const Persistent& other);
  // Item move assignment; a root source makes the target a root; the source
  // loses its id (0) and its parent link.
  Persistent& operator=(Persistent&& other) noexcept;
  ~Persistent() override = default;

  // --- id bookkeeping and store operations (implemented by Node) ----------
  virtual void shiftIds(int a) = 0;
  virtual int rootId() const = 0;
  virtual int range() const = 0;
  virtual int newId() = 0;
  virtual int insert(Persistency& store) = 0;
  virtual int update(Persistency& store) = 0;
  virtual void restore(Persistency& store) = 0;
  virtual void remove(Persistency& store) = 0;

  int id() const { return id_; }
  std::string uuid() const { return uuid_; }
  double createdAt() const { return createdAt_; }
  double updatedAt() const { return updatedAt_; }

 protected:
  int id_ = 0;
  std::string uuid_;
  double createdAt_ = 0.0;
  double updatedAt_ = 0.0;
};
