#include "vurex/phases/MassMolarProperties.h"

#include "PhysicalUnits.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Formula.h"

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

namespace {

// The formulas of the mass-based properties, written once over the number
// type (vurex/value/Formula.h).
const auto times = [](const auto& a, const auto& b) { return a * b; };
const auto per = [](const auto& a, const auto& b) { return a / b; };
const auto gibbs = [](const auto& h, const auto& T, const auto& s) { return h - T * s; };

} // namespace

void MassMolarProperties::updateMassSpecific_() {
  if (AMW.value() > 0.0) {
    Vurex::evaluateInto(h, per, H, AMW);
    Vurex::evaluateInto(s, per, S, AMW);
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
    Vurex::evaluateInto(rho, times, calculate_rho(P, T), AMW);
    VUREX_TRACE(verbosity_, 4, self, "new rho = " << rho);
    Vurex::evaluateInto(v, per, AMW, rho);
    Vurex::evaluateInto(vdot, per, mdot, rho);
    if (writeH) H = calculate_H(P, T);
    S = calculate_S(P, T);
    updateMassSpecific_();
    Vurex::evaluateInto(g, gibbs, h, T, s);
    Cp = calculate_Cp(P, T);
    Vurex::evaluateInto(cp, per, Cp, AMW);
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
