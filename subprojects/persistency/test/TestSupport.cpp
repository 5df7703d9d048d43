/*
 * Builds the Probe model and registers it with NodeFactory, together with two types without
 * values, so that tests can create nodes by type name.
 */
#include "TestSupport.h"

#include "vurex/persistency/NodeFactory.h"

Probe::Probe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Object(defaults, id, store, parent, root), T("T", "temperature", 300.0, "K", this),
      P("P", "pressure", 101325.0, "Pa", this),
      n("n", "number of stages", retrieveInteger(defaults, id, store, "n", 0, 100, 3), this),
      mode("mode", "calculation mode", retrieveString(defaults, id, store, "mode", "fast"), this),
      counts("counts", "counts per stage", 2, 0, this), names("names", "stage names", 2, "", this) {
  // Each member is added under its own kind, so one Probe covers quantities, integers, strings and
  // two vector kinds.
  addQuantity(T);
  addQuantity(P);
  addInteger(n);
  addString(mode);
  addIntegerVector(counts);
  addStringVector(names);
}

const std::string& Probe::type() const {
  static const std::string name = "Probe";
  return name;
}

void registerProbe() {
  // The static initializer runs once, so repeated calls register nothing twice. The default and
  // bounds of "n" also appear in the constructor in another order (0, 100, 3 there; 3, 0, 100
  // here); change them together.
  static const bool registered = [] {
    NodeFactory::registerType<Probe>("Probe", "test model", "unit", true,
                                     {IntegerOption("n", "number of stages", 3, 0, 100)},
                                     {StringOption("mode", "calculation mode", "fast", "Mode")});
    NodeFactory::registerType<Node>("PlainNode", "a node without values", "option", false);
    NodeFactory::registerType<Object>("PlainObject", "an object without values", "option", false);
    return true;
  }();
  (void)registered;
}
