#pragma once
// Phase::Iapws95States: states of pure water from the IAPWS-95 formulation on
// plain numbers, for the direct flash of the water-steam stream and its
// checks of the branches.
//
// A reduced density delta = rho / 322 kg/m3 at T [K] lies on one of two
// branches. Below the critical temperature the vapour branch runs from
// delta = 0 up to the vapour spinodal and the liquid branch from the liquid
// spinodal upwards (the spinodals are the densities nearest to the branches
// where dp/ddelta = 0); between them the formulation has densities at which
// the pressure falls with the density, which no phase can take. At and above
// the critical temperature the branches meet at the critical density:
// delta < 1 is the vapour's side and delta > 1 the liquid's, the bounds the
// stream's flash gives the reduced densities of its two phases.
//
// The saturation at T is the pair of densities with equal pressure and equal
// Gibbs energy (the Maxwell condition), solved by Newton's method from the
// auxiliary equations of the IAPWS-95 release for the saturation pressure
// and the saturated densities.
//
// Source: the IAPWS-95 release and W. Wagner and A. Pruss, J. Phys. Chem.
// Ref. Data 31, 387 (2002); the Helmholtz energy of its Tables 1 and 2
// (Iapws95Helmholtz.h).
//
// Units: T in K, pressures in Pa, molar enthalpy J/kmol, molar entropy
// J/(kmol K); molar quantities with M = 18.015268 kg/kmol, as the phase model.

#include <optional>

namespace Phase {

class Iapws95States {
 public:
  enum class Branch { vapour, liquid };

  static const double criticalTemperature;             // K, the reducing temperature
  static constexpr double criticalPressure = 22.064e6; // Pa, of the auxiliary equations
  static constexpr double highestLiquidDelta = 4.0;    // the flash's bound

  struct Saturation {
    double T;      // K
    double p;      // Pa
    double deltaV; // saturated vapour
    double deltaL; // saturated liquid
  };

  // --- one state -------------------------------------------------------------------
  static double pressure(double delta, double T);
  // dp/ddelta at constant T [Pa].
  static double pressureSlope(double delta, double T);
  // Both from one evaluation of the Helmholtz energy.
  struct PressureWithSlope {
    double pressure; // Pa
    double slope;    // Pa
  };
  static PressureWithSlope pressureWithSlope(double delta, double T);
  static double enthalpy(double delta, double T); // J/kmol
  static double entropy(double delta, double T);  // J/(kmol K)
  // The isobaric heat capacity [J/(kmol K)] from the second partials of the
  // Helmholtz energy: cp / R = -tau^2 phi_tautau
  //   + (1 + delta phir_delta - delta tau phir_deltatau)^2
  //     / (1 + 2 delta phir_delta + delta^2 phir_deltadelta).
  static double isobaricHeatCapacity(double delta, double T);

  // --- branches --------------------------------------------------------------------
  // The reduced density where the branch ends: the spinodal below the
  // critical temperature, 1 at or above it (and where no spinodal is found
  // between the saturated density and 1).
  static double branchEnd(Branch branch, double T);
  // True when delta is on the branch: on its side of the branch's end, with
  // dp/ddelta > 0.
  static bool onBranch(Branch branch, double delta, double T);
  // True when the branch has a density root at P: the vapour's up to its
  // end's pressure, the liquid's down to it.
  static bool reaches(Branch branch, double T, double P);
  // The reduced density on the branch whose pressure is P, if the branch
  // reaches P (the liquid's up to highestLiquidDelta).
  static std::optional<double> densityRoot(Branch branch, double T, double P);

  // True where the auxiliary equations place densities on their branches
  // without a search for the spinodals (250 to 640 K). Over that range, from
  // the formulation: the vapour spinodal's density is at least 1.19 times the
  // auxiliary saturated vapour density and its pressure 1.009 to 20.2 times
  // the auxiliary pressure; the liquid spinodal's density is at most 0.95
  // times the auxiliary saturated liquid density and its pressure at most
  // 0.981 times the auxiliary pressure.
  static bool withinAuxiliaryMargins(double T);

  // --- saturation ------------------------------------------------------------------
  // The auxiliary equations of the release: pressure [Pa] and saturated
  // liquid and vapour reduced densities at T below the critical temperature.
  static double auxiliaryPressure(double T);
  static double auxiliaryLiquidDelta(double T);
  static double auxiliaryVapourDelta(double T);
  // The Maxwell saturation at T; none at or near the critical temperature,
  // where the two densities merge.
  static std::optional<Saturation> saturationAtT(double T);
  // The saturation at the pressure P [Pa]; none at or above the critical
  // pressure.
  static std::optional<Saturation> saturationAtP(double P);

 private:
  // branchEnd's search, which branchEnd keeps for the last temperature.
  static double searchBranchEnd(Branch branch, double T);
};

} // namespace Phase
