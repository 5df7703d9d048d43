/*
 * Lets a flow pattern be chosen by its name at run time. A static object at the end calls
 * registerFlowPatterns, which stores a creator function under each name in the single factory that
 * flowPatternFactory returns. A later call of create looks the name up and runs its creator.
 */
#include "vurex/core/ObjectFactory0.h"

#include "vurex/utility/Error.h"

// `emplace` leaves an existing entry alone, so a duplicate name throws and the first creator stays
// in place.
void ObjectFactory0::Register(const std::string& name, Creator creator) {
  if (!creators_.emplace(name, creator).second) {
    throw ErrorObjectFactory("ObjectFactory0::Register", name.c_str());
  }
}

// Each call builds a new pattern that the caller owns. The name must match to the character:
// "FlowPatternUp<2,1>" is found, the same with a space after the comma is not, and an unknown name
// throws.
std::unique_ptr<FlowPattern> ObjectFactory0::create(const std::string& name) const {
  const auto found = creators_.find(name);
  if (found == creators_.end()) {
    throw ErrorObjectFactory("ObjectFactory0::create", name.c_str());
  }
  return found->second();
}

ObjectFactory0& flowPatternFactory() {
  // Built on first use, so registrations from any static initialiser find it.
  static ObjectFactory0 factory;
  return factory;
}

namespace {

// Gives each pattern class a plain function of one common signature, so that they can all be
// stored as creators.
template <class Pattern>
std::unique_ptr<FlowPattern> make() {
  return std::make_unique<Pattern>();
}

} // namespace

// A second call would throw at its first name, as the static object below has already registered
// them all. Name and type are written separately on each line and must be kept in step by hand,
// since the compiler does not compare them.
void registerFlowPatterns() {
  ObjectFactory0& f = flowPatternFactory();
  f.Register("FlowPatternUp<2,1>", make<FlowPatternUp<2, 1>>);
  f.Register("FlowPatternRight<2,1>", make<FlowPatternRight<2, 1>>);
  f.Register("FlowPatternUp<2,2>", make<FlowPatternUp<2, 2>>);
  f.Register("FlowPatternRight<2,2>", make<FlowPatternRight<2, 2>>);
  f.Register("FlowPatternUp<3,2>", make<FlowPatternUp<3, 2>>);
  f.Register("FlowPatternRight<3,2>", make<FlowPatternRight<3, 2>>);
  f.Register("FlowPatternUp<4,2>", make<FlowPatternUp<4, 2>>);
  f.Register("FlowPatternRight<4,2>", make<FlowPatternRight<4, 2>>);
  f.Register("FlowPatternUp<4,3>", make<FlowPatternUp<4, 3>>);
  f.Register("FlowPatternRight<4,3>", make<FlowPatternRight<4, 3>>);
  f.Register("FlowPatternUp<8,3>", make<FlowPatternUp<8, 3>>);
  f.Register("FlowPatternRight<8,3>", make<FlowPatternRight<8, 3>>);
  f.Register("FlowPatternUp<8,4>", make<FlowPatternUp<8, 4>>);
  f.Register("FlowPatternRight<8,4>", make<FlowPatternRight<8, 4>>);
  f.Register("FlowPatternUp<10,5>", make<FlowPatternUp<10, 5>>);
  f.Register("FlowPatternRight<10,5>", make<FlowPatternRight<10, 5>>);
  f.Register("FlowPatternUp<12,8>", make<FlowPatternUp<12, 8>>);
  f.Register("FlowPatternRight<12,8>", make<FlowPatternRight<12, 8>>);
  f.Register("FlowPatternUp<16,12>", make<FlowPatternUp<16, 12>>);
  f.Register("FlowPatternRight<16,12>", make<FlowPatternRight<16, 12>>);
  // Down and Left are registered only for the sizes 4,4, 6,6 and 6,4. Asking for
  // "FlowPatternDown<2,2>" therefore throws in create.
  f.Register("FlowPatternUp<4,4>", make<FlowPatternUp<4, 4>>);
  f.Register("FlowPatternDown<4,4>", make<FlowPatternDown<4, 4>>);
  f.Register("FlowPatternLeft<4,4>", make<FlowPatternLeft<4, 4>>);
  f.Register("FlowPatternRight<4,4>", make<FlowPatternRight<4, 4>>);
  f.Register("FlowPatternUp<6,6>", make<FlowPatternUp<6, 6>>);
  f.Register("FlowPatternDown<6,6>", make<FlowPatternDown<6, 6>>);
  f.Register("FlowPatternLeft<6,6>", make<FlowPatternLeft<6, 6>>);
  f.Register("FlowPatternRight<6,6>", make<FlowPatternRight<6, 6>>);
  f.Register("FlowPatternUp<6,4>", make<FlowPatternUp<6, 4>>);
  f.Register("FlowPatternDown<6,4>", make<FlowPatternDown<6, 4>>);
  f.Register("FlowPatternLeft<6,4>", make<FlowPatternLeft<6, 4>>);
  f.Register("FlowPatternRight<6,4>", make<FlowPatternRight<6, 4>>);
  // The spirals carry their size in the name without brackets: 66 is 6 by 6, and 96 is 9 columns
  // by 6 rows.
  f.Register("FlowPatternSpiralRight66", make<FlowPatternSpiralRight66>);
  f.Register("FlowPatternSpiralRight96", make<FlowPatternSpiralRight96>);
  f.Register("FlowPatternUp<9,6>", make<FlowPatternUp<9, 6>>);
  f.Register("FlowPatternRight<9,6>", make<FlowPatternRight<9, 6>>);
  f.Register("FlowPatternUp<12,6>", make<FlowPatternUp<12, 6>>);
  f.Register("FlowPatternRight<12,6>", make<FlowPatternRight<12, 6>>);
}

namespace {

// Fills the registry before the program's entry. It lives in the same
// translation unit as flowPatternFactory, so every program that can reach the
// registry links this registration too.
struct FlowPatternRegistration {
  // An exception leaving this constructor would terminate the program during static
  // initialisation, so a name registered twice shows at start-up.
  FlowPatternRegistration() { registerFlowPatterns(); }
};
const FlowPatternRegistration flowPatternRegistration;

} // namespace
