// Model::addSubObjects: the numbered lists of embedded sub-objects.

#include "vurex/core/Model.h"
#include "vurex/utility/Error.h"

#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// The sub-objects being created right now, innermost last: the owner and the
// type name it asked for. A constructor that runs inside addSubObjects finds
// here whether (and under which name) it is being created as a sub-object.
// Single-threaded, like the whole model tree.
struct Creation {
  const Persistent* owner;
  const std::string* type;
};
std::vector<Creation> creationsInProgress;

class CreationRecord {
 public:
  CreationRecord(const Persistent* owner, const std::string& type) {
    creationsInProgress.push_back({owner, &type});
  }
  ~CreationRecord() { creationsInProgress.pop_back(); }
  CreationRecord(const CreationRecord&) = delete;
  CreationRecord& operator=(const CreationRecord&) = delete;
};

std::string functionName(const std::string& typeKey) {
  return "Model::addSubObjects<" + typeKey + ">";
}

[[noreturn]] void fail(const std::string& typeKey, const std::string& text) {
  throw ErrorRunTime(functionName(typeKey).c_str(), text.c_str());
}

[[noreturn]] void failInconsistent(const std::string& typeKey, std::size_t found, std::size_t count,
                                   const std::string& detail) {
  fail(typeKey, "inconsistency while adding sub-Objects of type " + typeKey + ", i = " +
                    std::to_string(found) + " count = " + std::to_string(count) + ": " + detail);
}

// The index i of a tag ending in "[i]" (decimal digits only), or -1.
long indexInTag(const std::string& tag) {
  if (tag.size() < 3 || tag.back() != ']') return -1;
  const std::size_t open = tag.rfind('[');
  if (open == std::string::npos) return -1;
  const std::string digits = tag.substr(open + 1, tag.size() - open - 2);
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  return std::stol(digits);
}

// The ancestors of `node`, nearest first, without the node itself.
template <class Visit>
void forEachAncestor(const Persistent& node, Visit visit) {
  const Persistent* p = node.parent();
  const Persistent* child = &node;
  while (p != nullptr && p != child) {
    visit(*p);
    child = p;
    p = p->parent();
  }
}

// The children of type `typeKey` by the index in their tags, whatever the
// text order of the tags (null where no child has that index), and how many
// there are.
struct RestoredElements {
  std::vector<Node*> elements;
  std::size_t matching;
};
RestoredElements restoredElements(const Node::Children& children, std::size_t count,
                                  const std::string& typeKey) {
  std::vector<Node*> matching;
  for (const auto& [tag, child] : children) {
    if (child->type().compare(0, typeKey.size(), typeKey) == 0) matching.push_back(child.get());
  }
  std::vector<Node*> elements(count, nullptr);
  for (Node* child : matching) {
    const long index = indexInTag(child->tag());
    if (index < 0) failInconsistent(typeKey, matching.size(), count, "no index in " + child->tag());
    if (static_cast<std::size_t>(index) >= count)
      failInconsistent(typeKey, matching.size(), count, "index out of range in " + child->tag());
    if (elements[index] != nullptr)
      failInconsistent(typeKey, matching.size(), count, "duplicate index in " + child->tag());
    elements[index] = child;
  }
  return {std::move(elements), matching.size()};
}

// The factory does not tell which class an alias stands for, so a child
// asked for under an alias of its owner's (or an ancestor's) class is only
// recognised once it is being built: when `model` is such a sub-object, its
// constructor's class (what typeid gives while the constructor runs) must
// not reappear among its ancestors.
void refuseRecursiveAlias(const Persistent& model, const std::string& typeKey) {
  if (creationsInProgress.empty() || creationsInProgress.back().owner != model.parent() ||
      model.parent() == &model)
    return;
  const std::type_info& mine = typeid(model);
  const std::string& asked = *creationsInProgress.back().type;
  forEachAncestor(model, [&](const Persistent& ancestor) {
    if (typeid(ancestor) == mine) fail(typeKey, "recursive unit type " + asked);
  });
}

// Whether `type` is the registered name of `model` or of an ancestor: the
// same class, refused before it is built.
bool isOwnOrAncestorType(const Persistent& model, const std::string& type) {
  bool recursive = type == model.type();
  forEachAncestor(
      model, [&](const Persistent& ancestor) { recursive = recursive || type == ancestor.type(); });
  return recursive;
}

} // namespace

std::size_t Model::subObjectCount_(int count, const std::string& typeKey) {
  if (count < 0) fail(typeKey, "invalid count of sub-Objects " + std::to_string(count));
  return static_cast<std::size_t>(count);
}

void Model::addSubObjectNodes_(int verbosityOffset, const Defaults& defaults, Persistency* store,
                               std::size_t count, const std::string& typeOptionPrefix,
                               const std::string& typeKey, const std::string& tagPrefix,
                               const std::string& description,
                               const std::function<void(std::size_t, Node&)>& place) {
  constexpr const char* self = "Model::addSubObjects";
  const int v = verbosity_ + verbosityOffset;
  VUREX_TRACE(v, 1, self, "Entered with count = " << count << " and typeKey = " << typeKey);

  if (store != nullptr) {
    // Restoring: the elements are children already.
    const RestoredElements restored = restoredElements(children_, count, typeKey);
    for (std::size_t i = 0; i < count; ++i) {
      if (restored.elements[i] == nullptr)
        failInconsistent(typeKey, restored.matching, count, "no element " + std::to_string(i));
      place(i, *restored.elements[i]);
    }
  } else {
    refuseRecursiveAlias(*this, typeKey);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string index = "[" + std::to_string(i) + "]";
      const std::string tag = tagPrefix + index;
      const std::string& type = defaults.getString(typeOptionPrefix + index);
      if (type.empty()) fail(typeKey, "type unspecified for " + tag);
      VUREX_TRACE(v, 2, self, "allocating a " << type << " with tag = " << tag);
      if (isOwnOrAncestorType(*this, type)) fail(typeKey, "recursive unit type " + type);
      Node* child = nullptr;
      {
        const CreationRecord record(this, type);
        child = &addChild(type, defaults.forChild(tag, description));
      }
      place(i, *child);
    }
  }
  VUREX_TRACE(v, 2, self, "Done");
}
