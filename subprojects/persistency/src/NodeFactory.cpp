/*
 * Keeps a process-wide registry of node types and builds nodes from it by type name. Registration
 * stores a creator, fixed settings, a descriptor and an icon under each name; an alias reuses the
 * creator of its base and adds settings of its own. Creation looks up the name, merges those
 * settings with the caller's and runs the creator, while a stack records which creations are under
 * way. Other functions answer questions about registered types, such as which options a recorder
 * saw being read. A base must be registered before its aliases, and a part type before options are
 * declared for it.
 */
#include "vurex/persistency/NodeFactory.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <variant>

#include "vurex/persistency/Node.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

namespace {

// The registry. Members are destroyed in reverse order of declaration, so
// the creators go first, then the descriptors, the presets and the icons.
struct Registry {
  std::map<std::string, std::string> bases; // alias -> the registered type it creates
  std::map<std::string, IconInfo> icons;
  // A type registered directly has an entry with nothing set; an alias has the settings that tell
  // it apart from its base, since both run the same creator.
  std::map<std::string, Defaults> presets;
  // Kept in registration order and searched by name. Registering another type may reallocate it,
  // so a reference from typeDescriptor holds only until the next registration.
  std::vector<TypeDescriptor> descriptors;
  std::map<std::string, TypeDescriptor> listed; // types that declare part options
  // Of those types, each part type's options as the case admits them.
  std::map<std::string, std::map<std::string, TypeDescriptor>> parts;
  std::map<std::string, NodeCreator> creators;
};

// Both variables are constant-initialized, so they are zero and null before other translation
// units run static initializers that register types. The registry exists exactly while the count
// is above zero.
int storageReferences = 0;
Registry* registry = nullptr;

Registry& storage() {
  if (registry == nullptr) { // a user that did not include the header
    NodeFactory::initializeStorage();
  }
  return *registry;
}

// registerCreator refuses a category outside this list. optionsRead compares with "unit" and
// "flowsheet" by spelling, so a renamed category must change there too.
bool isCategory(const std::string& category) {
  static const char* const categories[] = {"phase", "stream", "unit", "flowsheet", "option"};
  return std::any_of(std::begin(categories), std::end(categories),
                     [&](const char* c) { return category == c; });
}

// The creations that `create` is running, innermost last (single-threaded,
// like the whole node tree).
struct Creation {
  NodeCreator creator;
  int id;
};
std::vector<Creation> creationsInProgress;

// Ties a stack entry to a scope: the destructor removes it even when the creator throws, so nested
// creations unwind in order. Copying is disabled because a copy would remove an entry it never
// added.
class CreationRecord {
 public:
  CreationRecord(NodeCreator creator, int id) { creationsInProgress.push_back({creator, id}); }
  ~CreationRecord() { creationsInProgress.pop_back(); }
  CreationRecord(const CreationRecord&) = delete;
  CreationRecord& operator=(const CreationRecord&) = delete;
};

} // namespace

// Counted, so each call is paired with one finalizeStorage. Of two calls, the first allocates and
// the second only raises the count to 2; the registry then survives the first finalizeStorage and
// goes with the second.
void NodeFactory::initializeStorage() {
  if (storageReferences++ == 0) {
    registry = new Registry;
  }
}

void NodeFactory::finalizeStorage() {
  // The first test keeps a surplus call from taking the count below zero.
  if (storageReferences > 0 && --storageReferences == 0) {
    delete registry;
    registry = nullptr;
  }
}

void NodeFactory::registerCreator(NodeCreator creator, const std::string& name,
                                  const std::string& description, const std::string& category,
                                  bool instantiable,
                                  const std::vector<IntegerOption>& integerOptions,
                                  const std::vector<StringOption>& stringOptions,
                                  const std::vector<QuantityOption>& quantityOptions,
                                  const std::string& icon, double width, double height) {
  Registry& r = storage();
  // Both checks run before the first write, so a refused registration leaves the registered types
  // as they were.
  if (r.creators.count(name) != 0) {
    throw ErrorObjectFactory("NodeFactory::registerType", name.c_str());
  }
  if (!isCategory(category)) {
    throw ErrorObjectFactory("NodeFactory::registerType", category.c_str());
  }
  const std::string iconName = icon.empty() ? category : icon;
  r.creators[name] = creator;
  r.presets[name] = Defaults();
  r.descriptors.emplace_back(name, description, category, instantiable, integerOptions,
                             stringOptions, quantityOptions, iconName);
  r.icons.emplace(name, IconInfo(iconName, width, height));
}

