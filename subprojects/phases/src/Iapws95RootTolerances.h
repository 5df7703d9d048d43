#pragma once
// The tolerances and step limits of IAPWS-95's own density roots and
// saturation states (Iapws95States), written once. The density roots of
// every other equation of state have theirs in vurex/phases/DensityRoot.h.

namespace Phase {

// On the reduced density delta = rho / rhoc.
struct Iapws95RootTolerances {
  // The root of the pressure on a branch and the branch's last rising
  // density: Newton's method or false position (a halving every
  // bisectEvery steps) in the bracket, to this relative width, at most
  // rootSteps.
  static constexpr double width = 1e-15;
  static constexpr int rootSteps = 200;
  static constexpr int bisectEvery = 8;
  // A root whose pressure misses P by more than this relative amount is a
  // liquid's at round-off, which a search of roundOffSteps steps of four ulps
  // on either side improves.
  static constexpr double roundOffMiss = 1e-10;
  static constexpr int roundOffSteps = 8;
  // A liquid branch's scan ends at delta = 1 within this.
  static constexpr double unitDelta = 1e-9;
  // The scan for a branch's end: at most scanSteps steps back from a start
  // not yet on the branch (a vapour's delta divided by vapourScanFactor, a
  // liquid's raised by liquidScanStep), then along the branch towards
  // delta = 1 (a vapour's delta times vapourScanFactor, a liquid's distance
  // from 1 times liquidScanShrink, by at most liquidScanStep). Whether a
  // pressure is reached scans the same way, at most reachSteps.
  static constexpr int scanSteps = 200;
  static constexpr double vapourScanFactor = 1.2;
  static constexpr double liquidScanStep = 0.05;
  static constexpr double liquidScanShrink = 0.8;
  static constexpr int reachSteps = 60;
  // The saturation at T: only below the critical temperature by this [K];
  // its Newton steps end where the vapour's and the liquid's relative steps
  // fall below vapourStep and liquidStep (a cold liquid's density carries
  // round-off of some 1e-14, a step of 1e-12 is the end there), or where
  // pressure and Gibbs energy agree to round-off (pressureRoundOff of the
  // liquid's, gibbsRoundOff); after saturationSteps they must agree to
  // pressureAgreement of the vapour's and gibbsAgreement; the two densities
  // must differ by more than distinctDensities.
  static constexpr double belowCritical = 1e-6;
  static constexpr int saturationSteps = 100;
  static constexpr double vapourStep = 1e-14;
  static constexpr double liquidStep = 1e-12;
  static constexpr double pressureRoundOff = 1e-15;
  static constexpr double gibbsRoundOff = 1e-14;
  static constexpr double pressureAgreement = 1e-7;
  static constexpr double gibbsAgreement = 1e-10;
  static constexpr double distinctDensities = 1e-6;
  // The saturation at P: Newton's steps on ln p end below this, at most
  // pressureSteps.
  static constexpr double lnPressureWidth = 1e-14;
  static constexpr int pressureSteps = 50;
  // Its start: the auxiliary equation's temperature, by bisection to
  // rounding (a width of zero), at most auxiliaryHalvings.
  static constexpr double auxiliaryWidth = 0.0;
  static constexpr int auxiliaryHalvings = 100;
};

} // namespace Phase
