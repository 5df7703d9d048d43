// The vapour-liquid flash with one K-value unknown per component.

#include "vurex/streams/FlashVlTx.h"

#include "vurex/components/ListComponents.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

// Scaler of the K-value unknowns.
constexpr double kMin = 1.0;
constexpr double kMax = 100.0;
constexpr double kScaledMin = 1.0;
constexpr double kScaledMax = 10.0;

} // namespace

// ---- FlashVlTx --------------------------------------------------------------------------------

FlashVlTx::FlashVlTx() {
  setName("FlashVlTx");
  setIdeal(false);
}

FlashVlTx::~FlashVlTx() = default;

// FlashVlT refills kVL_ from the correlations at this point; here the K-values are unknowns, so a
// refill would overwrite the solver's iterate.
void FlashVlTx::prepare_Flash_residuals() {}

void FlashVlTx::addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) {
  // Counted before the move below. With 2 densities and 3 components, alfa has index 4, the
  // K-values follow at 5 to 7, and the size is 8.
  const int densities = static_cast<int>(unknowns.size());
  reserveUnknowns(static_cast<unsigned>(densities + NCOMPONENTS + 3));
  FlashVl::addUnknowns(std::move(unknowns), std::move(lower), std::move(upper));
  for (int i = 0; i < NCOMPONENTS; ++i) {
    // Registered by address, which residualScale compares later, so kVL_ must not reallocate after
    // this.
    addUnknown(&kVL_[static_cast<std::size_t>(i)],
               Scaler(Scaler::Mode::log, kMin, kMax, kScaledMin, kScaledMax),
               "kVL[" + components[i]->name() + "]");
  }
  solver().resize(densities + NCOMPONENTS + 3);
}

double FlashVlTx::residualScale(unsigned i) const {
  const Vurex::Value* x = unknown(i);
  // Unknowns may lie outside kVL_, and std::less orders unrelated pointers where the built-in <
  // need not.
  const std::less<const Vurex::Value*> before;
  if (!kVL_.empty() && !before(x, kVL_.data()) && before(x, kVL_.data() + kVL_.size())) {
    const auto k = static_cast<std::size_t>(x - kVL_.data());
    // The negated test also catches a NaN sum.
    if (!(xL_[k].value() + yV_[k].value() > 0.0)) return std::numeric_limits<double>::infinity();
  }
  return FlashVlT::residualScale(i);
}