void NodeFactory::registerAlias(const std::string& base, const std::string& alias,
                                const std::string& description, const Defaults& presets,
                                const std::string& icon, double width, double height) {
  constexpr const char* self = "NodeFactory::registerAlias";
  Vurex::Utility::withCallerTrail(self, [&] {
    Registry& r = storage();
    if (r.creators.count(alias) != 0) {
      throw ErrorObjectFactory(self, ("type " + alias + " already registered").c_str());
    }
    const auto baseCreator = r.creators.find(base);
    if (baseCreator == r.creators.end()) {
      throw ErrorObjectFactory(self, ("base type " + base + " not found").c_str());
    }
    r.creators[alias] = baseCreator->second;
    r.presets[alias] = presets;
    // Chains are flattened here. With A registered directly, B an alias of A and C an alias of B,
    // the entry for C is A, so optionsRead needs one lookup and no loop.
    const auto baseOfBase = r.bases.find(base);
    r.bases[alias] = baseOfBase == r.bases.end() ? base : baseOfBase->second;

    // Copied: the descriptor vector grows below.
    const TypeDescriptor baseDescriptor = typeDescriptor(base);
    const std::string iconName = icon.empty() ? baseDescriptor.icon : icon;

    // An option fixed by the presets is no longer offered by the alias. If the base offers N and M
    // and the alias sets N = 3, only M stays in its descriptor. Presets of a further alias built
    // on that one cannot name N: the search fails and raises the error.
    std::vector<IntegerOption> integerOptions = baseDescriptor.integerOptions;
    for (const auto& [name, value] : presets.si) {
      const auto it = std::find_if(integerOptions.begin(), integerOptions.end(),
                                   [&](const IntegerOption& o) { return o.name == name; });
      if (it == integerOptions.end()) {
        throw ErrorRunTime(self, ("integer option " + name + " unsupported by base type").c_str());
      }
      integerOptions.erase(it);
    }
    std::vector<StringOption> stringOptions = baseDescriptor.stringOptions;
    for (const auto& [name, value] : presets.ss) {
      const auto it = std::find_if(stringOptions.begin(), stringOptions.end(),
                                   [&](const StringOption& o) { return o.name == name; });
      if (it == stringOptions.end()) {
        throw ErrorRunTime(self, ("string option " + name + " unsupported by base type").c_str());
      }
      stringOptions.erase(it);
    }

    r.descriptors.emplace_back(alias, description, baseDescriptor.category,
                               baseDescriptor.instantiable, std::move(integerOptions),
                               std::move(stringOptions), baseDescriptor.quantityOptions, iconName);
    r.icons.emplace(alias, IconInfo(iconName, width, height));
  });
}

namespace {

// Finds the part's own definition of a declared option. The returned reference points into the
// part's descriptor, so the caller copies it before changing the value or the range.
template <class Option>
const Option& partOption(const std::vector<Option>& options, const PartOption& declared) {
  const auto it = std::find_if(options.begin(), options.end(),
                               [&](const Option& o) { return o.name == declared.name; });
  if (it == options.end()) {
    const char* kind = std::is_same_v<Option, IntegerOption> ? "integer" : "string";
    throw ErrorObjectFactory("NodeFactory::declarePartOptions",
                             (std::string(kind) + " option " + declared.name + " of part type " +
                              declared.part + " not found")
                                 .c_str());
  }
  return *it;
}

} // namespace

