// The vapour-liquid flash with one K-value unknown per component.

#include "vurex/streams/FlashVlTx.h"

#include "vurex/components/ListComponents.h"

#include <cstddef>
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

void FlashVlTx::prepare_Flash_residuals() {}

void FlashVlTx::addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) {
  const int densities = static_cast<int>(unknowns.size());
  reserveUnknowns(static_cast<unsigned>(densities + NCOMPONENTS + 3));
  FlashVl::addUnknowns(std::move(unknowns), std::move(lower), std::move(upper));
  for (int i = 0; i < NCOMPONENTS; ++i) {
    addUnknown(&kVL_[static_cast<std::size_t>(i)],
               Scaler(Scaler::Mode::log, kMin, kMax, kScaledMin, kScaledMax),
               "kVL[" + components[i]->name() + "]");
  }
  solver().resize(densities + NCOMPONENTS + 3);
}

double FlashVlTx::residualScale(unsigned i) const {
  for (std::size_t k = 0; k < kVL_.size(); ++k)
    if (unknown(i) == &kVL_[k] && !(xL_[k].value() + yV_[k].value() > 0.0))
      return std::numeric_limits<double>::infinity();
  return FlashVlT::residualScale(i);
}
