#pragma once
// A fluid's saturation by its own phase models' fugacities, on plain
// numbers: a pure component's saturation temperature at a pressure or
// saturation pressure at a temperature, and a mixture's bubble or dew
// pressure at a temperature. The vapour is model 0's, the liquid model 1's;
// both may be one model on its two sides. Every evaluation leaves the models
// where it put them (see PhaseEquilibrium.h): callers that need their state
// back save and restore it.

#include "PhaseEquilibrium.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/core/IllinoisSecant.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Vurex::Streams {

// The saturation of one component in its phase models (the vapour's, side
// 0, and the liquid's, side 1), from their own fugacities. Where ln phi of
// both roots is known, its difference ln phi_L - ln phi_V tells on which
// side of the saturation line (T, P) lies: it has the sign of T - Tsat(P),
// which is that of Psat(T) - P. Where a root is missing the other tells as
// much: no vapour root on its side lies below the line in T (above it in
// P), no liquid root on its side (or both on one root) above it. The sign
// is known at every state, and a bisection on it cannot fail. Its end is a
// saturation where both ends of the last bracket have two distinct roots;
// otherwise the state is at or beyond the model's critical point.
class OneComponentSaturation {
 public:
  OneComponentSaturation(const SidedModel (&sides)[2], std::size_t component);

  struct Side {
    int sign = 0;         // of T - Tsat(P)
    bool genuine = false; // both roots present and distinct
    double difference = 0.0;
  };

  // The side of the line (T [K], P [Pa]) lies on.
  Side at(double T, double P);
  // The saturation temperature [K] at P [Pa], searched from `start` within
  // the flash's temperature range; none at or above the critical pressure.
  std::optional<double> temperature(double P, double start);
  // The saturation pressure [Pa] at T [K], searched from Wilson's estimate
  // within the program's pressure range; none at or above the critical
  // temperature.
  std::optional<double> pressure(double T);

 private:
  static double betaOf(const SidedModel& side) { return side.eos->beta().value(); }
  // The width of a bracket that ends the bisection: of its upper end
  // where relative.
  struct Width {
    double size;
    bool relative;
    bool wider(double lo, double hi) const { return hi - lo > (relative ? size * hi : size); }
  };
  // The line along one variable u (T, or ln P) from `start` within
  // `range`: a bracket searched outward with steps from `firstStep`,
  // doubling, the side `below` (the sign at(u) gives below the line) at its
  // lower end, bisected to `width`; the end nearer the line where both ends
  // have two distinct roots.
  template <class At>
  std::optional<double> bisect_(double start, Vurex::Core::SearchRange range, double firstStep,
                                int below, const Width& width, const At& at);

  const SidedModel (&sides_)[2];
  std::size_t component_;
  std::vector<double> z_;
  std::vector<double> lnphiV_, lnphiL_;
};

// Wilson's estimate of a component's saturation temperature [K] at P [Pa],
// its critical temperature at and above its critical pressure.
double wilsonSaturationTemperature(const ComponentGeneric& c, double P);

// The bubble pressure (with `bubble`: feed z a liquid of side 1, its first
// bubble a vapour of side 0) or the dew pressure (feed z a vapour of side 0,
// its first drop a liquid of side 1) [Pa] at T [K], by successive
// substitution of the incipient phase and the pressure from `start` [Pa];
// none where a phase has no root of its kind, the iteration does not settle
// or it settles on the feed itself.
std::optional<double> mixtureSaturationPressure(const SidedModel (&sides)[2],
                                                const std::vector<double>& z, double T, bool bubble,
                                                double start);

} // namespace Vurex::Streams
