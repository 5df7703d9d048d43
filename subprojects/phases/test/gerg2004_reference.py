#!/usr/bin/env python3
"""An independent GERG-2004 evaluation, written from the published equations
with the coefficient tables in ../data/gerg2004, for the expected values of the
GERG-2004 phase tests.

Everything is computed in 40-digit arithmetic (mpmath). The residual Helmholtz
energy of the amounts n at (T, V) is the only function written out; every
derivative (pressure, temperature and mole-number derivatives) is taken from it
numerically, so no derived formula of the C++ code is repeated here.

Usage: gerg2004_reference.py        prints the test states (one line each)
"""

import csv
import os
import sys

import mpmath as mp

mp.mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "gerg2004")
R = mp.mpf("8.314472")  # J/(mol K)
RSTAR = mp.mpf("8.31451")


def rows(name):
    with open(os.path.join(DATA, name), newline="") as f:
        return list(csv.DictReader(f))


FLUIDS = rows("fluids.csv")
NAMES = [r["fluid"] for r in FLUIDS]
TC = [mp.mpf(r["Tc_K"]) for r in FLUIDS]
RHOC = [mp.mpf(r["rhoc_mol_per_dm3"]) for r in FLUIDS]
IDEAL = {int(r["index"]): r for r in rows("ideal-gas.csv")}

PURE = {}
for r in rows("pure-residual.csv"):
    PURE.setdefault(int(r["index"]), []).append(r)

DEPARTURE = {}
for r in rows("departure-functions.csv"):
    DEPARTURE.setdefault(r["function"], []).append(r)
PAIRS = {(int(r["i"]), int(r["j"])): r for r in rows("departure-pairs.csv")}
REDUCING = {(int(r["i"]), int(r["j"])): r for r in rows("reducing-parameters.csv")}


def f(v):
    return mp.mpf(v) if v not in ("", None) else mp.mpf(0)


def pure_residual(i, delta, tau):
    s = mp.mpf(0)
    for r in PURE[i]:
        term = f(r["n"]) * delta ** f(r["d"]) * tau ** f(r["t"])
        if r["kind"] == "exp":
            term *= mp.exp(-(delta ** f(r["c"])))
        s += term
    return s


def departure(function, delta, tau):
    s = mp.mpf(0)
    for r in DEPARTURE[function]:
        term = f(r["n"]) * delta ** f(r["d"]) * tau ** f(r["t"])
        if r["kind"] == "exp":
            term *= mp.exp(-f(r["eta"]) * (delta - f(r["epsilon"])) ** 2
                           - f(r["beta"]) * (delta - f(r["gamma"])))
        s += term
    return s


def reducing(x):
    """T_r [K] and rho_r [mol/dm3] of the mole fractions x (dict fluid -> x)."""
    fluids = sorted(x)
    tr = mp.mpf(0)
    vr = mp.mpf(0)
    for i in fluids:
        tr += x[i] ** 2 * TC[i]
        vr += x[i] ** 2 / RHOC[i]
    for a, i in enumerate(fluids):
        for j in fluids[a + 1:]:
            p = REDUCING[(i, j)]
            bv, gv, bt, gt = (f(p[k]) for k in ("betaV", "gammaV", "betaT", "gammaT"))
            tij = gt * bt * mp.sqrt(TC[i] * TC[j])
            vij = gv * bv * (1 / mp.cbrt(RHOC[i]) + 1 / mp.cbrt(RHOC[j])) ** 3 / 8
            tr += 2 * x[i] * x[j] * (x[i] + x[j]) / (bt ** 2 * x[i] + x[j]) * tij
            vr += 2 * x[i] * x[j] * (x[i] + x[j]) / (bv ** 2 * x[i] + x[j]) * vij
    return tr, 1 / vr


def alphar(rho, T, x):
    """The reduced residual Helmholtz energy per mole, rho in mol/dm3."""
    tr, rhor = reducing(x)
    delta, tau = rho / rhor, tr / T
    fluids = sorted(x)
    a = mp.mpf(0)
    for i in fluids:
        a += x[i] * pure_residual(i, delta, tau)
    for k, i in enumerate(fluids):
        for j in fluids[k + 1:]:
            p = PAIRS.get((i, j))
            if p is not None:
                a += x[i] * x[j] * f(p["F"]) * departure(p["function"], delta, tau)
    return a


def alpha0(rho, T, x):
    """The ideal-gas part per mole, in the published form (R*/R not on ln delta)."""
    a = mp.mpf(0)
    for i in sorted(x):
        r = IDEAL[i]
        n = [f(r["n0_%d" % k]) for k in range(1, 8)]
        th = {k: f(r["theta0_%d" % k]) for k in range(4, 8)}
        tau = TC[i] / T
        b = n[0] + n[1] * tau + n[2] * mp.log(tau)
        if th[4]:
            b += n[3] * mp.log(abs(mp.sinh(th[4] * tau)))
        if th[5]:
            b -= n[4] * mp.log(mp.cosh(th[5] * tau))
        if th[6]:
            b += n[5] * mp.log(abs(mp.sinh(th[6] * tau)))
        if th[7]:
            b -= n[6] * mp.log(mp.cosh(th[7] * tau))
        a += x[i] * (mp.log(rho / RHOC[i]) + RSTAR / R * b + mp.log(x[i]))
    return a


