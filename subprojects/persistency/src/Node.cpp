/*
 * Builds, copies, numbers, stores and prints a tree of model nodes. A node owns its children by
 * tag and covers the id block from id_ to maxId_, in which its descendants lie; newId widens that
 * block and moves later nodes up. The constructor either makes a fresh node or reads a stored one
 * with its children through NodeFactory. For store work, offset_ leads from an in-memory id to its
 * row (row = id_ - offset_), and storeImage_ keeps what the store last saw of a block, for update
 * to pass on.
 */
#include "vurex/persistency/Node.h"

#include <cassert>
#include <ostream>
#include <utility>
#include <vector>

#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using Vurex::Utility::jsonEscape;
using Vurex::Utility::withCallerTrail;

// ---- construction -------------------------------------------------------------

Node::Node(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Persistent(defaults.tag, defaults.description, parent, store == nullptr ? id : -1),
      maxId_(store == nullptr ? id : -1), root_(root == nullptr ? this : root), type_("Node") {
  // A fresh node is complete here, with a block of just its own id. In the restoring case id_ and
  // maxId_ are still -1 until the row has been read.
  if (store == nullptr) {
    return;
  }
  // Restoring: `id` is the stored id of the row. The row's texts are taken as
  // stored; its UUID and times are dropped (the node keeps its own).
  std::string uuid;
  std::string tag = this->tag();
  std::string description = this->description();
  int storedParent = 0;
  int storedRoot = 0;
  double createdAt = 0.0;
  double updatedAt = 0.0;
  store->retrieveObject(id, uuid, tag, description, type_, storedParent, storedRoot, createdAt,
                        updatedAt);
  setStoredTexts(tag, description);
  // A root counts its own maxId_ up from -1 and so gets id 0; a child takes the next id of its
  // parent, which widens the blocks of all its ancestors. A root restored from row 40 thus has
  // offset_ -40, and 0 - (-40) leads back to row 40.
  const int newIdValue = isOwnParent() ? newId() : parent_->newId();
  id_ = newIdValue;
  maxId_ = newIdValue;
  // In-memory ids are handed out without gaps, while a stored block may have
  // some (a part removed): every node therefore keeps the offset to its own
  // row. A node restored without its parent reads its own rows too.
  offset_ = id_ - id;

  std::vector<std::pair<int, std::string>> storedChildren;
  store->retrieveChildren(id, storedChildren);
  // Checked before any child is created, because creating a child runs this constructor again for
  // the child's own rows.
  if (!storedChildren.empty()) {
    requireSoundNesting(id, store->retrieveRange(id), storedChildren);
  }
  for (const auto& [childId, childType] : storedChildren) {
    addChild(NodeFactory::create(childType, Defaults("", ""), childId, store, this, root_));
  }
}

// With storedId 10 and storedRange 4 the children must be 11 to 13; 10 itself is refused, which
// catches a row that names itself as its parent. The sum is taken in long long so that a large id
// cannot overflow. `children` must not be empty, since the depth error names its first entry.
void Node::requireSoundNesting(int storedId, int storedRange,
                               const std::vector<std::pair<int, std::string>>& children) const {
  // Children lie after their parent inside its block, so every path down the
  // rows ends: PARENT links that form a cycle break this rule somewhere.
  const long long end = static_cast<long long>(storedId) + storedRange;
  for (const auto& [childId, childType] : children) {
    if (childId <= storedId || childId >= end) {
      throw ErrorRunTime("Node::Node",
                         ("stored object " + std::to_string(childId) +
                          " lies outside the id block of its parent " + std::to_string(storedId) +
                          " (" + std::to_string(storedId) + " to " + std::to_string(end - 1) + ")")
                             .c_str());
    }
  }
  // Models nest a few levels deep; a deeper chain of rows is damage and would
  // only exhaust the stack.
  int depth = 1;
  // Counts this node and its ancestors, so a root has depth 1; the walk stops at a null parent or
  // at a node that is its own parent.
  for (const Persistent* node = this; node->parent() != nullptr && node->parent() != node;
       node = node->parent()) {
    ++depth;
  }
  if (depth >= maxRestoreDepth) {
    throw ErrorRunTime("Node::Node", ("stored object " + std::to_string(children.front().first) +
                                      " lies deeper than " + std::to_string(maxRestoreDepth) +
                                      " levels below its case")
                                         .c_str());
  }
}

// The copy keeps the ids of the source but not its offset_ or storeImage_, which describe the
// source's rows.
Node::Node(const Node& other)
    : Diagnostic(other), Persistent(other), maxId_(other.maxId_), type_(other.type()) {
  if (other.icon_) {
    icon_ = std::make_unique<IconInfo>(*other.icon_);
  }
  // Set before the children are copied, because addChild hands root_ down to them. The copy of an
  // inner node gets its parent and root from the addChild that takes it.
  if (other.root_ == &other) {
    root_ = this;
  }
  for (const auto& [tag, child] : other.children_) {
    addChild(*child);
  }
}

Node::~Node() = default;

// ---- ids ----------------------------------------------------------------------

int Node::parentId() const {
  // A root answers with its own id, and so does a node whose parent link was cleared by a move.
  if (parent_ == nullptr || isOwnParent()) {
    return id_;
  }
  return parent_->id();
}

int Node::rootId() const {
  return root_ == nullptr ? id_ : root_->id_;
}

int Node::range() const {
  assert(1 + maxId_ >= id_);
  return maxId_ - id_ + 1;
}

// Example: the root covers 0 to 4, child a 1 to 2 and child b 3 to 4. a.newId() returns 3, a then
// covers 1 to 3, b moves to 4 to 5 and the root ends at 5. The caller must give the returned id to
// a new node below this one.
int Node::newId() {
  ++maxId_;
  if (parent_ != nullptr && !isOwnParent()) {
    parent_->shiftIds(id_);
  }
  return maxId_;
}

// `a` is the id of the child whose block grew. Siblings after it move up by one, and the call
// climbs on with this node's id so that the ancestors make room too.
void Node::shiftIds(int a) {
  ++maxId_;
  for (auto& [tag, child] : children_) {
    // Compared as unsigned, so a negative id ranks above the others.
    if (static_cast<unsigned>(child->id_) > static_cast<unsigned>(a)) {
      child->incrementIds();
    }
  }
  if (parent_ != nullptr && !isOwnParent()) {
    parent_->shiftIds(id_);
  }
}

void Node::incrementIds() {
  ++id_;
  ++maxId_;
  for (auto& [tag, child] : children_) {
    child->incrementIds();
  }
}

void Node::setRootRecursive(Node* root) {
  root_ = root;
  for (auto& [tag, child] : children_) {
    child->setRootRecursive(root);
  }
}

// ---- tree -----------------------------------------------------------------------

Node& Node::addChild(const std::string& type, const Defaults& defaults) {
  // Tested before newId, so that a tag already taken leaves all ids as they were.
  if (children_.count(defaults.tag) != 0) {
    throw ErrorRunTime("Node::addChild(type, defaults)",
                       ("duplicate tag: " + defaults.tag).c_str());
  }
  const int childId = newId();
  std::unique_ptr<Node> child = NodeFactory::create(type, defaults, childId, nullptr, this, root_);
  Node& result = *child;
  // The tag is read back from the finished node, which need not carry defaults.tag; hence the
  // second test for a duplicate.
  const std::string tag = child->tag();
  if (!children_.emplace(tag, std::move(child)).second) {
    throw ErrorRunTime("Node::addChild(type, defaults)", ("duplicate tag: " + tag).c_str());
  }
  return result;
}

// No id is drawn here: the copy keeps the ids it came with, which the copy constructor relies on
// to reproduce a tree.
Node& Node::addChild(const Node& child) {
  if (children_.count(child.tag()) != 0) {
    throw ErrorRunTime("Node::addChild copy", ("duplicate tag: " + child.tag()).c_str());
  }
  std::unique_ptr<Node> copy = child.clone();
  copy->parent_ = this;
  copy->setRootRecursive(root_);
  Node& result = *copy;
  children_.emplace(copy->tag(), std::move(copy));
  return result;
}

// Takes ownership; `child` must not be null. Parent and root are set anew for the whole subtree,
// ids stay as they are.
Node& Node::addChild(std::unique_ptr<Node> child) {
  if (children_.count(child->tag()) != 0) {
    throw ErrorRunTime("Node::addChild move", ("duplicate tag: " + child->tag()).c_str());
  }
  child->parent_ = this;
  child->setRootRecursive(root_);
  Node& result = *child;
  children_.emplace(child->tag(), std::move(child));
  return result;
}

Node& Node::child(const std::string& path) {
  return const_cast<Node&>(static_cast<const Node&>(*this).child(path));
}

const Node& Node::child(const std::string& path) const {
  const std::size_t colon = path.find(':');
  // "a:b:c" looks up a here, then "b:c" in a. The first tag that is not found throws.
  if (colon != std::string::npos) {
    return child(path.substr(0, colon)).child(path.substr(colon + 1));
  }
  const auto it = children_.find(path);
  if (it == children_.end()) {
    throw ErrorRunTime("Node::child", ("non-existant tag " + path).c_str());
  }
  return *it->second;
}

bool Node::hasChild(const std::string& tag) const {
  return children_.count(tag) != 0;
}

// The ids of the siblings and maxId_ stay, so the removed block remains as a gap. The detached
// node keeps its old parent_ and root_ until an addChild sets them.
std::unique_ptr<Node> Node::prune(const std::string& tag) {
  const auto it = children_.find(tag);
  if (it == children_.end()) {
    throw ErrorRunTime("Node::prune", "error removing child");
  }
  std::unique_ptr<Node> child = std::move(it->second);
  children_.erase(it);
  return child;
}

Node& Node::search(int id) {
  Node* current = this;
  while (current->id_ != id) {
    Node* next = nullptr;
    for (auto& [tag, child] : current->children_) {
      // Blocks of siblings do not overlap, so at most one child can hold the id. With children
      // covering 1 to 2 and 3 to 5, id 4 leads into the second; an id in a gap is in neither and
      // throws.
      if (child->id_ <= id && id < child->id_ + child->range()) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) {
      throw ErrorRunTime("Node::search", "id not found");
    }
    current = next;
  }
  return *current;
}

// ---- store operations ---------------------------------------------------------

std::vector<Node*> Node::subtree() {
  std::vector<Node*> nodes{this};
  // The list grows while it is walked: a root r with children a and b, where a has a child c, goes
  // from r to r, a, b and then to r, a, c, b. An index stays valid when insert reallocates, an
  // iterator would not.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Pre-order: the children of nodes[i] go right after it, before the
    // nodes that follow it.
    std::vector<Node*> children;
    for (auto& [tag, child] : nodes[i]->children_) {
      children.push_back(child.get());
    }
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.begin(),
                 children.end());
  }
  return nodes;
}

