#pragma once
// An independent PC-SAFT of one non-associating fluid, written from
// J. Gross and G. Sadowski, Ind. Eng. Chem. Res. 40, 1244 (2001): the hard
// chain (Carnahan-Starling spheres, the chain term through g_hs at contact)
// and the dispersion integrals I1, I2 with the universal constants of
// /work/shared/data/pcsaft-universal.csv. The model's constants are those of
// the kernel's PC-SAFT: N_A = 6.022045e23 1/mol, R = 8.31441 J/(mol K).
//
// Beside the energy: every mechanically stable density root at (T, P), the
// saturation from equal fugacities of the vapour and liquid roots, and the
// critical point where the pressure's slope and curvature vanish. Nothing
// here calls the kernel's models.

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace pcsaftreference {

struct Fluid {
  const char* name;
  double m, sigma, epsk; // -, Angstrom, K
};

// Gross and Sadowski's (2001) pure-fluid parameters.
inline constexpr Fluid methane{"methane", 1.0, 3.7039, 150.03};
inline constexpr Fluid ethane{"ethane", 1.6069, 3.5206, 191.42};
inline constexpr Fluid nitrogen{"nitrogen", 1.2053, 3.3130, 90.96};
inline constexpr Fluid nButane{"n-butane", 2.3316, 3.7086, 222.88};

inline constexpr double avogadro = 6.022045e23;         // 1/mol
inline constexpr double boltzmann = 8.31441 / avogadro; // J/K
inline constexpr double gasConstant = 8.31441e3;        // J/(kmol K)
inline constexpr double pi = 3.14159265358979323846;

// The universal constants a_{q,l}, b_{q,l} (q rows, l columns).
inline constexpr double a[3][7] = {
    {0.91056314451539, 0.63612814494991, 2.68613478913903, -26.5473624914884, 97.7592087835073,
     -159.591540865600, 91.2977740839123},
    {-0.30840169182720, 0.18605311591713, -2.50300472586548, 21.4197936296668, -65.2558853303492,
     83.3186804808856, -33.7469229297323},
    {-0.09061483509767, 0.45278428063920, 0.59627007280101, -1.72418291311787, -4.13021125311661,
     13.7766318697211, -8.67284703679646}};
inline constexpr double b[3][7] = {
    {0.72409469413165, 2.23827918609380, -4.00258494846342, -21.00357681484648, 26.85564136266150,
     206.5513384066188, -355.6023561220795},
    {-0.57554980753450, 0.69950955214436, 3.89256733895307, -17.21547164777212, 192.6722644652495,
     -161.8264616487648, -165.2076934555607},
    {0.09768831158356, -0.25575749816100, -9.15585615297321, 20.64207597439724, -38.80443005206285,
     93.6267740770146, -29.66690558514725}};

// A number with its first and second derivative by one variable.
struct Taylor {
  double v = 0.0, d1 = 0.0, d2 = 0.0;
};
inline Taylor operator+(Taylor x, Taylor y) {
  return {x.v + y.v, x.d1 + y.d1, x.d2 + y.d2};
}
inline Taylor operator-(Taylor x, Taylor y) {
  return {x.v - y.v, x.d1 - y.d1, x.d2 - y.d2};
}
inline Taylor operator*(Taylor x, Taylor y) {
  return {x.v * y.v, x.d1 * y.v + x.v * y.d1, x.d2 * y.v + 2.0 * x.d1 * y.d1 + x.v * y.d2};
}
inline Taylor operator*(double c, Taylor x) {
  return {c * x.v, c * x.d1, c * x.d2};
}
inline Taylor operator+(double c, Taylor x) {
  return {c + x.v, x.d1, x.d2};
}
inline Taylor reciprocal(Taylor x) {
  const double r = 1.0 / x.v;
  return {r, -x.d1 * r * r, (2.0 * x.d1 * x.d1 * r - x.d2) * r * r};
}
inline Taylor operator/(Taylor x, Taylor y) {
  return x * reciprocal(y);
}
inline Taylor log(Taylor x) {
  return {std::log(x.v), x.d1 / x.v, (x.d2 * x.v - x.d1 * x.d1) / (x.v * x.v)};
}

// The fluid at one temperature.
class PureFluid {
 public:
  PureFluid(const Fluid& f, double T) : f_(f), T_(T) {
    d_ = f.sigma * (1.0 - 0.12 * std::exp(-3.0 * f.epsk / T));
    const double m = f.m;
    for (int l = 0; l < 7; ++l) {
      al_[l] = a[0][l] + (m - 1.0) / m * a[1][l] + (m - 1.0) * (m - 2.0) / (m * m) * a[2][l];
      bl_[l] = b[0][l] + (m - 1.0) / m * b[1][l] + (m - 1.0) * (m - 2.0) / (m * m) * b[2][l];
    }
  }

  double T() const { return T_; }

  // The residual Helmholtz energy over N k T at packing fraction eta, with
  // its first and second derivative by eta at constant T.
  Taylor helmholtz(double etaValue) const {
    const double m = f_.m;
    const Taylor eta{etaValue, 1.0, 0.0};
    const Taylor one{1.0, 0.0, 0.0};
    const Taylor w = one - eta; // 1 - eta
    const Taylor hardSphere = (4.0 * eta - 3.0 * (eta * eta)) / (w * w);
    const Taylor contact = (one - 0.5 * eta) / (w * w * w);
    const Taylor hardChain = m * hardSphere - (m - 1.0) * log(contact);
    Taylor i1, i2, power = one;
    for (int l = 0; l < 7; ++l) {
      i1 = i1 + al_[l] * power;
      i2 = i2 + bl_[l] * power;
      power = power * eta;
    }
    const Taylor two{2.0, 0.0, 0.0};
    const Taylor c1Inverse = one + m * (8.0 * eta - 2.0 * (eta * eta)) / (w * w * w * w) +
                             (1.0 - m) *
                                 (20.0 * eta - 27.0 * (eta * eta) + 12.0 * (eta * eta * eta) -
                                  2.0 * (eta * eta * eta * eta)) /
                                 ((w * (two - eta)) * (w * (two - eta)));
    const double ratio = std::pow(f_.sigma / d_, 3);
    const double e = f_.epsk / T_;
    const Taylor dispersion = (-12.0 * m * ratio * e) * (eta * i1) -
                              (6.0 * m * m * ratio * e * e) * (eta * i2 / c1Inverse);
    return hardChain + dispersion;
  }
  double helmholtzValue(double eta) const { return helmholtz(eta).v; }

  // Molecules per cubic Angstrom at eta.
  double numberDensity(double eta) const { return eta / (pi / 6.0 * f_.m * d_ * d_ * d_); }
  // kmol/m3 at eta, and eta at a molar density.
  double molarDensity(double eta) const { return numberDensity(eta) * 1e27 / avogadro; }
  double packingOf(double rho) const {
    return rho * avogadro * 1e-27 * (pi / 6.0 * f_.m * d_ * d_ * d_);
  }

  // Compressibility factor, pressure [Pa] and dP/deta [Pa].
  double Z(double eta) const { return 1.0 + eta * helmholtz(eta).d1; }
  double pressure(double eta) const { return Z(eta) * numberDensity(eta) * 1e30 * boltzmann * T_; }
  double slope(double eta) const {
    const Taylor A = helmholtz(eta);
    const double z = 1.0 + eta * A.d1;
    const double dz = A.d1 + eta * A.d2;
    return (z + eta * dz) * numberDensity(eta) / eta * 1e30 * boltzmann * T_;
  }
  // ln phi, the molar residual Gibbs energy over R T of the pure fluid.
  double lnPhi(double eta) const {
    const double z = Z(eta);
    return helmholtzValue(eta) + z - 1.0 - std::log(z);
  }

 private:
  Fluid f_;
  double T_;
  double d_;
  double al_[7], bl_[7];
};

// Residual enthalpy [J/kmol] and entropy [J/(kmol K)] against the ideal gas
// at the same T and P, at molar density rho: the T-derivative of the energy
// at constant density by central differences.
struct Residual {
  double h, s;
};
inline Residual residualOf(const Fluid& f, double T, double rho) {
  const double h = 1e-4 * T;
  const PureFluid up(f, T + h), down(f, T - h), at(f, T);
  const double aT =
      (up.helmholtzValue(up.packingOf(rho)) - down.helmholtzValue(down.packingOf(rho))) / (2.0 * h);
  const double eta = at.packingOf(rho);
  const double z = at.Z(eta);
  const double A = at.helmholtzValue(eta);
  return {gasConstant * T * (-T * aT + z - 1.0), gasConstant * (-T * aT - A + std::log(z))};
}

// The loop of the pressure at T: the least slope and where it lies.
struct Loop {
  double eta = 0.0, slope = 0.0;
};
inline constexpr double densest = 0.7404;

inline Loop leastSlope(const PureFluid& fluid) {
  // A scan, then golden sections around its least point.
  constexpr int points = 400;
  double best = 0.0, bestSlope = std::numeric_limits<double>::infinity();
  for (int k = 1; k < points; ++k) {
    const double eta = 0.6 * k / points;
    const double s = fluid.slope(eta);
    if (s < bestSlope) {
      bestSlope = s;
      best = eta;
    }
  }
  double lo = std::max(best - 0.6 / points, 1e-6), hi = best + 0.6 / points;
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  for (int k = 0; k < 200 && hi - lo > 1e-13; ++k) {
    const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    (fluid.slope(x1) < fluid.slope(x2) ? hi : lo) = (fluid.slope(x1) < fluid.slope(x2) ? x2 : x1);
  }
  const double eta = 0.5 * (lo + hi);
  return {eta, fluid.slope(eta)};
}

// The root of g (rising if `rising`, else falling) between lo and hi.
template <class G>
double bisect(G g, double lo, double hi, bool rising = true) {
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    ((g(mid) < 0.0) == rising ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The mechanically stable roots (packing fractions) at P [Pa]: the vapour's
// below the loop, the liquid's above it, or the one root where the pressure
// rises everywhere (vapour == liquid then).
struct Roots {
  std::optional<double> vapour, liquid;
  bool loop = false;
};
inline Roots rootsAt(const PureFluid& fluid, double P) {
  const auto excess = [&](double eta) { return fluid.pressure(eta) - P; };
  Roots r;
  const Loop loop = leastSlope(fluid);
  if (!(loop.slope < 0.0)) {
    const double root = bisect(excess, 1e-14, densest);
    r.vapour = r.liquid = root;
    return r;
  }
  r.loop = true;
  const auto slope = [&](double eta) { return fluid.slope(eta); };
  const double top = bisect(slope, 1e-8, loop.eta, false); // the vapour's spinodal
  const double bottom = bisect(slope, loop.eta, densest);  // the liquid's
  if (fluid.pressure(top) >= P) r.vapour = bisect(excess, 1e-14, top);
  if (fluid.pressure(bottom) <= P) r.liquid = bisect(excess, bottom, densest);
  return r;
}

// The critical point: T where the least slope is 0, and its P and eta.
struct Critical {
  double T, P, eta;
};
inline Critical criticalPoint(const Fluid& f) {
  const double T = bisect([&](double t) { return leastSlope(PureFluid(f, t)).slope; }, 0.5 * f.epsk,
                          3.0 * f.epsk);
  const PureFluid fluid(f, T);
  const Loop loop = leastSlope(fluid);
  return {T, fluid.pressure(loop.eta), loop.eta};
}

// The saturation at P [Pa] below the critical pressure: T [K] and both roots.
struct Saturation {
  double T, vapour, liquid; // K, packing fractions
};
inline std::optional<Saturation> saturation(const Fluid& f, const Critical& c, double P) {
  if (!(P < c.P)) return std::nullopt;
  // Below Tsat the vapour has the higher Gibbs energy or no root.
  const auto side = [&](double T) {
    const PureFluid fluid(f, T);
    const Roots r = rootsAt(fluid, P);
    if (!r.loop) return 1.0;
    if (!r.vapour) return -1.0;
    if (!r.liquid) return 1.0;
    return fluid.lnPhi(*r.liquid) - fluid.lnPhi(*r.vapour);
  };
  const double T = bisect(side, 0.3 * c.T, c.T);
  const PureFluid fluid(f, T);
  const Roots r = rootsAt(fluid, P);
  if (!r.loop || !r.vapour || !r.liquid) return std::nullopt;
  return Saturation{T, *r.vapour, *r.liquid};
}

} // namespace pcsaftreference
