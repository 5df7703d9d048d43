#!/usr/bin/python3
"""Independent IAPWS-95 densities of hot compressed water for the water
stream tests, from python3-iapws (Debian package; not the project's code).

For each (T, P) of the grid it prints
  - the equilibrium density [kg/m3] that iapws's own flash finds, and
  - the liquid root: the highest density whose pressure is P on a rising
    isotherm, denser than the critical density (322 kg/m3), or "none",
    found here by scanning the formulation's own P(rho, T) (iapws's
    Helmholtz-energy evaluation, metastable states included) down from
    1200 kg/m3 and bisecting the first crossing.

Usage: /usr/bin/python3 iapws_water_reference.py
"""

import sys

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from iapws import IAPWS95  # noqa: E402

RHOC = 322.0


MODEL = IAPWS95()


def pressure(rho, T):
    """The formulation's own pressure at (rho, T), metastable or not [Pa]."""
    return MODEL._Helmholtz(rho, T)["P"] * 1e3  # kPa -> Pa


def liquid_root(T, P):
    hi = 1200.0
    if pressure(hi, T) <= P:
        return None
    step = 1.0
    rho = hi
    while rho - step > RHOC:
        lo = rho - step
        p_lo = pressure(lo, T)
        if p_lo <= P:
            a, b = lo, rho
            for _ in range(200):
                m = 0.5 * (a + b)
                if pressure(m, T) <= P:
                    a = m
                else:
                    b = m
                if b - a < 1e-13 * b:
                    break
            return 0.5 * (a + b)
        # a pressure that stops falling with the density ends the branch
        if pressure(lo + 1e-3, T) <= p_lo:
            return None
        rho = lo
    return None


def main():
    for T in (590.0, 600.0, 610.0, 620.0, 640.0, 660.0, 700.0):
        for P in (15e6, 20e6, 30e6, 50e6, 100e6):
            stable = IAPWS95(T=T, P=P / 1e6, rho0=1000.0).rho
            root = liquid_root(T, P)
            print("%g K %g MPa: stable %.12g liquid %s" % (
                T, P / 1e6, stable, "none" if root is None else "%.12g" % root))
    return 0


if __name__ == "__main__":
    sys.exit(main())
