#!/usr/bin/env python3
"""The density roots of pure water on the two-parameter cubics, solved in
60-digit decimal arithmetic, far below the critical temperature where the
liquid is nearly as dense as the co-volume allows.

    Peng-Robinson (Ind. Eng. Chem. Fundam. 15, 59 (1976)):
      P = R T / (v - b) - a / (v^2 + 2 b v - b^2),
      m = 0.37464 + 1.54226 omega - 0.26992 omega^2;
    Soave-Redlich-Kwong (Chem. Eng. Sci. 27, 1197 (1972)):
      P = R T / (v - b) - a / (v (v + b)),
      m = 0.480 + 1.574 omega - 0.176 omega^2;
    a = Omega_a (R Tc)^2 / Pc (1 + m (1 - sqrt(T / Tc)))^2,
    b = Omega_b R Tc / Pc.

Omega_a, Omega_b: Peng-Robinson's from its critical conditions (0.4572355289,
0.0777960739), Soave's as his paper prints them (0.42747, 0.08664);
R = 8314.4 J/(kmol K). Water's constants as the kernel's component list
holds them (Tc = 647.13 K, Pc = 2.2055e7 Pa, omega = 0.344861), each taken
as the double it is stored as. The roots are those of P(v) = P at v > b:
bracketed by a scan in log(v / b - 1) and bisected in decimals to far below
the spacing of doubles. Printed: the reduced density
beta = b / v of every root (the densest, the liquid's, first) and the bulk
modulus over the pressure, rho dP/drho / P, at each.

    python3 cubic_cold_water_reference.py PR 90 1e5
"""
import sys
from decimal import Decimal, getcontext

getcontext().prec = 60

R = Decimal("8314.4")
TC, PC, OMEGA = (Decimal(float(v)) for v in ("647.13", "2.2055e7", "0.344861"))
MODELS = {
    # Omega_a, Omega_b, d1 + d2, d1 d2, m(omega)
    "PR": (Decimal("0.4572355289"), Decimal("0.0777960739"), Decimal(2), Decimal(-1),
           lambda w: Decimal("0.37464") + Decimal("1.54226") * w - Decimal("0.26992") * w * w),
    "SRK": (Decimal("0.42747"), Decimal("0.08664"), Decimal(1), Decimal(0),
            lambda w: Decimal("0.480") + Decimal("1.574") * w - Decimal("0.176") * w * w),
}


def constants(model, T):
    omega_a, omega_b, u, w, slope = MODELS[model]
    alpha = (1 + slope(OMEGA) * (1 - (T / TC).sqrt())) ** 2
    a = omega_a * (R * TC) ** 2 / PC * alpha
    b = omega_b * R * TC / PC
    return a, b, u, w


def roots(model, T, P):
    """(beta, rho dP/drho / P) of every root v > b of P(v) = P, the densest first."""
    a, b, u, w = constants(model, T)

    def attraction_denominator(v):
        return v * v + u * b * v + w * b * b

    def g(v):
        # (P(v) - P) times (v - b) and the attraction's denominator, both
        # positive for v > b: a cubic in v without poles, of the same sign.
        d = attraction_denominator(v)
        return R * T * d - a * (v - b) - P * (v - b) * d

    # A scan in log(v / b - 1) from 1e-40 to 1e8, each sign change bisected.
    found = []
    steps = 4800
    prev_v, prev_g = None, None
    for k in range(steps + 1):
        v = b * (1 + Decimal(10) ** (Decimal(-40) + Decimal(48) * k / steps))
        gv = g(v)
        if prev_g is not None and (prev_g < 0) != (gv < 0):
            lo, hi, glo = prev_v, v, prev_g
            for _ in range(400):
                mid = (lo + hi) / 2
                gm = g(mid)
                if (gm < 0) == (glo < 0):
                    lo, glo = mid, gm
                else:
                    hi = mid
            found.append((lo + hi) / 2)
        prev_v, prev_g = v, gv
    out = []
    for v in found:
        d = attraction_denominator(v)
        dPdv = -R * T / (v - b) ** 2 + a * (2 * v + u * b) / d ** 2
        out.append((b / v, -v * dPdv / P))
    return out


if __name__ == "__main__":
    model, T, P = sys.argv[1], Decimal(sys.argv[2]), Decimal(sys.argv[3])
    for beta, stiffness in roots(model, T, P):
        print(f"beta {beta:.20e}  rho dP/drho / P {stiffness:.6e}")
