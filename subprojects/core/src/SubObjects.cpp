// Model::addSubObjects: the numbered lists of embedded sub-objects.

#include "vurex/core/Model.h"
#include "vurex/utility/Error.h"

#include <typeinfo>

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
    // Restoring: the elements are children already; each goes to the index
    // in its tag, whatever the text order of the tags.
    std::vector<Node*> matching;
    for (const auto& [tag, child] : children_) {
      if (child->type().compare(0, typeKey.size(), typeKey) == 0) matching.push_back(child.get());
    }
    std::vector<Node*> elements(count, nullptr);
    for (Node* child : matching) {
      const long index = indexInTag(child->tag());
      if (index < 0)
        failInconsistent(typeKey, matching.size(), count, "no index in " + child->tag());
      if (static_cast<std::size_t>(index) >= count)
        failInconsistent(typeKey, matching.size(), count, "index out of range in " + child->tag());
      if (elements[index] != nullptr)
        failInconsistent(typeKey, matching.size(), count, "duplicate index in " + child->tag());
      elements[index] = child;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (elements[i] == nullptr)
        failInconsistent(typeKey, matching.size(), count, "no element " + std::to_string(i));
      place(i, *elements[i]);
    }
  } else {
    // The factory does not tell which class an alias stands for, so a child
    // asked for under an alias of its owner's (or an ancestor's) class is
    // only recognised once it is being built: when this model is such a
    // sub-object, its constructor's class (what typeid gives while the
    // constructor runs) must not reappear among its ancestors.
    if (!creationsInProgress.empty() && creationsInProgress.back().owner == parent() &&
        parent() != this) {
      const std::type_info& mine = typeid(*this);
      const std::string& asked = *creationsInProgress.back().type;
      forEachAncestor(*this, [&](const Persistent& ancestor) {
        if (typeid(ancestor) == mine) fail(typeKey, "recursive unit type " + asked);
      });
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string index = "[" + std::to_string(i) + "]";
      const std::string tag = tagPrefix + index;
      const std::string& type = defaults.getString(typeOptionPrefix + index);
      if (type.empty()) fail(typeKey, "type unspecified for " + tag);
      VUREX_TRACE(v, 2, self, "allocating a " << type << " with tag = " << tag);
      // The same registered name as this model or an ancestor: the same
      // class, refused before it is built.
      bool recursive = type == this->type();
      forEachAncestor(*this, [&](const Persistent& ancestor) {
        recursive = recursive || type == ancestor.type();
      });
      if (recursive) fail(typeKey, "recursive unit type " + type);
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
