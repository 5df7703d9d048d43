#pragma once
// ShellCondensing: the shell side of a shell-and-tube rating on which a
// vapour condenses outside the tubes.
//
// U2 is the condensate film coefficient from the Dukler reading at the film
// Reynolds and Prandtl numbers of the outlet liquid (a reading carries no
// derivatives; U2 keeps those of the property group), and deltaP_2 the
// vapour's pressure drop by the zone method (with both clips) at the inlet.
// The inlet must be a single vapour phase and the outlet a single liquid.
// Combined with a tube-side model into a registered rating type.

#include "vurex/units/ShellAndTube.h"
#include "vurex/units/ShellZoneMethod.h"

class ShellCondensing : public virtual ShellAndTube {
 public:
  // U2 is computed here: an output.
  ShellCondensing(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ShellCondensing() override;

  // Re_L2, Pr_L2, Du_L2, U2 and deltaP_2 from the current geometry and
  // streams.
  void preCalculate() override;

  // The geometry the zone method reads.
  Vurex::Units::ShellGeometry shellGeometry() const;

  // film Reynolds number of the condensate [-]
  Quantity VUREX_ITEM(Re_L2, "Terminal Reynolds number of the condensing film at the shell side",
                      1.0, "", Role::output);
  // Prandtl number of the condensate [-]
  Quantity VUREX_ITEM(Pr_L2, "Terminal Prandtl number of the condensing film at the shell side",
                      1.0, "", Role::output);
  // Dukler reading [-], no derivatives
  Quantity VUREX_ITEM(Du_L2, "Dukler diagram reading", 1.0, "", Role::output);
  // shell-side pressure drop [Pa]
  Quantity VUREX_ITEM(deltaP_2, "Shell-side pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
};
