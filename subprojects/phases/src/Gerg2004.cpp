#include "vurex/phases/Gerg2004.h"

#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"

#include <string_view>

namespace Phase {

using Vurex::Value;

namespace {

constexpr const char* prepareName = "Phase::Gerg2004::prepare";

// The names under which a component is taken for a GERG-2004 fluid, by fluid
// index: the fluid's name and, where unambiguous, its formula.
struct FluidNames {
  std::string_view name;
  std::string_view formula; // empty: none
};

constexpr FluidNames fluidNames[Gerg2004Data::NC] = {
    {"methane", "CH4"},  {"nitrogen", "N2"}, {"carbon dioxide", "CO2"}, {"ethane", "C2H6"},
    {"propane", "C3H8"}, {"n-butane", ""},   {"isobutane", ""},         {"n-pentane", ""},
    {"isopentane", ""},  {"n-hexane", ""},   {"n-heptane", ""},         {"n-octane", ""},
    {"hydrogen", "H2"},  {"oxygen", "O2"},   {"carbon monoxide", "CO"}, {"water", "H2O"},
    {"helium", "He"},    {"argon", "Ar"},
};

int fluidNamed(const std::string& component) {
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const FluidNames& names = fluidNames[i];
    if (component == names.name || (!names.formula.empty() && component == names.formula)) return i;
  }
  return -1;
}

} // namespace

Gerg2004::Gerg2004() : fractions_(Gerg2004Data::NC, Value(0.0)) {
  fluidOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  for (int c = 0; c < NCOMPONENTS; ++c) {
    const std::string& name = components[c]->name();
    fluidOf_.push_back(fluidNamed(name));
    if (fluidOf_.back() < 0) unmatched_.push_back(name);
  }
}

Gerg2004::~Gerg2004() = default;

void Gerg2004::prepare(const Value& T, const Vector& x) {
  VUREX_TRACE(verbosity_, 3, prepareName, "Entered");
  Vurex::Utility::withCallerTrail(prepareName, [&] {
    Eos<EosCubic::KwongRedlichSoave>::prepare(T, x);
    const Value& rho = calculate_rho_(referencePressure, T, x);

    for (Value& fraction : fractions_)
      fraction = 0.0;
    for (std::size_t c = 0; c < fluidOf_.size(); ++c) {
      const int fluid = fluidOf_[c];
      if (fluid >= 0) fractions_[static_cast<std::size_t>(fluid)] += x[c];
    }
    for (const std::string& name : unmatched_)
      VUREX_TRACE(verbosity_, 4, prepareName, "component " << name << " is not a GERG-2004 fluid");
    Qinit(rho.scalar(), T.scalar(), Vector(fractions_));
  });
}

} // namespace Phase

template class PhaseGeneric<Phase::Gerg2004>;
