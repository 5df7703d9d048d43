#pragma once
// NodeFactory: the process-wide registry of the node types that can be
// created by name (for a new case, for Node::addChild and for every node read
// back from a store).
//
// The class is a handle without state: every operation works on the one
// registry, whose storage is created by a reference-counted initialiser
// (every translation unit including this header holds one reference), so
// registrations made from static initialisers are safe whatever the link
// order.
//
// Aliases register a further name for an existing type with some integer
// and string options preset; `create` merges those presets into the caller's
// settings (the caller's settings win).

#include <memory>
#include <string>
#include <vector>

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/TypeDescriptor.h"

class Node;
class Persistency;

// Builds a node of a registered type from (settings, id, store or null,
// parent or null, root or null).
using NodeCreator = std::unique_ptr<Node> (*)(Defaults defaults, int id, Persistency* store,
                                              Node* parent, Node* root);

// The creator registered for class T: builds T as the complete object and,
// when restoring from a store, reads its quantities and then its options.
template <class T>
std::unique_ptr<Node> makeNode(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root) {
  std::unique_ptr<T> node = std::make_unique<T>(std::move(defaults), id, store, parent, root);
  if (store != nullptr) {
    node->readQuantities(*store);
    node->readOptions(store);
  }
  return node;
}

class NodeFactory {
 public:
  // --- registration ---------------------------------------------------------
  // Registers class T under `name`. Raises ErrorObjectFactory for a name
  // already registered or a category other than "phase", "stream", "unit",
  // "flowsheet", "option". An empty icon stands for the category.
  template <class T>
  static void registerType(const std::string& name, const std::string& description,
                           const std::string& category, bool instantiable,
                           const std::vector<IntegerOption>& integerOptions = {},
                           const std::vector<StringOption>& stringOptions = {},
                           const std::vector<QuantityOption>& quantityOptions = {},
                           const std::string& icon = "", double width = 0.0, double height = 0.0) {
    registerCreator(&makeNode<T>, name, description, category, instantiable, integerOptions,
                    stringOptions, quantityOptions, icon, width, height);
  }

  // The non-template part of registerType.
  static void registerCreator(NodeCreator creator, const std::string& name,
                              const std::string& description, const std::string& category,
                              bool instantiable, const std::vector<IntegerOption>& integerOptions,
                              const std::vector<StringOption>& stringOptions,
                              const std::vector<QuantityOption>& quantityOptions,
                              const std::string& icon, double width, double height);

  // Registers `alias` as a further name of `base` with the settings of
  // `presets` fixed; its descriptor lists only the options left open.
  static void registerAlias(const std::string& base, const std::string& alias,
                            const std::string& description, const Defaults& presets,
                            const std::string& icon = "", double width = 0.0, double height = 0.0);

  // Declares the options that a case of the registered type (or alias)
  // `type` takes from its parts, in the order the listing shows them. Each
  // part option must be one that its part's descriptor lists, of the kind of
  // its value; ErrorObjectFactory otherwise, and for a type not registered.
  static void declarePartOptions(const std::string& type, const std::vector<PartOption>& options);

  // --- use ------------------------------------------------------------------
  // Creates a node of the registered type (or alias) `type`.
  static std::unique_ptr<Node> create(const std::string& type, Defaults defaults, int id,
                                      Persistency* store, Node* parent, Node* root);
  static const IconInfo& icon(const std::string& type);
  // The settings an alias fixes; empty for a type registered by itself.
  static const Defaults& presets(const std::string& type);
  static const TypeDescriptor& typeDescriptor(const std::string& type);
  // All descriptors in registration order (the kernel's type listing).
  static const std::vector<TypeDescriptor>& typeDescriptors();
  // The descriptor of `type` as the type listing shows it: its own options,
  // then those declared for its parts (declarePartOptions) with the values
  // the case gives them, each from its part's definition.
  static const TypeDescriptor& listedDescriptor(const std::string& type);
  // The options that a case of `type` takes from its parts of type `part`
  // (declarePartOptions), with the ranges and enumerators the case admits;
  // null where it declares none for that part type.
  static const TypeDescriptor* partDescriptor(const std::string& type, const std::string& part);
  // The descriptor of `type` listing the options that a tree of that type,
  // created while `reads` recorded, read: those `type` lists, then those
  // that the unit and flowsheet types created in the tree list (an alias's
  // base type for an alias), each once, with the value its readers found, else the
  // advertised one. The presets of `type` are fixed, not options.
  static TypeDescriptor optionsRead(const std::string& type, const OptionReadRecorder& reads);

  // --- storage lifetime (reference-counted) --------------------------------
  static void initializeStorage();
  static void finalizeStorage();

  struct StorageGuard {
    StorageGuard() { initializeStorage(); }
    ~StorageGuard() { finalizeStorage(); }
    StorageGuard(const StorageGuard&) = delete;
    StorageGuard& operator=(const StorageGuard&) = delete;
  };

  // --- creators -------------------------------------------------------------
  // The creator registered for `type`; an alias has its base's.
  // ErrorObjectFactory for a type not registered.
  static NodeCreator creatorOf(const std::string& type);
  // The creator that `create` is running right now for the node of id `id`
  // (the innermost such creation), or null. A constructor that runs inside
  // the factory learns from it which registered class it is being made as,
  // whatever base class constructor asks.
  static NodeCreator creatorInProgress(int id);
};

// One reference per translation unit that includes this header.
static const NodeFactory::StorageGuard nodeFactoryStorageGuard_;
