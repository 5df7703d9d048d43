#pragma once
// Binary diffusion coefficients of a pure component, m2/s.

#include "vurex/components/ComponentInterface.h"

// In a gas (Fuller): the component against a partner of molecular weight mw2
// (kg/kmol) and diffusion volume diffvol2, at T (K) and P (Pa). Only the
// numbers of the arguments are used.
GenericValue<GenericActive<double>>
diffusivityFuller(const ComponentInterface& component, const GenericValue<GenericActive<double>>& T,
                  const GenericValue<GenericActive<double>>& P,
                  const GenericValue<GenericActive<double>>& mw2,
                  const GenericValue<GenericActive<double>>& diffvol2);

// Dilute in liquid water (Wilke-Chang), at T (K), from the component's molar
// volume at its normal boiling point; the water viscosity is that at 298.15 K.
GenericValue<GenericActive<double>>
diffusivityWilkeChang(const ComponentInterface& component,
                      const GenericValue<GenericActive<double>>& T);
