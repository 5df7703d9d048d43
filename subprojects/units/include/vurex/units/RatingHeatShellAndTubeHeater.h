#pragma once
// RatingHeatShellAndTubeHeater: the shell-and-tube rating of a heater: steam condensing in the
// shell, the process fluid heated in the tubes without a change of phase.
//
// One shared geometry (the virtual ShellAndTube) under the shell-side model
// ShellCondensing and the tube-side model TubesSensible. preCalculate runs the geometry,
// the shell side, the tube side and then the overall coefficient, so U is
// formed from the film coefficients of the same pass.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ShellCondensing.h"
#include "vurex/units/TubesSensible.h"

class RatingHeatShellAndTubeHeater : public ShellCondensing, public TubesSensible {
 public:
  RatingHeatShellAndTubeHeater(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root);
  ~RatingHeatShellAndTubeHeater() override;

  static constexpr const char* typeName = "RatingHeatShellAndTubeHeater";
  const std::string& type() const override { return typeNameOf<RatingHeatShellAndTubeHeater>(); }
  void preCalculate() override;
};