int Node::insert(Persistency& store) {
  // The first free id is read and used inside one transaction that holds the
  // store's id-allocation lock, so a concurrent writer can neither take the
  // same block nor see it half-written.
  store.push_transaction();
  store.lockIds();
  const int first = store.getId();
  // One offset serves the whole tree: with id_ 0 and first free id 120 it is -120, and the node
  // with id 3 goes to row 123.
  const int offset = id_ - first;
  const std::vector<Node*> nodes = subtree();
  for (Node* node : nodes) {
    node->offset_ = offset;
    // The new block is not where an earlier read or write saw the tree.
    node->storeImage_.reset();
  }
  store.insertNodes(nodes, offset);
  store.pop_transaction();
  return first;
}

int Node::insert(Persistency& store, int offset) {
  constexpr const char* self = "Node::insert";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " with id = " << id_);
  return withCallerTrail(self, [&] {
    store.push_transaction();
    // The node's own row comes first, then what insertStuff adds, then the children. The store
    // must answer with the row id_ - offset, as the assertion below demands.
    const int stored = store.insertObject(*this, offset);
    offset_ = id_ - stored;
    assert(offset_ == offset);
    insertStuff(store, offset);
    VUREX_TRACE(verbosity_, 4, self,
                "Inserting children for " << fullTag() << " with offset = " << offset_);
    for (auto& [tag, child] : children_) {
      VUREX_TRACE(verbosity_, 4, self,
                  "Inserting " << child->fullTag() << " of type " << child->type());
      child->insert(store, offset);
      VUREX_TRACE(verbosity_, 4, self, "Done with " << child->fullTag());
    }
    VUREX_TRACE(verbosity_, 4, self, "Done with inserting children " << fullTag());
    return store.pop_transaction();
  });
}

