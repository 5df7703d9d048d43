#include "vurex/phases/Gerg2004.h"

#include "HelmholtzModelImpl.h"
#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <string_view>

namespace Phase {

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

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

// The fluids the components name, ascending, each once.
std::vector<int> fluidsOfComponents() {
  std::array<bool, Gerg2004Data::NC> named{};
  for (int c = 0; c < NCOMPONENTS; ++c) {
    const int f = fluidNamed(components[c]->name());
    if (f >= 0) named[static_cast<std::size_t>(f)] = true;
  }
  std::vector<int> fluids;
  for (int f = 0; f < Gerg2004Data::NC; ++f)
    if (named[static_cast<std::size_t>(f)]) fluids.push_back(f);
  return fluids;
}

} // namespace

Gerg2004::Gerg2004() : HelmholtzModel("Phase::Gerg2004", fluidsOfComponents()) {
  fluidOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  positionOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  for (int c = 0; c < NCOMPONENTS; ++c) {
    fluidOf_.push_back(fluidNamed(components[c]->name()));
    int position = -1;
    for (int k = 0; k < energy().count(); ++k)
      if (energy().fluid(k) == fluidOf_.back()) position = k;
    positionOf_.push_back(position);
  }
}

Gerg2004::~Gerg2004() = default;

void Gerg2004::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Gerg2004::precompute";
  for (std::size_t c = 0; c < fluidOf_.size(); ++c)
    if (fluidOf_[c] < 0)
      throw ErrorRunTime(self, ("component " + components[static_cast<int>(c)]->name() +
                                " is not a GERG-2004 fluid")
                                   .c_str());
  withCallerTrail(self, [&] { HelmholtzModel::precompute(T, x); });
}

template class HelmholtzResidual<Gerg2004Helmholtz>;
template class HelmholtzModel<Gerg2004Helmholtz, Eos<EosCubic::KwongRedlichSoave>>;

} // namespace Phase

template class PhaseGeneric<Phase::Gerg2004>;
