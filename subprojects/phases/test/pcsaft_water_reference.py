#!/usr/bin/env python3
"""Pure-component PC-SAFT (Gross and Sadowski, Ind. Eng. Chem. Res. 40 (2001)
1244), hard chain and dispersion only, for water without its association
terms as the hosts of the PC-SAFT tests give it: m = 1.0656,
sigma = 3.0007 A, epsilon / k = 366.51 K. The model's constants:
R = 8.31441 J/(mol K), N_A = 6.022045e23, M = 18.015324 kg/kmol.

Every density root at T [K] and P [Pa]: a scan of the packing fraction eta
up to close packing, each sign change of P(eta) - P bisected 200 times (to the
spacing of doubles);
Z - 1 = eta d a_res / d eta by a complex-step derivative.

    python3 pcsaft_water_reference.py 300 1e5
"""
import cmath
import math
import sys

A = [[0.9105631445, 0.6361281449, 2.6861347891, -26.547362491, 97.759208784, -159.59154087, 91.297774084],
     [-0.3084016918, 0.1860531159, -2.5030047259, 21.419793629, -65.255885330, 83.318680481, -33.746922930],
     [-0.0906148351, 0.4527842806, 0.5962700728, -1.7241829131, -4.1302112531, 13.776631870, -8.6728470368]]
B = [[0.7240946941, 2.2382791861, -4.0025849485, -21.003576815, 26.855641363, 206.55133841, -355.60235612],
     [-0.5755498075, 0.6995095521, 3.8925673390, -17.215471648, 192.67226447, -161.82646165, -165.20769346],
     [0.0976883116, -0.2557574982, -9.1558561530, 20.642075974, -38.804430052, 93.626774077, -29.666905585]]
M_SEG, SIGMA, EPSK = 1.0656, 3.0007, 366.51
R, NA, MW = 8.31441, 6.022045e23, 18.015324
KB = R / NA


def diameter(T):
    return SIGMA * (1 - 0.12 * math.exp(-3 * EPSK / T))


def ares(eta, T):
    m = M_SEG
    rho = 6 * eta / (math.pi * m * diameter(T) ** 3)  # 1/A^3
    ahs = (4 * eta - 3 * eta ** 2) / (1 - eta) ** 2
    ghs = (1 - eta / 2) / (1 - eta) ** 3
    ahc = m * ahs - (m - 1) * cmath.log(ghs)
    c1 = 1 / (1 + m * (8 * eta - 2 * eta ** 2) / (1 - eta) ** 4
              + (1 - m) * (20 * eta - 27 * eta ** 2 + 12 * eta ** 3 - 2 * eta ** 4)
              / ((1 - eta) * (2 - eta)) ** 2)
    q1, q2 = (m - 1) / m, (m - 1) / m * (m - 2) / m
    i1 = sum((A[0][i] + q1 * A[1][i] + q2 * A[2][i]) * eta ** i for i in range(7))
    i2 = sum((B[0][i] + q1 * B[1][i] + q2 * B[2][i]) * eta ** i for i in range(7))
    e = EPSK / T
    adisp = (-2 * math.pi * rho * i1 * m ** 2 * e * SIGMA ** 3
             - math.pi * rho * m * c1 * i2 * m ** 2 * e ** 2 * SIGMA ** 3)
    return ahc + adisp


def compressibility(eta, T):
    h = 1e-30
    return 1 + eta * ares(complex(eta, h), T).imag / h


def number_density(eta, T):  # 1/m3
    return 6 * eta / (math.pi * M_SEG * diameter(T) ** 3) * 1e30


def pressure(eta, T):
    return compressibility(eta, T) * number_density(eta, T) * KB * T


def roots(T, P, points=20000, top=math.pi / (3 * math.sqrt(2))):
    found = []
    last = None
    for k in range(1, points + 1):
        eta = top * k / points
        f = pressure(eta, T) - P
        if last is not None and (f > 0) != (last[1] > 0):
            lo, flo, hi = last[0], last[1], eta
            for _ in range(200):
                mid = 0.5 * (lo + hi)
                fm = pressure(mid, T) - P
                if (fm > 0) == (flo > 0):
                    lo, flo = mid, fm
                else:
                    hi = mid
            found.append(0.5 * (lo + hi))
        last = (eta, f)
    return found


if __name__ == "__main__":
    T, P = float(sys.argv[1]), float(sys.argv[2])
    for eta in roots(T, P):
        z = compressibility(eta, T)
        kmol = number_density(eta, T) / NA / 1000
        lnphi = ares(eta, T).real + z - 1 - math.log(z)
        print("eta %.15g  rho %.15g kg/m3  ln phi %.8g" % (eta, kmol * MW, lnphi))
