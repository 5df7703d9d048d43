#!/usr/bin/python3
"""Independent IAPWS-95 properties of water at (T, P) for the phase model's
tests, from python3-iapws (Debian package; not the project's code).

For each state of the table it prints T [K], P [MPa], the phase, and the
density [kg/m3], h [kJ/kg], s [kJ/(kg K)] and cp [kJ/(kg K)] that iapws
finds at (T, P), with the relative miss of iapws's own density root in P.
The states: compressed liquid, vapour, both sides of the saturation
(0.01 K off the saturation temperature iapws gives) at 1 to 22 MPa, and
supercritical water (a "liquid" denser than the critical density).

Usage: /usr/bin/python3 iapws95_property_reference.py
"""

import sys

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from iapws import IAPWS95  # noqa: E402


def states():
    rows = [
        (300.0, 1.0, "liquid"),
        (350.0, 10.0, "liquid"),
        (450.0, 5.0, "liquid"),
        (400.0, 0.1, "vapour"),
        (500.0, 1.0, "vapour"),
        (600.0, 5.0, "vapour"),
    ]
    for P in (1.0, 5.0, 10.0, 15.0, 20.0, 22.0):
        Tsat = IAPWS95(P=P, x=0).T
        rows.append((Tsat - 0.01, P, "liquid"))
        rows.append((Tsat + 0.01, P, "vapour"))
    # Supercritical: the side of the critical density (322 kg/m3) names it.
    rows += [(650.0, 25.0, None), (700.0, 30.0, None), (800.0, 50.0, None), (1000.0, 100.0, None)]
    return rows


def main():
    for T, P, phase in states():
        w = IAPWS95(T=T, P=P)
        back = IAPWS95(T=T, rho=w.rho).P
        if phase is None:
            phase = "liquid" if w.rho > 322.0 else "vapour"
        print(f"{{{T!r}, {P!r}, {phase}, {w.rho!r}, {w.h!r}, {w.s!r}, {w.cp!r}}}, "
              f"// P miss {abs(back - P) / P:.1e}")


if __name__ == "__main__":
    sys.exit(main())
