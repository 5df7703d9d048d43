#pragma once
// RatingHeatShellAndTubeFallingFilmReboiler: the shell-and-tube rating of a falling-film reboiler:
// steam condensing in the shell, the process liquid evaporating as a film down the tubes.
//
// One shared geometry (the virtual ShellAndTube) under the shell-side model
// ShellCondensing and the tube-side model TubesFallingFilmBoiling. preCalculate runs the geometry,
// the shell side, the tube side and then the overall coefficient, so U is
// formed from the film coefficients of the same pass.

#include "vurex/units/ShellCondensing.h"
#include "vurex/units/TubesFallingFilmBoiling.h"

class RatingHeatShellAndTubeFallingFilmReboiler : public ShellCondensing,
                                                  public TubesFallingFilmBoiling {
 public:
  RatingHeatShellAndTubeFallingFilmReboiler(Defaults defaults, int id, Persistency* store,
                                            Node* parent, Node* root);
  ~RatingHeatShellAndTubeFallingFilmReboiler() override;

  const std::string& type() const override; // "RatingHeatShellAndTubeFallingFilmReboiler"
  void preCalculate() override;
};
