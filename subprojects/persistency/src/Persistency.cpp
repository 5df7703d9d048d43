#include "vurex/persistency/Persistency.h"

#include <cmath>

#include "vurex/persistency/Node.h"
#include "vurex/persistency/Type.h"

int Persistency::purgeAll() {
  push_transaction();
  lockIds();
  // Element tables before their header tables, N last.
  for (const char* table :
       {"D", "I", "IVV", "IV", "Q", "QMV", "QM", "QVV", "QV", "S", "SVV", "SV", "N"}) {
    purge(table, -1);
  }
  return pop_transaction();
}

void Persistency::insertNodes(const std::vector<Node*>& nodes, int offset) {
  if (!nodes.empty()) nodes.front()->insert(*this, offset);
}

void Persistency::updateNodes(const std::vector<Node*>& nodes,
                              std::shared_ptr<StoreImage>& /*image*/) {
  // The write lock first, as for an insertion: the update's reads (of
  // vector lengths) must not hold the store against other writers.
  lockIds();
  if (!nodes.empty()) nodes.front()->update(*this, nodes.front()->offset());
}

int Persistency::readInteger(int nid, const std::string& tag) {
  // A read only sets items that have a stored row, so -1 survives a miss.
  Integer item(tag, "", -1, nullptr);
  read(nid, IntegerTable{{tag, &item}});
  return item.value();
}

std::string Persistency::readString(int nid, const std::string& tag) {
  String item(tag, "", "", nullptr);
  read(nid, StringTable{{tag, &item}});
  return item.value();
}

void sanitizeDouble(double& x) {
  constexpr double halfMax = 8.988465674311579e307; // half the largest double
  if (std::isnan(x)) {
    x = 0.0;
  } else if (std::isinf(x)) {
    x = x > 0 ? halfMax : -halfMax;
  }
}