int Node::update(Persistency& store) {
  // The image of the block is kept by the node that was read or inserted
  // as a whole, usually the root.
  Node* owner = this;
  // Climbs to the nearest node that holds an image, this one included, and stops at the root. If
  // none does, this node stands in as the owner.
  while (!owner->storeImage_ && owner->root_ != owner && owner->parent_ != nullptr) {
    owner = static_cast<Node*>(owner->parent_);
  }
  if (!owner->storeImage_) {
    owner = this;
  }
  // The store takes the write lock before its first statement.
  store.push_transaction();
  try {
    store.updateNodes(subtree(), owner->storeImage_);
    // An image describes committed rows only: work that an enclosing
    // transaction may still roll back makes it unknown.
    if (store.pop_transaction() > 0) {
      owner->storeImage_.reset();
    }
  } catch (...) {
    // After a failure the image may no longer match the rows, so it is dropped before the error
    // goes on.
    owner->storeImage_.reset();
    throw;
  }
  return id_ - offset_;
}

// The argument is ignored because offsets can differ within a restored tree: rows 40 and 42 become
// ids 0 and 1, with offsets -40 and -41. Each node uses its own.
int Node::update(Persistency& store, int /*offset*/) {
  return withCallerTrail("Node::update", [&] {
    store.push_transaction();
    updateStuff(store, offset_);
    for (auto& [tag, child] : children_) {
      child->update(store, offset_);
    }
    return store.pop_transaction();
  });
}

