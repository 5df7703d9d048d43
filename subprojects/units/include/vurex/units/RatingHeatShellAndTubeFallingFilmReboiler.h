#pragma once
// RatingHeatShellAndTubeFallingFilmReboiler: the shell-and-tube rating of a falling-film reboiler:
// steam condensing in the shell, the process liquid evaporating as a film down the tubes.
//
// One shared geometry (the virtual ShellAndTube) under the shell-side model
// ShellCondensing and the tube-side model TubesFallingFilmBoiling. preCalculate runs the geometry,
// the shell side, the tube side and then the overall coefficient, so U is
// formed from the film coefficients of the same pass.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ShellCondensing.h"
#include "vurex/units/TubesFallingFilmBoiling.h"

class RatingHeatShellAndTubeFallingFilmReboiler : public ShellCondensing,
                                                  public TubesFallingFilmBoiling {
 public:
  RatingHeatShellAndTubeFallingFilmReboiler(Defaults defaults, int id, Persistency* store,
                                            Node* parent, Node* root);
  ~RatingHeatShellAndTubeFallingFilmReboiler() override;

  static constexpr const char* typeName = "RatingHeatShellAndTubeFallingFilmReboiler";
  const std::string& type() const override {
    return typeNameOf<RatingHeatShellAndTubeFallingFilmReboiler>();
  }
  void preCalculate() override;
};
