#!/usr/bin/python3
"""Writes linalg_cases.txt: reference results of numpy and scipy for the matrix, vector and
quaternion tests. Run once with /usr/bin/python3 from this folder; the output is committed.

Every line is a key followed by numbers (17 significant digits). Matrices are written by columns,
quaternions as x, y, z, w. Lines with the same key are the cases of one table, in order.
"""
import numpy as np
from scipy.spatial.transform import Rotation, Slerp

rng = np.random.default_rng(20261214)
lines = []


def emit(key, *arrays):
    values = np.concatenate([np.ravel(np.asarray(a, dtype=float), order="F") for a in arrays])
    lines.append(key + " " + " ".join(f"{v:.17g}" for v in values))


def well_conditioned(n):
    # Orthogonal factors around singular values in [0.5, 3]: condition number at most 6.
    q1, _ = np.linalg.qr(rng.normal(size=(n, n)))
    q2, _ = np.linalg.qr(rng.normal(size=(n, n)))
    return q1 @ np.diag(rng.uniform(0.5, 3.0, n)) @ q2


# mat3: M, inverse, determinant, singular values, Frobenius norm.
for _ in range(8):
    m = well_conditioned(3)
    emit("mat3", m, np.linalg.inv(m), [np.linalg.det(m)], np.linalg.svd(m, compute_uv=False),
         [np.linalg.norm(m)])

# mat4: M, inverse, determinant, Frobenius norm.
for _ in range(8):
    m = well_conditioned(4)
    emit("mat4", m, np.linalg.inv(m), [np.linalg.det(m)], [np.linalg.norm(m)])

# solve3: M (rank 2 or 3), v, minimum-norm least-squares solution.
for rank in (3, 3, 2, 2):
    m = well_conditioned(3)
    if rank == 2:
        u, s, vt = np.linalg.svd(m)
        s[2] = 0.0
        m = u @ np.diag(s) @ vt
    v = rng.normal(size=3)
    emit("solve3", m, v, np.linalg.lstsq(m, v, rcond=1e-10)[0])

# svd: rows, cols, A (by columns), singular values.
for rows, cols in ((5, 3), (3, 5), (4, 4), (6, 2)):
    a = rng.normal(size=(rows, cols))
    emit("svd", [rows, cols], a, np.linalg.svd(a, compute_uv=False))

# norm: n, vector, Euclidean norm.
for n, scale in ((7, 1.0), (3, 1e150), (4, 1e-160)):
    v = rng.normal(size=n) * scale
    emit("norm", [n], v, [np.linalg.norm(v / scale) * scale])

# quat: q (x, y, z, w), its rotation matrix (by columns), rotation vector.
quats = Rotation.random(8, random_state=7)
for r in quats:
    emit("quat", r.as_quat(), r.as_matrix(), r.as_rotvec())

# quatmul: a, b, a * b (a applied after b).
for i in range(4):
    a, b = quats[i], quats[i + 4]
    emit("quatmul", a.as_quat(), b.as_quat(), (a * b).as_quat())


def sign_consistent(keys):
    out = [keys[0]]
    for q in keys[1:]:
        out.append(q if np.dot(q, out[-1]) >= 0 else -q)
    return np.array(out)


# slerp: a, b, t, result.
for i in range(4):
    pair = Rotation.from_quat(np.array([quats[i].as_quat(), quats[i + 4].as_quat()]))
    s = Slerp([0.0, 1.0], pair)
    for t in (0.25, 0.5, 0.8):
        emit("slerp", pair[0].as_quat(), pair[1].as_quat(), [t], s([t])[0].as_quat())


# squad: previous, q0, q1, next, t, control points c0 and c1, result. The keys are rotations of at
# most about 60 degrees from one to the next with consecutive dot products >= 0, so the logarithms
# of the relative rotations equal half the rotation vectors that scipy gives.
def control(prev, cur, nxt):
    u = (cur.inv() * nxt).as_rotvec() / 2.0
    v = (cur.inv() * prev).as_rotvec() / 2.0
    return cur * Rotation.from_rotvec(2.0 * (-(u + v) / 4.0))


for case in range(3):
    base = Rotation.random(random_state=100 + case)
    steps = [Rotation.from_rotvec(rng.normal(size=3) * 0.4) for _ in range(3)]
    keys = [base]
    for step in steps:
        keys.append(keys[-1] * step)
    q = sign_consistent([k.as_quat() for k in keys])
    keys = Rotation.from_quat(q)
    c0 = control(keys[0], keys[1], keys[2])
    c1 = control(keys[1], keys[2], keys[3])
    for t in (0.3, 0.7):
        outer = Slerp([0.0, 1.0], Rotation.from_quat([keys[1].as_quat(), keys[2].as_quat()]))([t])[0]
        inner = Slerp([0.0, 1.0], Rotation.from_quat([c0.as_quat(), c1.as_quat()]))([t])[0]
        result = Slerp([0.0, 1.0], Rotation.from_quat([outer.as_quat(), inner.as_quat()]))([2 * t * (1 - t)])[0]
        emit("squad", q[0], q[1], q[2], q[3], [t], c0.as_quat(), c1.as_quat(), result.as_quat())

with open("linalg_cases.txt", "w") as f:
    f.write("\n".join(lines) + "\n")
