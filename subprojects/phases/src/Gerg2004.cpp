#include "vurex/phases/Gerg2004.h"

#include "HelmholtzModelImpl.h"
#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"

#include <algorithm>
#include <string_view>

namespace Phase {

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

// The densest liquid of every fluid of the set within the range of validity
// (the heavier alkanes and water near their triple points) lies below 3.5
// times the fluid's reducing density: the top of the density unknown is
// that with a margin.
constexpr double densestPerReducingDensity = 4.0;

} // namespace

Gerg2004::Gerg2004() : HelmholtzModel("Phase::Gerg2004", "GERG-2004", fluidsOfComponents()) {
  fluidOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  positionOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  for (int c = 0; c < NCOMPONENTS; ++c) {
    fluidOf_.push_back(fluidNamed(components[c]->name()));
    int position = -1;
    for (int k = 0; k < energy().count(); ++k)
      if (energy().fluid(k) == fluidOf_.back()) position = k;
    positionOf_.push_back(position);
  }
  liftDensityTop();
}

// The cubic's co-volume b of a fluid lies below the volume of GERG-2004's
// densest liquid for the light gases, not for water (1 / b = 47.3 kmol/m3,
// liquid water 55.3) nor the alkanes near their triple points: beta = b rho
// must reach past 1 there. A mixture's liquid, whose volume is near the sum
// of its fluids', stays below the densest of its fluids in beta: the top is
// that of the densest fluid of the list, and never below the cubic's.
void Gerg2004::liftDensityTop() {
  for (int c = 0; c < NCOMPONENTS; ++c) {
    const int fluid = fluidOf_[static_cast<std::size_t>(c)];
    if (fluid < 0) continue;
    const double rhoc = Gerg2004Data::pure_[fluid].rhoc; // kmol/m3
    betaLiquidMax_ = std::max(betaLiquidMax_, densestPerReducingDensity * rhoc * b(c).value());
  }
}

Gerg2004::~Gerg2004() = default;

template class HelmholtzResidual<Gerg2004Helmholtz>;
template class HelmholtzModel<Gerg2004Helmholtz, Eos<EosCubic::KwongRedlichSoave>>;

std::vector<ValidityRange> Gerg2004::validityRanges(const Vector&) const {
  return {{.source = "GERG-2004", .Tmin = 90.0, .Tmax = 450.0, .Pmax = 35e6}};
}

} // namespace Phase

template class PhaseGeneric<Phase::Gerg2004>;
