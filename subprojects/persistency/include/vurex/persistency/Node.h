#pragma once
// Node: the element of the object tree.
//
// A node carries its registered type name, owns its children by tag
// (iterated in byte-wise tag order) and takes part in one id scheme:
//   - a node's subtree owns the contiguous ids id_ .. maxId_; children get
//     ids in creation order (depth-first pre-order of creation), and a new
//     descendant shifts every later range of the tree up by one;
//   - stored id = id_ - offset_. Inserting gives every node of a tree the
//     same offset, so a tree is stored as one block of rows starting at the
//     root's stored id. Restoring gives every node the offset to its own row:
//     a stored block may have gaps (a part removed), the in-memory ids have
//     none.
// A root is its own parent and its own root. The value items of a node
// belong to Object; in Node the operations that handle them do nothing.

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/Item.h"
#include "vurex/persistency/TypeDescriptor.h"
#include "vurex/utility/Diagnostic.h"

class Persistency;
class StoreImage;

class Node : public Persistent, public virtual Diagnostic {
 public:
  using Children = std::map<std::string, std::unique_ptr<Node>>;

  // --- construction -----------------------------------------------------------
  // Without a store: a new node with the tag and description of `defaults`
  // (character-checked) and id `id`. With a store: the node is read back from
  // stored row `id` together with its whole subtree (children created through
  // the node factory). A stored child outside its parent's id block (also
  // any PARENT cycle) or a nesting deeper than maxRestoreDepth raises
  // ErrorRunTime naming the stored id.
  Node(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  // Deep copy: same tags, types, ids, own icons and structure; children are
  // cloned (so model children become plain nodes); the UUIDs are empty.
  Node(const Node& other);
  ~Node() override;

  // Levels of nesting a restored tree may have (root included).
  static constexpr int maxRestoreDepth = 100;

  // --- identity and ids -------------------------------------------------------
  const std::string& type() const override { return type_; }
  void shiftIds(int a) override;
  int rootId() const override;
  int range() const override;
  int newId() override;
  int parentId() const;
  int maxId() const { return maxId_; }
  int offset() const { return offset_; }
  Node* root() const { return root_; }
  // This node and its descendants in pre-order (children in tag order).
  std::vector<Node*> subtree();

  // --- store operations ---------------------------------------------------------
  // Inserts the subtree as a new block at the store's first free id; returns
  // that stored id. The id is taken and the block written in one transaction
  // that holds the store's id-allocation lock (Persistency::insertNodes).
  int insert(Persistency& store) override;
  // Inserts with the given offset; returns the transaction depth left.
  int insert(Persistency& store, int offset);
  // Writes the values of the subtree in one transaction that holds the
  // store's write lock (Persistency::updateNodes, given the image kept by
  // this node or its nearest ancestor that has one); returns the node's
  // stored id. The image is dropped when the write fails or is not yet
  // committed.
  int update(Persistency& store) override;
  // Returns the transaction depth left; the offset argument is not used.
  int update(Persistency& store, int offset);
  // Reads the quantities of the subtree again, as one block read.
  void restore(Persistency& store) override;
  // What the store held of this node's block when it was last read or
  // written through this node (see StoreImage); null when unknown.
  void setStoreImage(std::shared_ptr<StoreImage> image) { storeImage_ = std::move(image); }
  // Removes the node's stored block.
  void remove(Persistency& store) override;
  virtual void insertStuff(Persistency& store, int offset);
  virtual void updateStuff(Persistency& store, int offset);
  virtual void readQuantities(Persistency& store);
  // Does nothing without a store.
  virtual void readOptions(Persistency* store);

  // --- tree -------------------------------------------------------------------
  // Creates a child of registered type `type` under the tag of `defaults`.
  Node& addChild(const std::string& type, const Defaults& defaults);
  // Stores a clone of `child`, linked to this node; ids are not changed.
  Node& addChild(const Node& child);
  // Stores `child` itself, linked to this node.
  Node& addChild(std::unique_ptr<Node> child);
  // A tag or tags joined by ":".
  Node& child(const std::string& path);
  const Node& child(const std::string& path) const;
  bool hasChild(const std::string& tag) const;
  // Hands the child over; its parent and root links are left as they were.
  std::unique_ptr<Node> prune(const std::string& tag);
  // The node of the subtree whose id is `id`.
  Node& search(int id);
  std::size_t childrenCount() const { return children_.size(); }
  const Children& children() const { return children_; }

  // --- copy and assignment ----------------------------------------------------
  virtual std::unique_ptr<Node> clone() const;
  virtual Node& operator=(Node&& other);
  virtual Node& operator=(const Node& other);

  // --- output -----------------------------------------------------------------
  // JSON dump of the subtree; no line end after the closing brace.
  virtual std::ostream& printJson(std::ostream& out, int level) const;

  // --- icons ------------------------------------------------------------------
  void setIcon(const std::string& name, double width, double height);
  // The own icon's, or else the one registered for the type.
  double iconWidth() const;
  double iconHeight() const;
  // Icon name with ".png" or ".svg".
  std::string iconFile(bool png) const;

 protected:
  // Adds 1 to id_ and maxId_ of this node and of every node below it.
  void incrementIds();
  // Checks the stored children (stored id, type) of stored object `storedId`,
  // whose block holds `storedRange` ids, before they are restored.
  void requireSoundNesting(int storedId, int storedRange,
                           const std::vector<std::pair<int, std::string>>& children) const;
  // Links this node and its descendants to `root`.
  void setRootRecursive(Node* root);
  // Writes the members up to "parent" without the trailing line break.
  void printJsonHead(std::ostream& out, int level) const;
  // Writes ",", a line end and the "children" member (nothing without
  // children); `trailingBlank` adds a blank after its closing brace.
  void printJsonChildren(std::ostream& out, int level, bool trailingBlank) const;

  int maxId_ = 0;
  Node* root_ = nullptr; // non-owning
  std::string type_;
  int offset_ = 0;
  std::unique_ptr<IconInfo> icon_;
  Children children_;
  // Not copied: a copy is not stored where its original is.
  std::shared_ptr<StoreImage> storeImage_;
};

// Writes node.printJson(out, 0).
std::ostream& operator<<(std::ostream& out, const Node& node);