def residual_total(T, V, n):
    """n alphar of the amounts n (dict fluid -> mol) in V dm3 at T."""
    total = sum(n.values())
    x = {i: ni / total for i, ni in n.items()}
    return total * alphar(total / V, T, x)


def pressure(rho, T, x):
    """Pa, from -dA/dV of the amount 1 mol."""
    V = 1 / rho
    d = mp.diff(lambda v: residual_total(T, v, x), V)
    return (rho - d) * R * T * 1000  # mol/dm3 -> mol/m3


def density(P, T, x, guess):
    return mp.findroot(lambda r: pressure(r, T, x) - P, mp.mpf(guess))


def state(P, T, x, guess):
    """Properties per kmol at (T, P): rho kmol/m3, Z, H - H_ig J/kmol,
    S - S_ig(T, P) J/(kmol K), Cp - Cp_ig J/(kmol K), ln phi_i."""
    x = {i: mp.mpf(v) for i, v in x.items()}
    rho = density(mp.mpf(P), mp.mpf(T), x, guess)
    V = 1 / rho
    Z = mp.mpf(P) / (rho * R * T * 1000)
    A = lambda t, v: residual_total(t, v, x)  # noqa: E731
    a = A(T, V)
    aT = mp.diff(A, (T, V), (1, 0))
    aTT = mp.diff(A, (T, V), (2, 0))
    Pfun = lambda t, v: (1 / v - mp.diff(lambda w: A(t, w), v)) * R * t * 1000  # noqa: E731
    dPdT = mp.diff(lambda t: Pfun(t, V), T)
    dPdV = mp.diff(lambda v: Pfun(T, v), V)  # Pa per dm3/mol
    sV = -R * T * aT - R * a
    s = sV + R * mp.log(Z)
    h = R * T * a + T * sV + R * T * (Z - 1)
    cv = -R * T * (T * aTT + 2 * aT)
    cp = cv - T * dPdT ** 2 / dPdV / 1000 - R  # Pa dm3/(mol K) -> J/(mol K)
    lnphi = {}
    for k in x:
        def shifted(e, k=k):
            m = dict(x)
            m[k] += e
            return residual_total(T, V, m)
        lnphi[k] = mp.diff(shifted, 0) - mp.log(Z)
    return {
        "rho": rho, "Z": Z, "h": h * 1000, "s": s * 1000, "cp": cp * 1000, "lnphi": lnphi,
        "P": pressure(rho, T, x),
    }


def main():
    g = lambda v: mp.nstr(v, 17)  # noqa: E731
    methane = {0: 1}
    print("methane 5 kmol/m3 300 K: P =", g(pressure(mp.mpf(5), mp.mpf(300), methane)))
    for i, name in enumerate(NAMES):
        rho = mp.mpf("1e-12")
        Z = pressure(rho, mp.mpf(300), {i: mp.mpf(1)}) / (rho * R * 300 * 1000)
        print("Z - 1 of %s at 1e-12 kmol/m3, 300 K: %s" % (name, mp.nstr(Z - 1, 5)))
    kernel = {2: mp.mpf("0.1"), 0: mp.mpf("0.8"), 1: mp.mpf("0.07"), 13: mp.mpf("0.03")}
    print("kernel mixture 5 kmol/m3 300 K: P =", g(pressure(mp.mpf(5), mp.mpf(300), kernel)))
    alkanes = {0: mp.mpf("0.85"), 3: mp.mpf("0.06"), 4: mp.mpf("0.04"), 5: mp.mpf("0.03"),
               6: mp.mpf("0.02")}
    print("light alkanes 5 kmol/m3 300 K: P =", g(pressure(mp.mpf(5), mp.mpf(300), alkanes)))
    gas = {0: "0.9", 1: "0.05", 2: "0.05"}
    for P in (1e6, 5e6, 10e6):
        s = state(P, 300, gas, P / (8314.472 * 300))
        print("natural gas %g Pa: rho %s Z %s h %s s %s cp %s lnphi %s" % (
            P, g(s["rho"]), g(s["Z"]), g(s["h"]), g(s["s"]), g(s["cp"]),
            " ".join(g(s["lnphi"][k]) for k in sorted(s["lnphi"]))))
    water = {15: 1}
    for T, P, guess in ((300, 1e5, 55.3), (350, 1e6, 54.1), (450, 5e6, 49.6)):
        s = state(P, T, water, guess)
        print("liquid water %g K %g Pa: rho %s h %s" % (T, P, g(s["rho"]), g(s["h"])))
    s = state(5e6, 300, {2: "0.01", 15: "0.99"}, 55.0)
    print("1 %% CO2 in water 300 K 5e6 Pa: rho %s h %s" % (g(s["rho"]), g(s["h"])))
    Tb = mp.mpf("373.124")

    def fugacity_gap(P):
        liquid = state(P, Tb, water, 53.2)
        vapour = state(P, Tb, water, P / (8314.472 * Tb))
        return liquid["lnphi"][15] - vapour["lnphi"][15]

    Psat = mp.findroot(fugacity_gap, mp.mpf(101325))
    print("water saturation at 373.124 K: P %s rho liquid %s vapour %s" % (
        mp.nstr(Psat, 12), mp.nstr(state(Psat, Tb, water, 53.2)["rho"], 12),
        mp.nstr(state(Psat, Tb, water, Psat / (8314.472 * Tb))["rho"], 12)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