// Builds both results in local variables and stores them last, so an unknown type, part or option
// raises without changing an earlier declaration. It starts from the registered descriptor, not
// from an earlier listing, so a repeated call replaces the previous declaration instead of adding
// to it.
void NodeFactory::declarePartOptions(const std::string& type,
                                     const std::vector<PartOption>& options) {
  TypeDescriptor listed = typeDescriptor(type);
  std::map<std::string, TypeDescriptor> parts;
  for (const PartOption& declared : options) {
    const TypeDescriptor& part = typeDescriptor(declared.part);
    TypeDescriptor& admitted =
        parts
            .try_emplace(declared.part, declared.part, "", "", false, std::vector<IntegerOption>{},
                         std::vector<StringOption>{}, std::vector<QuantityOption>{}, "")
            .first->second;
    if (const int* value = std::get_if<int>(&declared.value)) {
      listed.integerOptions.push_back(partOption(part.integerOptions, declared));
      listed.integerOptions.back().value = *value;
      // Without a declared range the part's own limits stay. For a part option with limits 1 and
      // 10, a declared value of 2 and a range of 2 to 4 give value 2, min 2 and max 4, both in the
      // listing and in the admitted copy.
      if (declared.range) {
        listed.integerOptions.back().min = declared.range->first;
        listed.integerOptions.back().max = declared.range->second;
      }
      admitted.integerOptions.push_back(listed.integerOptions.back());
    } else {
      listed.stringOptions.push_back(partOption(part.stringOptions, declared));
      listed.stringOptions.back().value = std::get<std::string>(declared.value);
      if (declared.enumerator) listed.stringOptions.back().enumerator = *declared.enumerator;
      admitted.stringOptions.push_back(listed.stringOptions.back());
    }
  }
  storage().listed.insert_or_assign(type, std::move(listed));
  storage().parts.insert_or_assign(type, std::move(parts));
}

std::unique_ptr<Node> NodeFactory::create(const std::string& type, Defaults defaults, int id,
                                          Persistency* store, Node* parent, Node* root) {
  Registry& r = storage();
  const auto creator = r.creators.find(type);
  if (creator == r.creators.end()) {
    throw ErrorObjectFactory("NodeFactory::create", ("type " + type + " not found").c_str());
  }
  const auto presets = r.presets.find(type);
  if (presets != r.presets.end()) {
    // The caller's settings win over the presets.
    for (const auto& [name, value] : presets->second.si) {
      defaults.setInteger(name, value);
    }
    for (const auto& [name, value] : presets->second.ss) {
      defaults.setString(name, value);
    }
  }
  // The name noted is the one asked for, which may be an alias; optionsRead maps it to its base.
  OptionReadRecorder::noteCreated(type);
  // Must be in place before the creator runs, so that creatorInProgress can answer for this id
  // while the node is still being constructed.
  const CreationRecord record(creator->second, id);
  // Only a top node with a store opens a block. A part has a parent and goes straight to its
  // creator, within the lifetime of the block its top node opened.
  if (store == nullptr || parent != nullptr) {
    return creator->second(std::move(defaults), id, store, parent, root);
  }
  // A tree restored from its top: every row of its block is read at once.
  const BlockRead block(*store, id);
  std::unique_ptr<Node> node = creator->second(std::move(defaults), id, store, parent, root);
  node->setStoreImage(block.image());
  return node;
}

const IconInfo& NodeFactory::icon(const std::string& type) {
  const Registry& r = storage();
  const auto it = r.icons.find(type);
  if (it == r.icons.end()) {
    throw ErrorObjectFactory("NodeFactory::icon", ("icon for type " + type + " not found").c_str());
  }
  return it->second;
}

// Unlike icon and typeDescriptor, this accepts an unknown type and returns a shared object with
// nothing set.
const Defaults& NodeFactory::presets(const std::string& type) {
  static const Defaults none;
  const Registry& r = storage();
  const auto it = r.presets.find(type);
  return it == r.presets.end() ? none : it->second;
}

const TypeDescriptor& NodeFactory::typeDescriptor(const std::string& type) {
  const Registry& r = storage();
  const auto it = std::find_if(r.descriptors.begin(), r.descriptors.end(),
                               [&](const TypeDescriptor& d) { return d.name == type; });
  if (it == r.descriptors.end()) {
    throw ErrorObjectFactory("NodeFactory::typeDescriptor",
                             ("type " + type + " not found").c_str());
  }
  return *it;
}

const std::vector<TypeDescriptor>& NodeFactory::typeDescriptors() {
  return storage().descriptors;
}

