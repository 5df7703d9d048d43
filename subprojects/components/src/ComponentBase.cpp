/*
 * Keeps the constants of a pure component and checks them once, at construction: units first, then
 * ranges. The critical volume is not stored but worked out from them on each call.
 */
#include "vurex/components/ComponentBase.h"

#include <cassert>

using Vurex::Value;

ComponentBase::ComponentBase(const Value& mw, const Value& Pc, const Value& Tc, const Value& rhoc,
                             const Value& diffvol, const Value& vb, const Value& dh0,
                             const Value& dg0, const Value& zc, const Value& omega)
    : mw_(mw), Pc_(Pc), Tc_(Tc), rhoc_(rhoc), diffvol_(diffvol), vb_(vb), zc_(zc), dh0_(dh0),
      dg0_(dg0), omega_(omega) {
  // The range asserts below compare plain numbers, which mean something only in these units.
  Pc_.checkuom("Pa");
  Tc_.checkuom("K");
  rhoc_.checkuom("kg/m3");
  diffvol_.checkuom("");
  vb_.checkuom("m3/kmol");
  dh0_.checkuom("J/kmol");
  dg0_.checkuom("J/kmol");
  zc_.checkuom("");
  omega_.checkuom("");
  mw_.checkuom("kg/kmol");

  // Ranges: a broken constant of a built-in component is a programming error.
  assert(mw_.value() > 0.0);
  assert(Pc_.value() > 0.0);
  assert(Tc_.value() > 0.0);
  assert(rhoc_.value() > 0.0);
  assert(vb_.value() > 0.0);
  assert(zc_.value() > 0.0);
  assert(mw_.value() < 1E34);
  assert(Pc_.value() < 1E34);
  assert(Tc_.value() < 1E34);
  assert(rhoc_.value() < 1E34);
  // The diffusion volume, dh0, dg0 and omega have an upper bound only, so zero and negative values
  // pass.
  assert(diffvol_.value() < 1E34);
  assert(vb_.value() < 1E34);
  assert(zc_.value() < 1E34);
  assert(dh0_.value() < 1E34);
  assert(dg0_.value() < 1E34);
  assert(omega_.value() < 1E34);
}

// Solves zc = Pc vc / (R Tc) for vc; the assert Pc > 0 keeps the division defined.
Value ComponentBase::vc() const {
  return zc_ * gasConstant * Tc_ / Pc_;
}
