#include "vurex/phases/MassMolarProperties.h"

#include "PhysicalUnits.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

MassMolarProperties::MassMolarProperties(Defaults defaults, int id, Persistency* store,
                                         Node* parent, Node* root)
    : MassMolar(std::move(defaults), id, store, parent, root) {
  readOptions(store);
}

MassMolarProperties::~MassMolarProperties() = default;

void MassMolarProperties::updateVdot_() {
  if (rho.value() == 0.0)
    vdot.clear();
  else
    vdot = mdot / rho;
}

bool MassMolarProperties::plainArithmetic_() const {
  using units::interned;
  return getNumdir() == 0 && AMW.units() == interned<units::molarMass>() &&
         mdot.units() == interned<units::massFlow>() &&
         rho.units() == interned<units::massDensity>() &&
         v.units() == interned<units::molarVolume>() &&
         vdot.units() == interned<units::volumeFlow>() &&
         H.units() == interned<units::molarEnthalpy>() &&
         S.units() == interned<units::molarEntropy>() &&
         Cp.units() == interned<units::molarEntropy>() &&
         h.units() == interned<units::specificEnthalpy>() &&
         s.units() == interned<units::specificEntropy>() &&
         g.units() == interned<units::specificEnthalpy>() &&
         cp.units() == interned<units::specificEntropy>();
}

void MassMolarProperties::updateMassSpecific_() {
  if (AMW.value() > 0.0) {
    if (plainArithmetic_()) {
      h.scalar() = H.value() / AMW.value();
      s.scalar() = S.value() / AMW.value();
      return;
    }
    h = H / AMW;
    s = S / AMW;
  } else {
    h.clear();
    s.clear();
  }
}

// ---- mode calculations: the molar phase's, then the volume flow ---------------------------

#define VUREX_MODE_WITH_VDOT(name)                                                                 \
  void MassMolarProperties::name() {                                                               \
    withCallerTrail("Phase::MassMolarProperties::" #name, [&] {                                    \
      MassMolar::name();                                                                           \
      updateVdot_();                                                                               \
    });                                                                                            \
  }

VUREX_MODE_WITH_VDOT(calculateMw_)
VUREX_MODE_WITH_VDOT(calculateM_)
VUREX_MODE_WITH_VDOT(calculateMx_)
VUREX_MODE_WITH_VDOT(calculateNw_)
VUREX_MODE_WITH_VDOT(calculateN_)

#undef VUREX_MODE_WITH_VDOT

void MassMolarProperties::calculateNx_() {
  constexpr const char* self = "Phase::MassMolarProperties::calculateNx_";
  withCallerTrail(self, [&] {
    MassMolar::calculateNx_();
    updateVdot_();
    VUREX_TRACE(verbosity_, 4, self, "vdot = " << vdot);
  });
}

// ---- properties ---------------------------------------------------------------------------

void MassMolarProperties::calculateProperties(const Value& P, const Value& T, bool writeH) {
  constexpr const char* self = "Phase::MassMolarProperties::calculateProperties";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "rho = " << rho);
    const bool plain = plainArithmetic_();
    const Value& molarDensity = calculate_rho(P, T);
    const bool plainDensity =
        plain && molarDensity.units() == units::interned<units::molarDensity>();
    if (plainDensity)
      rho.scalar() = molarDensity.value() * AMW.value();
    else
      rho = molarDensity * AMW;
    VUREX_TRACE(verbosity_, 4, self, "new rho = " << rho);
    if (plainDensity) {
      v.scalar() = AMW.value() / rho.value();
      vdot.scalar() = mdot.value() / rho.value();
    } else {
      v = AMW / rho;
      vdot = mdot / rho;
    }
    if (writeH) H = calculate_H(P, T);
    S = calculate_S(P, T);
    updateMassSpecific_();
    if (plain && T.units() == units::interned<units::temperature>())
      g.scalar() = h.value() - T.value() * s.value();
    else
      g = h - T * s;
    Cp = calculate_Cp(P, T);
    if (plain)
      cp.scalar() = Cp.value() / AMW.value();
    else
      cp = Cp / AMW;
  });
}

void MassMolarProperties::prandtl(const Value& P, const Value& T, Value& result) {
  const Value k = kappa(P, T);
  const Value m = mu(P, T);
  const Value c = calculate_Cp(P, T);
  result = c * m / k / AMW;
}

// ---- arithmetic: flows as the molar phase, H and S mixed by molar flow --------------------

Mass& MassMolarProperties::operator+=(const Mass& other) {
  constexpr const char* self = "Phase::MassMolarProperties::operator +=";
  withCallerTrail(self, [&] {
    const auto* o = dynamic_cast<const MassMolarProperties*>(&other);
    if (o != nullptr) {
      VUREX_TRACE(verbosity_, 4, self, "Before summing:");
      VUREX_TRACE(verbosity_, 4, self, "H = " << H << " mdot = " << mdot);
      VUREX_TRACE(verbosity_, 4, self, "rhs.H = " << o->H << " rhs.mdot = " << o->mdot);
      const Value total = ndot + o->ndot;
      if (total.value() > 0.0) {
        H = (H * ndot + o->H * o->ndot) / total;
        S = (S * ndot + o->S * o->ndot) / total;
      } else {
        H.clear();
        S.clear();
      }
    }
    MassMolar::operator+=(other);
    if (o != nullptr) {
      updateMassSpecific_();
      VUREX_TRACE(verbosity_, 4, self, "After summing:");
      VUREX_TRACE(verbosity_, 4, self, "h = " << h << " mdot = " << mdot);
    }
  });
  return *this;
}

Mass& MassMolarProperties::operator-=(const Mass& other) {
  constexpr const char* self = "Phase::MassMolarProperties::operator -=";
  withCallerTrail(self, [&] {
    const auto* o = dynamic_cast<const MassMolarProperties*>(&other);
    if (o != nullptr) {
      if (ndot > o->ndot) {
        const Value rest = ndot - o->ndot;
        H = (H * ndot - o->H * o->ndot) / rest;
        S = (S * ndot - o->S * o->ndot) / rest;
      } else {
        H.clear();
        S.clear();
      }
    }
    MassMolar::operator-=(other);
    if (o != nullptr) updateMassSpecific_();
  });
  return *this;
}

Mass& MassMolarProperties::operator*=(const Value& factor) {
  constexpr const char* self = "Phase::MassMolarProperties::operator *=";
  withCallerTrail(self, [&] {
    MassMolar::operator*=(factor);
    vdot *= factor;
  });
  return *this;
}
} // namespace Phase
