#pragma once
// CompressionStage: one stage of an intercooled compressor, the flowsheet
//
//   S02: source -> C (Compressor) -> S03 -> COOL (flash degasser)
//   S04: COOL vapor -> sink      S05: COOL condensate -> sink
//
// with the inlet "in1" (S02, low-pressure gas), the outlet "out1" (S04,
// compressed gas) and "out2" (S05, condensate). A parent sets "C.P",
// "C.option", "C.theta", "C.etaM", "C.etaE", "COOL.T" and "COOL.P" and reads
// "C.We" and "COOL.duty"; without one the children keep their defaults.
// The stage has no hooks, equations or setup of its own.

#include <string>

#include "vurex/flowsheet/FlowSheet.h"

class CompressionStage : public FlowSheet {
 public:
  // Limits 1 inlet (required) and 2 outlets before the streams are made;
  // errors get "CompressionStage::CompressionStage" appended.
  CompressionStage(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~CompressionStage() override;

  const std::string& type() const override; // "CompressionStage"
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition&) override {}
  // Nothing: the compressor and the cooler are left as they are.
  void setup() override {}
};
