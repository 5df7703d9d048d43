/*
 * Reports in words that a state lies outside a range of temperature and pressure, or returns an
 * empty text when it lies inside.
 */
#include "vurex/phases/ValidityRange.h"

#include <cmath>
#include <sstream>

namespace Phase {

std::string ValidityRange::outside(double T, double P) const {
  // A NaN counts as outside.
  if (T >= Tmin && T <= Tmax && P <= Pmax) return "";
  std::ostringstream text;
  text.precision(6);
  text << "outside the range of validity of " << source << sourceDetail << " (";
  if (std::isfinite(Tmax))
    text << Tmin << " to " << Tmax << " K";
  else
    text << "from " << Tmin << " K";
  if (std::isfinite(Pmax)) text << ", up to " << Pmax << " Pa";
  text << ")";
  return text.str();
}

} // namespace Phase
