// Time to insert, restore and update a tree of 200 nodes with 20 value items
// each (10 quantities, 4 integers, 4 strings, an integer vector and a
// quantity vector of 5 elements) through the ODBC store, after one changed
// value and after a calculation changed every number, with the statements
// each round trip sends as counters (per iteration): executions of prepared
// statements, direct executions, prepares and fetches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/PersistencyOdbc.h"

namespace {

class BenchModel : public Object {
 public:
  BenchModel(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Object(std::move(defaults), id, store, parent, root) {
    typeName_ = "OdbcBenchModel";
    addQuantities(quantities, "q", "a quantity", 10, Value(300.0, "K"));
    addIntegers(integers, "i", "an integer", 4, 7);
    addStrings(strings, "s", "a string", 4, "text");
    addIntegerVector(iv);
    quantityVectors_[qv.tag()] = &qv;
  }

  std::vector<Quantity> quantities;
  std::vector<Integer> integers;
  std::vector<String> strings;
  IntegerVector iv{"iv", "integers", 5, 1, this};
  QuantityVector qv{"qv", "flows", 5, Value(1.0, "kmol/s"), this};
};

constexpr int treeSize = 200;

std::unique_ptr<BenchModel> makeTree() {
  static const bool registered = [] {
    NodeFactory::registerType<BenchModel>("OdbcBenchModel", "benchmark model", "unit", true);
    return true;
  }();
  (void)registered;
  auto root =
      std::make_unique<BenchModel>(Defaults("bench", "a tree"), 0, nullptr, nullptr, nullptr);
  // Children of 15 grandchildren each, up to 200 nodes.
  for (int nodes = 1, c = 0; nodes < treeSize; ++c) {
    Node& child = root->addChild("OdbcBenchModel", Defaults("c" + std::to_string(c), "unit"));
    ++nodes;
    for (int g = 0; g < 15 && nodes < treeSize; ++g, ++nodes)
      child.addChild("OdbcBenchModel", Defaults("g" + std::to_string(g), "part"));
  }
  return root;
}

void removeTree(PersistencyOdbc& store, int id) {
  {
    const int saved = globalVerbosity;
    globalVerbosity = 0; // removeObject traces its entry by default
    store.removeObject(id);
    globalVerbosity = saved;
  }
}

void reportError(benchmark::State& state, const Error& error) {
  state.SkipWithError(error.message().c_str());
}

// The statement calls of the timed part of every iteration.
class StatementCounter {
 public:
  void resume() { start_ = PersistencyOdbc::statementCounts(); }
  void pause() {
    const StatementCounts d = PersistencyOdbc::statementCounts() - start_;
    total_.prepares += d.prepares;
    total_.executes += d.executes;
    total_.directs += d.directs;
    total_.fetches += d.fetches;
  }
  void report(benchmark::State& state) const {
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["executes"] = benchmark::Counter(double(total_.executes), perIteration);
    state.counters["directs"] = benchmark::Counter(double(total_.directs), perIteration);
    state.counters["prepares"] = benchmark::Counter(double(total_.prepares), perIteration);
    state.counters["fetches"] = benchmark::Counter(double(total_.fetches), perIteration);
  }

 private:
  StatementCounts start_;
  StatementCounts total_;
};

void BM_InsertTree(benchmark::State& state) {
  try {
    PersistencyOdbc store("persistency");
    auto tree = makeTree();
    StatementCounter counter;
    for (auto _ : state) {
      counter.resume();
      const int id = tree->insert(store);
      counter.pause();
      state.PauseTiming();
      removeTree(store, id);
      state.ResumeTiming();
    }
    counter.report(state);
  } catch (const Error& error) {
    reportError(state, error);
  }
}

void BM_RestoreTree(benchmark::State& state) {
  try {
    PersistencyOdbc store("persistency");
    auto tree = makeTree();
    const int id = tree->insert(store);
    StatementCounter counter;
    for (auto _ : state) {
      counter.resume();
      std::unique_ptr<Node> restored =
          NodeFactory::create("OdbcBenchModel", Defaults(), id, &store, nullptr, nullptr);
      counter.pause();
      benchmark::DoNotOptimize(restored);
    }
    counter.report(state);
    removeTree(store, id);
  } catch (const Error& error) {
    reportError(state, error);
  }
}

// Writes back a stored tree after `change(tree, t)` set its values, t a
// new number at every iteration.
template <class Change>
void updateTree(benchmark::State& state, Change change) {
  try {
    PersistencyOdbc store("persistency");
    auto tree = makeTree();
    const int id = tree->insert(store);
    double t = 300.0;
    StatementCounter counter;
    for (auto _ : state) {
      state.PauseTiming();
      t += 1.0;
      change(*tree, t);
      state.ResumeTiming();
      counter.resume();
      tree->update(store);
      counter.pause();
    }
    counter.report(state);
    removeTree(store, id);
  } catch (const Error& error) {
    reportError(state, error);
  }
}

void BM_UpdateTree(benchmark::State& state) {
  updateTree(state, [](BenchModel& tree, double t) { tree.quantities[0] = Object::Value(t, "K"); });
}

// As a calculation leaves a tree: every quantity and every quantity vector
// element of every node holds a new value.
void BM_UpdateEveryValue(benchmark::State& state) {
  updateTree(state, [](BenchModel& tree, double t) {
    for (Node* node : tree.subtree()) {
      auto& model = dynamic_cast<BenchModel&>(*node);
      for (std::size_t k = 0; k < model.quantities.size(); ++k)
        model.quantities[k] = Object::Value(t + double(k) / 3.0, "K");
      for (std::size_t k = 0; k < model.qv.size(); ++k)
        model.qv[k] = Object::Value(t / 7.0 + double(k), "kmol/s");
    }
  });
}

} // namespace

BENCHMARK(BM_InsertTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEveryValue)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