void Node::restore(Persistency& store) {
  withCallerTrail("Node::restore", [&] {
    // `block` lives until the children have been read too, and is asked for its image only then.
    // Without an image the earlier storeImage_ stays.
    const BlockRead block(store, id_ - offset_);
    readQuantities(store);
    for (auto& [tag, child] : children_) {
      child->restore(store);
    }
    if (block.image()) {
      storeImage_ = block.image();
    }
  });
}

// Only this node's row id is passed on; the tree in memory does not change.
void Node::remove(Persistency& store) {
  store.removeObject(id_ - offset_);
}

// A plain node has nothing to store beyond its object row, so these do nothing.
void Node::insertStuff(Persistency& /*store*/, int /*offset*/) {}
void Node::updateStuff(Persistency& /*store*/, int /*offset*/) {}
void Node::readQuantities(Persistency& /*store*/) {}
void Node::readOptions(Persistency* /*store*/) {}

// ---- copy and assignment --------------------------------------------------------

std::unique_ptr<Node> Node::clone() const {
  return std::make_unique<Node>(*this);
}

// The tree keeps its shape: ids, tag, root_ and offset_ stay, and only children whose tags occur
// on both sides are assigned.
Node& Node::operator=(const Node& other) {
  if (this == &other) {
    return *this;
  }
  Persistent::operator=(other);
  type_ = other.type();
  icon_ = other.icon_ ? std::make_unique<IconInfo>(*other.icon_) : nullptr;
  for (auto& [tag, child] : children_) {
    const auto source = other.children_.find(tag);
    if (source != other.children_.end()) {
      *child = static_cast<const Node&>(*source->second);
      child->parent_ = this;
      child->root_ = root_;
    }
  }
  return *this;
}

