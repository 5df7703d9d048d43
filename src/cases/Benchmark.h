#pragma once
// Benchmark: the reference biogas plant, which burns all its clean biogas
// in an internal combustion engine:
//
//   BiogasClean -> ICE -> FlueGas
//   AirToICE    -> ICE
//
// One user equation sizes the combustion air so that the flue gas keeps 1 %
// of oxygen by mass. After every pass LHVin is the biogas's methane flow
// times its lower heating value and etaLhv the engine's net electric power
// over LHVin.

#include "cases/BiogasCase.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Benchmark : public BiogasCase {
 public:
  Benchmark(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Benchmark() override;

  static constexpr const char* typeName = "Benchmark";
  const std::string& type() const override { return typeNameOf<Benchmark>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;

  // The fuel power [W] of the stream `tag` by the case's heating values.
  Vurex::Value fuelPower(const std::string& tag);
  // The case's table of heating values (methane only), filled when found
  // empty by fuelPower.
  static HeatingValues& heatingValues();

  // LHV-based thermal power input [W], output
  Quantity VUREX_ITEM(LHVin, "LHV-based thermal power input", 0.0, "W");
  // electric yield on LHV basis [-], output
  Quantity VUREX_ITEM(etaLhv, "Electric yield on LHV basis", 0.35, "");
};
