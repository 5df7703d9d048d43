#pragma once
// RatingHeatShellAndTubeRecovery: the shell-and-tube rating of heat recovery: both fluids heated or
// cooled without a change of phase, one in the shell, one in the tubes.
//
// One shared geometry (the virtual ShellAndTube) under the shell-side model
// ShellSensible and the tube-side model TubesSensible. preCalculate runs the geometry,
// the shell side, the tube side and then the overall coefficient, so U is
// formed from the film coefficients of the same pass.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ShellSensible.h"
#include "vurex/units/TubesSensible.h"

class RatingHeatShellAndTubeRecovery : public ShellSensible, public TubesSensible {
 public:
  RatingHeatShellAndTubeRecovery(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root);
  ~RatingHeatShellAndTubeRecovery() override;

  static constexpr const char* typeName = "RatingHeatShellAndTubeRecovery";
  const std::string& type() const override { return typeNameOf<RatingHeatShellAndTubeRecovery>(); }
  void preCalculate() override;
};