Node& Node::operator=(Node&& other) {
  if (this == &other) {
    return *this;
  }
  const bool otherIsOwnRoot = other.root_ == &other;
  Persistent::operator=(std::move(static_cast<Persistent&>(other)));
  maxId_ = other.maxId_;
  root_ = otherIsOwnRoot ? this : other.root_;
  type_ = other.type();
  offset_ = other.offset_;
  icon_ = std::move(other.icon_);
  for (auto& [tag, child] : children_) {
    const auto source = other.children_.find(tag);
    if (source != other.children_.end()) {
      *child = std::move(*source->second);
      // The move hands over the source's parent link; the child now belongs here.
      child->parent_ = this;
      child->root_ = root_;
    }
  }
  other.maxId_ = 0;
  other.root_ = nullptr;
  other.offset_ = 0;
  other.icon_.reset();
  // Children of `other` without a counterpart here are destroyed by this.
  other.children_.clear();
  return *this;
}

// ---- output -----------------------------------------------------------------------

void Node::printJsonHead(std::ostream& out, int level) const {
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  out << "{" << std::endl;
  out << indent << "  \"fullTag\": \"" << jsonEscape(fullTag()) << "\"," << std::endl;
  out << indent << "  \"type\": \"" << jsonEscape(type()) << "\"," << std::endl;
  out << indent << "  \"id\": " << static_cast<unsigned>(id_) << "," << std::endl;
  // Ends without comma or line end, because printJsonChildren writes the comma only if there are
  // children.
  out << indent << "  \"parent\": " << static_cast<unsigned>(parentId());
}

void Node::printJsonChildren(std::ostream& out, int level, bool trailingBlank) const {
  if (children_.empty()) {
    return;
  }
  const std::string indent(2 * static_cast<std::size_t>(level), ' ');
  out << "," << std::endl << indent << "  \"children\": {" << std::endl;
  bool first = true;
  for (const auto& [tag, child] : children_) {
    if (!first) {
      out << "," << std::endl;
    }
    first = false;
    out << indent << "    \"" << jsonEscape(tag) << "\": ";
    // Two levels deeper, for the "children" object and the entry in it, so the child's closing
    // brace lines up with its key.
    child->printJson(out, level + 2);
  }
  out << std::endl << indent << "  }" << (trailingBlank ? " " : "");
}

std::ostream& Node::printJson(std::ostream& out, int level) const {
  // A negative level would turn into a huge indent length in the cast to size_t.
  assert(level >= 0);
  printJsonHead(out, level);
  printJsonChildren(out, level, true);
  out << std::endl << std::string(2 * static_cast<std::size_t>(level), ' ') << "}";
  return out;
}

std::ostream& operator<<(std::ostream& out, const Node& node) {
  return node.printJson(out, 0);
}

// ---- icons --------------------------------------------------------------------------

void Node::setIcon(const std::string& name, double width, double height) {
  icon_ = std::make_unique<IconInfo>(name, width, height);
}

double Node::iconWidth() const {
  // An icon set on the node itself wins over the one registered for its type; iconHeight and
  // iconFile choose the same way.
  return icon_ ? icon_->width : NodeFactory::icon(type()).width;
}

double Node::iconHeight() const {
  return icon_ ? icon_->height : NodeFactory::icon(type()).height;
}

std::string Node::iconFile(bool png) const {
  const std::string& name = icon_ ? icon_->name : NodeFactory::icon(type()).name;
  return name + (png ? ".png" : ".svg");
}
