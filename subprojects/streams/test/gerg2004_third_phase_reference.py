#!/usr/bin/env python3
"""The tangent-plane distance of a liquid trial phase against one phase of a
two-phase answer of the cold natural gas CO2/CH4/N2 6/90/4 in the
independent GERG-2004 evaluation (../../phases/test/gerg2004_reference.py),
for the grid tests' rows whose split cannot hold a third phase.

The phase tested is given by its composition at (T, P) and a guess of its
density; the trial starts from a liquid of mostly one component and goes by
successive substitution, W_i = exp(d_i - ln phi_i(w)), each ln phi at the
liquid density root nearest the last one. The distance is Michelsen's
tm = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1), d_i = ln z_i + ln phi_i(z):
below zero, the phase is unstable and a third phase forms beside the split.
Where the answer is two liquids, one of methane and one of CO2, their
fugacities are compared and a vapour trial runs against the methane liquid
(each ln phi at the density root nearest the last one, from a vapour's).

Usage: gerg2004_third_phase_reference.py   prints one line a state.
"""

import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "phases", "test"))
import gerg2004_reference as gerg  # noqa: E402

mp.mp.dps = 20

# GERG-2004's fluids 0 methane, 1 nitrogen, 2 carbon dioxide.
METHANE, NITROGEN, CO2 = 0, 1, 2


def distance(T, P, z, rho_z, trial, rho_trial, steps=40):
    """The lowest tm of the trial from `trial` against the phase z at (T, P)."""
    T, P = mp.mpf(T), mp.mpf(P)
    z = {i: mp.mpf(v) for i, v in z.items()}
    phase = gerg.state(P, T, z, rho_z)
    d = {i: mp.log(z[i]) + phase["lnphi"][i] for i in z}
    W = {i: mp.mpf(v) for i, v in trial.items()}
    rho = mp.mpf(rho_trial)
    lowest = mp.inf
    for _ in range(steps):
        total = sum(W.values())
        w = {i: W[i] / total for i in W}
        s = gerg.state(P, T, w, rho)
        rho = s["rho"]
        tm = 1 + sum(W[i] * (mp.log(W[i]) + s["lnphi"][i] - d[i] - 1) for i in W)
        lowest = min(lowest, tm)
        nxt = {i: mp.exp(d[i] - s["lnphi"][i]) for i in W}
        change = max(abs(mp.log(nxt[i] / W[i])) for i in W)
        W = nxt
        if change < mp.mpf("1e-10"):
            break
    return lowest, rho, {i: W[i] / sum(W.values()) for i in W}


def main():
    # Each state's answer: the phase tested (CO2, CH4, N2 fractions of the
    # answer rounded to 6 digits), its density guess, the trial liquid.
    methane_liquid = {CO2: "0.02", METHANE: "0.93", NITROGEN: "0.05"}
    co2_liquid = {CO2: "0.98", METHANE: "0.019", NITROGEN: "0.001"}
    states = [
        (130, 5e5, "methane liquid", ("0.061074", "0.903731", "0.035195"), 24.9, co2_liquid, 32.0),
        (135, 5e5, "vapour", ("0.002459", "0.955087", "0.042454"), 0.5, methane_liquid, 25.0),
        (160, 1.5e6, "vapour", ("0.015792", "0.942277", "0.041931"), 1.4, methane_liquid, 22.0),
    ]
    for T, P, name, (co2, methane, nitrogen), rho_z, trial, rho_trial in states:
        z = {CO2: co2, METHANE: methane, NITROGEN: nitrogen}
        tm, rho, w = distance(T, P, z, rho_z, trial, rho_trial)
        print("%g K, %g Pa, the %s: tm %s of a liquid at %s kmol/m3, x(CO2) %s x(CH4) %s" %
              (T, P, name, mp.nstr(tm, 6), mp.nstr(rho, 6), mp.nstr(w[CO2], 4),
               mp.nstr(w[METHANE], 4)))
    # Two liquids: the methane liquid and the CO2 liquid of the answer (CO2,
    # CH4, N2 fractions to 12 digits) with their density guesses.
    vapour = {CO2: "0.003", METHANE: "0.955", NITROGEN: "0.042"}
    liquids = [
        (135, 1e6, ("0.0372227900422", "0.921815266028", "0.0409619439295"), 24.2,
         ("0.996482215213", "0.00306799237157", "0.000449792415703"), 32.8),
        (140, 1e6, ("0.0484426566404", "0.911070244057", "0.0404870993025"), 23.7,
         ("0.993596654818", "0.00575099327574", "0.000652351905888"), 32.4),
    ]
    for T, P, methane, rho_methane, co2, rho_co2 in liquids:
        a = {CO2: methane[0], METHANE: methane[1], NITROGEN: methane[2]}
        b = {CO2: co2[0], METHANE: co2[1], NITROGEN: co2[2]}
        sa = gerg.state(P, T, a, rho_methane)
        sb = gerg.state(P, T, b, rho_co2)
        gap = max(abs(mp.log(mp.mpf(a[i])) + sa["lnphi"][i] - mp.log(mp.mpf(b[i])) - sb["lnphi"][i])
                  for i in a)
        tm, rho, w = distance(T, P, a, rho_methane, vapour, "1.0")
        print("%g K, %g Pa, two liquids: ln f apart by %s; tm %s of a vapour at %s kmol/m3" %
              (T, P, mp.nstr(gap, 3), mp.nstr(tm, 6), mp.nstr(rho, 6)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