const TypeDescriptor& NodeFactory::listedDescriptor(const std::string& type) {
  const Registry& r = storage();
  const auto it = r.listed.find(type);
  return it == r.listed.end() ? typeDescriptor(type) : it->second;
}

// Null means that the type declares no part options, or that this part is not among them. An
// unregistered type name gives null too and raises nothing.
const TypeDescriptor* NodeFactory::partDescriptor(const std::string& type,
                                                  const std::string& part) {
  const Registry& r = storage();
  const auto parts = r.parts.find(type);
  if (parts == r.parts.end()) return nullptr;
  const auto found = parts->second.find(part);
  return found == parts->second.end() ? nullptr : &found->second;
}

namespace {

// Adds an option once, if it was read and the type's own presets do not fix it. The first
// definition of a name wins, so the order of the add calls in optionsRead matters: the type's own
// options come before those of its parts.
template <class Option>
void addIfRead(std::vector<Option>& read, const Option& option, const OptionReadRecorder& reads,
               const Defaults& presets) {
  if (!reads.wasRead(option.name) || presets.si.count(option.name) != 0 ||
      presets.ss.count(option.name) != 0)
    return;
  if (std::any_of(read.begin(), read.end(), [&](const Option& o) { return o.name == option.name; }))
    return;
  read.push_back(option);
  if constexpr (std::is_same_v<Option, IntegerOption>) {
    if (const int* value = reads.integerRead(option.name)) read.back().value = *value;
  } else {
    if (const std::string* value = reads.stringRead(option.name)) read.back().value = *value;
  }
}

} // namespace

TypeDescriptor NodeFactory::optionsRead(const std::string& type, const OptionReadRecorder& reads) {
  const Registry& r = storage();
  TypeDescriptor read = typeDescriptor(type);
  read.integerOptions.clear();
  read.stringOptions.clear();
  // The presets are fixed by the type: their reads are the type's own.
  const Defaults& fixed = presets(type);
  const auto add = [&](const TypeDescriptor& definitions) {
    for (const IntegerOption& option : definitions.integerOptions)
      addIfRead(read.integerOptions, option, reads, fixed);
    for (const StringOption& option : definitions.stringOptions)
      addIfRead(read.stringOptions, option, reads, fixed);
  };
  add(typeDescriptor(type));
  // A part made as an alias reads the options of the type the alias creates.
  // Streams, phases and reaction options are chosen by the part embedding
  // them: their settings are not options of the tree.
  for (const std::string& created : reads.typesCreated()) {
    const auto base = r.bases.find(created);
    const TypeDescriptor& part = typeDescriptor(base == r.bases.end() ? created : base->second);
    if (part.category == "unit" || part.category == "flowsheet") add(part);
  }
  // What the type admits of an option its parts read, where it admits less
  // than the part (a tee it joins with two outlets): as the type lists it.
  if (const auto listed = r.listed.find(type); listed != r.listed.end()) {
    // Narrowing changes the limits and the enumerator but not the value that was read. An option
    // the part limits to 1 and 10 and the type lists with 2 and 4 ends with 2 and 4.
    for (IntegerOption& option : read.integerOptions)
      for (const IntegerOption& narrowed : listed->second.integerOptions)
        if (narrowed.name == option.name) {
          option.min = narrowed.min;
          option.max = narrowed.max;
        }
    for (StringOption& option : read.stringOptions)
      for (const StringOption& narrowed : listed->second.stringOptions)
        if (narrowed.name == option.name) option.enumerator = narrowed.enumerator;
  }
  return read;
}

NodeCreator NodeFactory::creatorOf(const std::string& type) {
  const Registry& r = storage();
  const auto it = r.creators.find(type);
  if (it == r.creators.end()) {
    throw ErrorObjectFactory("NodeFactory::creatorOf", ("type " + type + " not found").c_str());
  }
  return it->second;
}

// Searches from the innermost creation outwards, so when a nested creation carries the same id as
// an outer one, the nested one answers. Null means that no running creation has the id.
NodeCreator NodeFactory::creatorInProgress(int id) {
  for (auto it = creationsInProgress.rbegin(); it != creationsInProgress.rend(); ++it) {
    if (it->id == id) return it->creator;
  }
  return nullptr;
}
