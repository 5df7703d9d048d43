#!/usr/bin/env python3
"""The vapour-liquid split of a binary feed at (T, P) from the independent
GERG-2004 evaluation (../../phases/test/gerg2004_reference.py), for the
expected vapour fractions of the flash grid tests: equal fugacities of both
components solved by Newton's method on the phases' mole fractions (a
difference Jacobian), then the lever rule.

Usage: gerg2004_split_reference.py   prints the split of CH4/n-butane 70/30
at 320 K and 13 MPa, and of CO2/water 99.8/0.2 at 250 K and 2 MPa into two
liquids (the lighter one, of CO2, takes the vapour's place); and that
CO2/water let down from 250 K and 6 MPa to 2 MPa at constant enthalpy
(the residual enthalpies of both liquids plus the feed's ideal-gas
enthalpy, the secant method on the outlet's temperature).
"""

import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "phases", "test"))
import gerg2004_reference as gerg  # noqa: E402

mp.mp.dps = 30


def split(i, j, zi, T, P, xi0, yi0, rho_liquid, rho_vapour):
    """x_i, y_i, the vapour fraction and both densities [mol/dm3] of the
    feed z_i of fluid i (the rest fluid j), from a guess of each."""
    T, P = mp.mpf(T), mp.mpf(P)
    guesses = {"L": mp.mpf(rho_liquid), "V": mp.mpf(rho_vapour)}

    def residual(v):
        xi, yi = v
        liquid = gerg.state(P, T, {i: xi, j: 1 - xi}, guesses["L"])
        vapour = gerg.state(P, T, {i: yi, j: 1 - yi}, guesses["V"])
        guesses["L"], guesses["V"] = liquid["rho"], vapour["rho"]
        fl, fv = liquid["lnphi"], vapour["lnphi"]
        return [mp.log(xi) + fl[i] - mp.log(yi) - fv[i],
                mp.log(1 - xi) + fl[j] - mp.log(1 - yi) - fv[j]]

    v = [mp.mpf(xi0), mp.mpf(yi0)]
    h = mp.mpf("1e-9")
    for _ in range(30):
        r = residual(v)
        J = mp.matrix(2, 2)
        for c in range(2):
            w = list(v)
            w[c] += h
            rc = residual(w)
            for row in range(2):
                J[row, c] = (rc[row] - r[row]) / h
        residual(v)  # the densities at v again
        d = mp.lu_solve(J, -mp.matrix(r))
        v = [v[0] + d[0], v[1] + d[1]]
        if max(abs(d[0]), abs(d[1])) < mp.mpf("1e-14"):
            break
    xi, yi = v
    return xi, yi, (mp.mpf(zi) - xi) / (yi - xi), guesses["L"], guesses["V"]


def wet_co2_enthalpy(T, P):
    """The molar enthalpy [J/kmol] of CO2/water 99.8/0.2 split into two
    liquids at (T, P), and the CO2 liquid's fraction."""
    xi, yi, beta, rl, rv = split(2, 15, "0.998", T, P, 8e-5, 0.9993, 55.0, 24.0)
    T, P = mp.mpf(T), mp.mpf(P)
    hl = gerg.state(P, T, {2: xi, 15: 1 - xi}, rl)["h"]
    hv = gerg.state(P, T, {2: yi, 15: 1 - yi}, rv)["h"]
    z = {2: mp.mpf("0.998"), 15: mp.mpf("0.002")}
    # h0 = R T (1 - T d(alpha0)/dT) at any fixed density.
    ideal = gerg.R * 1000 * T * (1 - T * mp.diff(lambda t: gerg.alpha0(mp.mpf(1), t, z), T))
    return beta * hv + (1 - beta) * hl + ideal, beta


def let_down(T_in, P_in, P_out):
    """The outlet's temperature and CO2 liquid fraction of the wet CO2 let
    down from (T_in, P_in) to P_out at constant enthalpy."""
    h_in = wet_co2_enthalpy(T_in, P_in)[0]
    T0, T1 = mp.mpf(T_in), mp.mpf(T_in) - mp.mpf("0.2")
    f0 = wet_co2_enthalpy(T0, P_out)[0] - h_in
    beta = None
    for _ in range(20):
        h1, beta = wet_co2_enthalpy(T1, P_out)
        f1 = h1 - h_in
        T0, T1, f0 = T1, T1 - f1 * (T1 - T0) / (f1 - f0), f1
        if abs(T1 - T0) < mp.mpf("1e-10"):
            break
    return T1, wet_co2_enthalpy(T1, P_out)[1]


def main():
    # Methane is fluid 0 of GERG-2004, n-butane fluid 5.
    xi, yi, beta, rl, rv = split(0, 5, "0.7", 320, 13e6, 0.603, 0.788, 9.0, 7.0)
    g = lambda v, n: mp.nstr(v, n)  # noqa: E731
    print("CH4/n-butane 70/30, 320 K, 13 MPa: x(CH4)", g(xi, 10), "y(CH4)", g(yi, 10),
          "vapour fraction", g(beta, 10), "rho liquid", g(rl, 8), "rho vapour", g(rv, 8),
          "mol/dm3")
    # CO2 is fluid 2, water fluid 15.
    xi, yi, beta, rl, rv = split(2, 15, "0.998", 250, 2e6, 8e-5, 0.9993, 55.0, 23.8)
    print("CO2/water 99.8/0.2, 250 K, 2 MPa: x(CO2)", g(xi, 10), "y(CO2)", g(yi, 10),
          "fraction of the CO2 liquid", g(beta, 10), "rho water liquid", g(rl, 8),
          "rho CO2 liquid", g(rv, 8), "mol/dm3")
    T, beta = let_down(250, 6e6, 2e6)
    print("CO2/water 99.8/0.2 let down from 250 K, 6 MPa to 2 MPa: T", g(T, 10),
          "fraction of the CO2 liquid", g(beta, 10))
    return 0


if __name__ == "__main__":
    sys.exit(main())
