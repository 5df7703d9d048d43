#pragma once
// RatingHeatShellAndTubeThermosiphon: the shell-and-tube rating of a vertical thermosiphon
// reboiler: steam condensing in the shell, the process liquid boiling as it rises through the
// tubes.
//
// One shared geometry (the virtual ShellAndTube) under the shell-side model
// ShellCondensing and the tube-side model TubesBoiling. preCalculate runs the geometry,
// the shell side, the tube side and then the overall coefficient, so U is
// formed from the film coefficients of the same pass.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ShellCondensing.h"
#include "vurex/units/TubesBoiling.h"

class RatingHeatShellAndTubeThermosiphon : public ShellCondensing, public TubesBoiling {
 public:
  RatingHeatShellAndTubeThermosiphon(Defaults defaults, int id, Persistency* store, Node* parent,
                                     Node* root);
  ~RatingHeatShellAndTubeThermosiphon() override;

  static constexpr const char* typeName = "RatingHeatShellAndTubeThermosiphon";
  const std::string& type() const override {
    return typeNameOf<RatingHeatShellAndTubeThermosiphon>();
  }
  void preCalculate() override;
};
