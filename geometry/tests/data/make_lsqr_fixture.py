#!/usr/bin/python3
"""Writes lsqr_reference.txt: sparse least-squares problems solved by scipy.sparse.linalg.lsqr.

Run once with Debian's python3-scipy; the tests read the text file and need no Python.

Format, per problem:
    problem <name> <rows> <cols> <entries> <damp>
    <row> <col> <value>          (entries lines)
    b <rows values>
    x <cols values>              (scipy's solution)
    stop <istop> <iterations>
    norms <||r|| with damping> <||A^T r||> <||A|| estimate> <cond(A) estimate> <||x||>
"""
import numpy as np
import scipy.sparse as sp
from scipy.sparse.linalg import lsqr

rng = np.random.default_rng(20261214)


def problem(name, rows, cols, density, damp, rank_deficient=False, consistent=False):
    a = sp.random(rows, cols, density=density, random_state=rng, format="coo",
                  data_rvs=lambda n: rng.uniform(-2.0, 2.0, n))
    if rank_deficient:
        # The last column repeats the first: the solution of smallest norm is wanted.
        dense = a.toarray()
        dense[:, -1] = dense[:, 0]
        a = sp.coo_matrix(dense)
    if consistent:
        b = a @ rng.uniform(-1.0, 1.0, cols)
    else:
        b = rng.uniform(-1.0, 1.0, rows)
    x, istop, itn, r1norm, r2norm, anorm, acond, arnorm, xnorm, _ = lsqr(
        a, b, damp=damp, atol=1e-8, btol=1e-8, conlim=0.0, iter_lim=8 * cols)
    lines = [f"problem {name} {rows} {cols} {a.nnz} {damp!r}"]
    for r, c, v in zip(a.row, a.col, a.data):
        lines.append(f"{r} {c} {v!r}")
    lines.append("b " + " ".join(repr(float(v)) for v in b))
    lines.append("x " + " ".join(repr(float(v)) for v in x))
    lines.append(f"stop {istop} {itn}")
    lines.append(f"norms {r2norm!r} {arnorm!r} {anorm!r} {acond!r} {xnorm!r}")
    return "\n".join(lines)


problems = [
    problem("overdetermined", 40, 15, 0.3, 0.0),
    problem("consistent", 30, 12, 0.35, 0.0, consistent=True),
    problem("damped", 25, 20, 0.3, 0.7),
    problem("underdetermined", 10, 24, 0.4, 0.0),
    problem("rank_deficient", 30, 10, 0.5, 0.0, rank_deficient=True),
]
with open("lsqr_reference.txt", "w") as f:
    f.write("\n".join(problems) + "\n")
