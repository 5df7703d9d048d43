#include "vurex/phases/GradientValue.h"

#include "vurex/utility/Error.h"

#include <string>

// Zero until the GERG-2004 data set is built (it sets 20 before anything
// else); constant-initialised, so it holds 0 before any static initialiser.
constinit int DERIV_ndir = 0;

void setDerivDirections(int n) {
  DERIV_ndir = n == -1 ? 20 : n;
}

void clearPowerPartials(int order, const char* /*tag*/, int /*line*/, GenericActive<double>& dBase,
                        GenericActive<double>& dExponent, GenericActive<double>& d2Base,
                        GenericActive<double>& d2BaseExponent, GenericActive<double>& d2Exponent) {
  dBase = 0.0;
  dExponent = 0.0;
  if (order == 2) {
    d2Base = 0.0;
    d2BaseExponent = 0.0;
    d2Exponent = 0.0;
  }
}

void clearAbsPartial(int /*order*/, const char* /*tag*/, int /*line*/, GenericActive<double>& d) {
  d = 0.0;
}

namespace gradient_value_detail {

void tooManyDirections(const char* function, int entries) {
  const std::string text = "DERIV_ndir (" + std::to_string(DERIV_ndir) +
                           ") exceeds the gradient entries of the values (" +
                           std::to_string(entries) + ")";
  throw ErrorRunTime(function, text.c_str());
}

} // namespace gradient_value_detail
