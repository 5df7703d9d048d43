#pragma once
// CountercurrentTransfer: one dilute component exchanged between a gas and
// a liquid flowing countercurrently through a packed height, with straight
// operating and equilibrium lines (y = K x). The rating gives the liquid
// outlet fraction from the height; the design is its exact inverse, the
// height from the liquid outlet fraction.
//
// Both take the same description of the component's lines:
//   K    volatility y/x at equilibrium
//   PP   molar flow ratio V / L of gas to liquid
//   A    transfer units per height, KOG Ac ae / V [1/m]
//   yin  mole fraction in the gas entering at the bottom
//   xin  mole fraction in the liquid entering at the top
// Where K PP differs from 1 by less than `parallelLines` the lines are
// parallel and both use the limit of the general form.

#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/value/Value.h"

namespace Vurex::Units {

struct TransferLines {
  Value K;
  Value PP;
  Value A; // [1/m]
  Value yin;
  Value xin;
};

inline constexpr double parallelLines = UnitSolverTolerances::parallelLines;

// The liquid outlet fraction after the packed height H [m].
Value liquidOutletFraction(const TransferLines& lines, const Value& H);

// The design answer: the height [m] that gives the liquid outlet fraction,
// or why there is none.
struct RequiredHeight {
  enum class Verdict {
    found,
    unreachable, // no height gives the fraction (beyond equilibrium)
    negative,    // only a height below zero would
  };
  Verdict verdict = Verdict::unreachable;
  Value H;
};

RequiredHeight requiredHeight(const TransferLines& lines, const Value& xout);

} // namespace Vurex::Units
