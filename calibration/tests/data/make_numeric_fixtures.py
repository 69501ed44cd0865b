#!/usr/bin/python3
"""Reference results for the numerical helpers and the least-squares optimiser.

Run once with /usr/bin/python3 (numpy, scipy); the outputs are committed beside this script:
  roots.txt    random polynomials of degree 2 to 4 and their real roots (numpy.roots)
  lstsq.txt    random linear systems and their least-squares solutions (numpy.linalg.lstsq)
  fmin.txt     minimiser results of scipy.optimize.fminbound on the objectives of numeric_test.cpp
  leastsq.txt  solutions of standard least-squares test problems by scipy.optimize.leastsq
               (MINPACK lmdif) with the optimiser's own tolerances
"""
import math
import numpy as np
from scipy import optimize

rng = np.random.default_rng(20261214)


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def write_roots():
    lines = []
    for degree in (2, 3, 4):
        for _ in range(40):
            # Half of the cases are built from real roots so that every degree has several
            # real roots; the others have random coefficients.
            if rng.random() < 0.5:
                roots = rng.uniform(-5, 5, degree)
                coeffs = np.poly(roots) * rng.uniform(0.5, 3) * rng.choice([-1, 1])
            else:
                coeffs = rng.uniform(-10, 10, degree + 1)
            found = np.roots(coeffs)
            real = sorted(r.real for r in found if abs(r.imag) < 1e-9)
            # Skip near-double roots: there the real/complex decision is a matter of rounding.
            if any(abs(a - b) < 1e-3 for a, b in zip(real, real[1:])):
                continue
            if any(1e-9 <= abs(r.imag) < 1e-3 for r in found):
                continue
            lines.append(f"{degree} {fmt(coeffs)} {len(real)} {fmt(real)}")
    # Quartics whose roots pair up into equal sums (symmetric sets, arithmetic progressions):
    # Ferrari's resolvent then sits exactly on the boundary between its cases.
    for _ in range(20):
        centre, d1, d2 = rng.uniform(-3, 3), rng.uniform(0.5, 3), rng.uniform(0.5, 3)
        if abs(d1 - d2) < 0.1:
            continue
        roots = [centre - d1, centre + d1, centre - d2, centre + d2]
        coeffs = np.poly(roots) * rng.uniform(0.5, 3)
        lines.append(f"4 {fmt(coeffs)} 4 {fmt(sorted(roots))}")
    open("roots.txt", "w").write("\n".join(lines) + "\n")


def write_lstsq():
    lines = []
    for m, n in [(6, 3), (10, 4), (4, 4), (3, 5), (2, 6), (12, 1)]:
        a = rng.uniform(-3, 3, (m, n))
        b = rng.uniform(-3, 3, m)
        x = np.linalg.lstsq(a, b, rcond=None)[0]
        # A by columns, as the library stores matrices.
        lines.append(f"{m} {n} {fmt(a.T.ravel())} {fmt(b)} {fmt(x)}")
    open("lstsq.txt", "w").write("\n".join(lines) + "\n")


# Objectives of the minimiser; numeric_test.cpp defines the same functions with the same index.
OBJECTIVES = [
    (lambda x: (x - 2.0) ** 2 + 1.0, 0.0, 5.0),
    (lambda x: math.sin(x), 0.0, 2.0 * math.pi),
    (lambda x: x ** 4 - 3.0 * x ** 3 + 2.0, 0.0, 4.0),
    (lambda x: abs(x - 1.3), -2.0, 3.0),
    (lambda x: math.exp(x) - 2.0 * x, -1.0, 3.0),
    (lambda x: x, 1.0, 2.0),  # minimum at the lower end
    (lambda x: math.cos(3.0 * x) + 0.1 * x, 0.0, 10.0),  # several local minima
]


def write_fmin():
    lines = []
    for index, (f, a, b) in enumerate(OBJECTIVES):
        for tol in (1e-5, 1e-8):
            x = optimize.fminbound(f, a, b, xtol=tol)
            lines.append(f"{index} {a!r} {b!r} {tol!r} {float(x)!r}")
    open("fmin.txt", "w").write("\n".join(lines) + "\n")


# Standard least-squares test problems; lm_optimizer_test.cpp defines the same residuals.
BARD_Y = [0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39]
KOWALIK_Y = [0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246]
KOWALIK_U = [4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625]


def rosenbrock(x):
    return [10.0 * (x[1] - x[0] ** 2), 1.0 - x[0]]


def helical_valley(x):
    theta = math.atan2(x[1], x[0]) / (2.0 * math.pi)
    return [10.0 * (x[2] - 10.0 * theta), 10.0 * (math.hypot(x[0], x[1]) - 1.0), x[2]]


def powell_singular(x):
    return [x[0] + 10.0 * x[1], math.sqrt(5.0) * (x[2] - x[3]), (x[1] - 2.0 * x[2]) ** 2,
            math.sqrt(10.0) * (x[0] - x[3]) ** 2]


def bard(x):
    out = []
    for i in range(15):
        u = i + 1.0
        v = 16.0 - u
        w = min(u, v)
        out.append(BARD_Y[i] - (x[0] + u / (x[1] * v + x[2] * w)))
    return out


def kowalik_osborne(x):
    return [KOWALIK_Y[i] - x[0] * (u * u + u * x[1]) / (u * u + u * x[2] + x[3]) for i, u in enumerate(KOWALIK_U)]


def box3d(x):
    out = []
    for i in range(10):
        t = 0.1 * (i + 1)
        out.append(math.exp(-t * x[0]) - math.exp(-t * x[1]) - x[2] * (math.exp(-t) - math.exp(-10.0 * t)))
    return out


def jennrich_sampson(x):
    return [2.0 + 2.0 * i - (math.exp(i * x[0]) + math.exp(i * x[1])) for i in range(1, 11)]


PROBLEMS = [
    ("rosenbrock", rosenbrock, 2, [-1.2, 1.0]),
    ("helical_valley", helical_valley, 3, [-1.0, 0.0, 0.0]),
    ("powell_singular", powell_singular, 4, [3.0, -1.0, 0.0, 1.0]),
    ("bard", bard, 15, [1.0, 1.0, 1.0]),
    ("kowalik_osborne", kowalik_osborne, 11, [0.25, 0.39, 0.415, 0.39]),
    ("box3d", box3d, 10, [0.0, 10.0, 20.0]),
    ("jennrich_sampson", jennrich_sampson, 10, [0.3, 0.4]),
]


def write_leastsq():
    lines = []
    for name, f, m, start in PROBLEMS:
        n = len(start)
        x, _, info, _, ier = optimize.leastsq(lambda p: np.array(f(p)), np.array(start), full_output=True,
                                              ftol=1e-11, xtol=1e-9, gtol=1e-5, maxfev=400 * n,
                                              epsfcn=1e-12, factor=100)
        ssq = float(np.sum(np.array(f(x)) ** 2))
        lines.append(f"{name} {m} {n} {fmt(start)} {fmt(x)} {ssq!r} {ier}")
    open("leastsq.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write_roots()
    write_lstsq()
    write_fmin()
    write_leastsq()
