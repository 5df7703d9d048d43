#pragma once
// Binary diffusion coefficients of a pure component, m2/s.

#include "vurex/components/ComponentInterface.h"

// In a gas (Fuller): the component against a partner of molecular weight mw2
// (kg/kmol) and diffusion volume diffvol2, at T (K) and P (Pa). Only the
// numbers of the arguments are used.
Vurex::Value diffusivityFuller(const ComponentInterface& component, const Vurex::Value& T,
                               const Vurex::Value& P, const Vurex::Value& mw2,
                               const Vurex::Value& diffvol2);

// Dilute in liquid water (Wilke-Chang), at T (K), from the component's molar
// volume at its normal boiling point; the water viscosity is that at 298.15 K.
Vurex::Value diffusivityWilkeChang(const ComponentInterface& component, const Vurex::Value& T);
