#pragma once
// Decanter: a vapour-liquid-liquid decanter as a sub-flowsheet. The feed is
// flashed adiabatically in a degasser that releases the vapour; the
// remaining liquid is split by a component separator into a light (organic)
// and a heavy liquid:
//
//   F   (in1)  source -> DRUM          feed
//   V   (out1) DRUM out1 -> sink       vapour
//   L12        DRUM out2 -> SEP        liquid
//   L1  (out2) SEP out1 -> sink        light liquid
//   L2  (out3) SEP out2 -> sink        heavy liquid
//
// The water mole fraction of L1 is a set-point ("xH2O"): one assignment
// scales the separator's water split to the light liquid by the ratio of the
// wanted to the present water fraction. setup fixes the drum and separator
// settings and the separator's splits of the first nine components, so the
// component list must hold nine components at least, "H2O" among them.

#include <string>

#include "vurex/flowsheet/FlowSheet.h"

class Decanter : public FlowSheet {
 public:
  // --- construction ---------------------------------------------------------------------
  // Limits 1 and 3 with inlet 1 required, then (new decanter only) DRUM,
  // SEP and the five streams, which raise the limits to 2 and 6.
  Decanter(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Decanter() override;

  // --- Model ------------------------------------------------------------------------------
  const std::string& type() const override; // "Decanter"
  // The drum adiabatic without pressure drop, the separator without
  // pressure drop, the nine splits to the light liquid as inputs, then
  // FlowSheet::setup. Fewer than nine components: the look-up error of the
  // first missing split, FlowSheet::setup not run.
  void setup() override;

  // --- FlowSheet ----------------------------------------------------------------------------
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  // "water content of organic phase": SEP's water split := split * xH2O / x,
  // x the water fraction of L1. With no water in L1 the present split, and
  // the warning "no water in light liquid phase".
  void makeUserEquations(AssignmentPosition& position) override;
  // Its water split closes relative to its own size on its own go, as
  // tightly as in a simultaneous solve (true).
  bool closesAssignmentsRelatively() const override;

  // --- VertexBase ---------------------------------------------------------------------------
  // "out1" north, "out2" east, "out3" south, every other port west.
  Location locationFromPort(const std::string& port) const override;

  // --- value items ------------------------------------------------------------------------------
  // water mole fraction wanted in the light liquid [-]
  Quantity VUREX_ITEM(xH2O, "Molar fraction of water in the light phase", 0.01, "", Role::none,
                      Range::share);
};
