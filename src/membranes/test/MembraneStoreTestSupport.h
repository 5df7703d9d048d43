#pragma once
// The fixture of the membrane store tests: an emptied store on the data
// source "persistency" (a data source of the tests' own, named by ODBCINI),
// a temporary working directory, and a stored test flowsheet restored as a
// case is.

#include "MembraneTestSupport.h"

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/PersistencyOdbc.h"

#include <memory>
#include <stdexcept>

namespace membranetest {

class MembraneStoreTest : public MembraneTest {
 protected:
  void SetUp() override {
    MembraneTest::SetUp();
    store = std::make_unique<PersistencyOdbc>("persistency");
    store->purgeAll();
  }

  // The flowsheet stored under `id`, restored as a case is: the object,
  // then its cut records.
  std::unique_ptr<flowsheettest::TestFlowSheet> restoreCase(int id) {
    std::unique_ptr<Node> node =
        NodeFactory::create("TestFlowSheet", Defaults(), id, store.get(), nullptr, nullptr);
    auto* flowsheet = dynamic_cast<flowsheettest::TestFlowSheet*>(node.get());
    if (flowsheet == nullptr) throw std::runtime_error("no test flowsheet restored");
    node.release();
    std::unique_ptr<flowsheettest::TestFlowSheet> restored(flowsheet);
    restored->restoreCuts();
    return restored;
  }

  flowsheettest::InTemporaryDirectory directory;
  std::unique_ptr<PersistencyOdbc> store;
};

} // namespace membranetest
