/*
 * Builds and solves the least-squares system behind v3d_chart_lscm. The entry point first maps
 * each chart vertex to either a free column or a pin slot. It then asks coefficients() for three
 * complex weights per triangle. Weights of free corners go into per-vertex linked lists of Node
 * taken from a pool. Weights of pinned corners are added into a dense matrix, whose product with
 * the pin positions becomes the right-hand side. LSQR reaches the sparse part only through
 * product(), with the System as its user data, and the solution is written to the chart positions,
 * followed by the pin positions.
 */
#include "geometry/conformal.h"

#include "geometry/chart.h"
#include "geometry/lsqr.h"
#include "libvyk/matrix.h"
#include "libvyk/pool.h"
#include "libvyk/vec.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// One corner coefficient of a free vertex: triangle t contributes W = re + i im.
struct Node {
    // Next coefficient of the same free vertex, in rising triangle order. Nodes live in the pool
    // of v3d_chart_lscm and are released with it.
    Node* next;
    int triangle;
    // Together these form the complex weight W. product() applies it as the 2x2 block [re -im; im
    // re] to the vertex's (u, v).
    double re, im;
};

// User data handed to lsqr. product() reads it as the sparse part of the matrix, which has 2 *
// triangles rows and 2 * free columns.
struct System {
    int triangles = 0; // rows: real parts 0..triangles - 1, imaginary parts after them
    int free = 0; // columns: u of the free vertices, then their v
    std::vector<Node*> columns; // per free vertex its coefficients
};

// y += A x (mode 0) or x += A^T y (mode 1).
void product(long mode, dvec* x, dvec* y, void* user)
{
    const auto* s = static_cast<const System*>(user);
    const int nt = s->triangles, nf = s->free;
    double* xs = x->elements;
    double* ys = y->elements;
    // Mode 0 multiplies each free vertex's u + i v by W as a complex number. The real part goes
    // into row triangle, the imaginary part into row triangles + triangle. Both modes add onto the
    // vector they write rather than overwrite it.
    for (int j = 0; j < nf; ++j) {
        if (mode == 0) {
            const double u = xs[j], v = xs[nf + j];
            for (const Node* n = s->columns[static_cast<size_t>(j)]; n; n = n->next) {
                ys[n->triangle] += n->re * u - n->im * v;
                ys[nt + n->triangle] += n->im * u + n->re * v;
            }
        } else {
            // Mode 1 applies the transposed block [re im; -im re], so the two modes stay exact
            // transposes of each other.
            double u = 0.0, v = 0.0;
            for (const Node* n = s->columns[static_cast<size_t>(j)]; n; n = n->next) {
                const double yr = ys[n->triangle], yi = ys[nt + n->triangle];
                u += n->re * yr + n->im * yi;
                v += -n->im * yr + n->re * yi;
            }
            xs[j] += u;
            xs[nf + j] += v;
        }
    }
}

// Coefficients of the three corners in the triangle's frame p0 = (0, 0), p2 = (a, 0),
// p1 = (c, h); false for a triangle without area.
bool coefficients(const VykVec3& p0, const VykVec3& p1, const VykVec3& p2, double re[3], double im[3])
{
    // t and s are p1 and p2 taken relative to p0. c is p1's projection on the p0-p2 axis, and h is
    // its distance from that axis, clamped at zero when rounding makes the square negative.
    VykVec3 t, s;
    vyk_vec3_sub(&t, &p1, &p0);
    vyk_vec3_sub(&s, &p2, &p0);
    const double a = vyk_vec3_length(&s);
    if (!(a > 0.0))
        return false;
    const double c = vyk_vec3_dot(&t, &s) / a;
    const double h = std::sqrt(std::max(0.0, vyk_vec3_length_sq(&t) - c * c));
    // Also rejects a triangle whose doubled area a * h overflows, so f stays finite.
    if (!(h > 0.0) || !std::isfinite(a * h))
        return false;
    // f = 2 / (a h) is one over the triangle's area, and the three weights sum to zero, so moving
    // all corners alike leaves the equation unchanged. Example: a = 2, c = 1, h = 1 gives f = 1
    // and W = 1 - i, -2, 1 + i. With z0 = 0, z1 = 1 + i, z2 = 2 the sum is -2 - 2i + 2 + 2i = 0,
    // so the flat triangle itself solves its equation.
    const double f = 2.0 / (a * h);
    re[0] = f * (a - c);
    im[0] = -f * h;
    re[1] = -f * a;
    im[1] = 0.0;
    re[2] = f * c;
    im[2] = f * h;
    return true;
}

// Wraps a C handle together with its free function, so every early return below releases whatever
// was already allocated.
template <typename T, typename F> std::unique_ptr<T, F> hold(T* p, F f)
{
    return std::unique_ptr<T, F>(p, f);
}

} // namespace

int v3d_chart_lscm(
    V3dChart* chart, const VykVec3* vertices, int pin_count, const int* pins, const VykVec2* pin_positions)
{
    // All checks run before anything is allocated or written. A corner outside 0..vertex_count - 1
    // would index the column map out of range.
    if (!chart || !vertices || pin_count < 0 || (pin_count > 0 && (!pins || !pin_positions)))
        return 0;
    const int nv = chart->vertex_count, nt = chart->triangle_count;
    for (int i = 0; i < 3 * nt; ++i)
        if (chart->corners[i] < 0 || chart->corners[i] >= nv)
            return 0;
    for (int k = 0; k < pin_count; ++k)
        if (pins[k] < 0 || pins[k] >= nv)
            return 0;

    System system;
    std::vector<int> column; // per vertex: its free column, or -(pin slot + 1)
    try {
        column.assign(static_cast<size_t>(nv), 0);
        std::vector<int> pin_slot(static_cast<size_t>(nv), -1);
        // A vertex pinned more than once keeps the slot of its first pin. The later pin positions
        // overwrite the earlier ones, both in positions and in the final write.
        int slots = 0;
        for (int k = 0; k < pin_count; ++k)
            if (pin_slot[static_cast<size_t>(pins[k])] < 0)
                pin_slot[static_cast<size_t>(pins[k])] = slots++;
        // Free vertices get columns 0, 1, 2, ... in vertex order. Example: with 4 vertices and
        // vertex 1 pinned, the map is 0, -1, 1, 2 and free becomes 3.
        for (int v = 0; v < nv; ++v)
            column[static_cast<size_t>(v)] = pin_slot[static_cast<size_t>(v)] >= 0
                ? -(pin_slot[static_cast<size_t>(v)] + 1)
                : system.free++;
        system.triangles = nt;
        system.columns.assign(static_cast<size_t>(system.free), nullptr);

        auto atoms = hold(vyk_atoms_new(sizeof(Node), 4096 * sizeof(Node)), &vyk_atoms_free);
        const int rows = 2 * nt, pinned_cols = 2 * slots;
        // pinned is dense and column-major, with entry (r, c) at r + rows * c. The u columns of
        // the pin slots come first and their v columns after them.
        auto pinned = hold(vyk_matrix_new(rows, pinned_cols), &vyk_matrix_free);
        auto positions = hold(vyk_vector_new(pinned_cols), &vyk_vector_free);
        auto rhs = hold(vyk_vector_new(rows), &vyk_vector_free);
        if (!atoms || !pinned || !positions || !rhs)
            return 0;
        // Zeroed because the loop below only adds into it, and one pinned vertex can sit in
        // several triangles.
        vyk_matrix_zero(pinned.get());
        for (int k = 0; k < pin_count; ++k) {
            const int slot = pin_slot[static_cast<size_t>(pins[k])];
            positions->data[slot] = pin_positions[k].x;
            positions->data[slots + slot] = pin_positions[k].y;
        }

        // Columns are built back to front so that each list runs in triangle order.
        for (int t = nt - 1; t >= 0; --t) {
            const int* c = chart->corners + 3 * t;
            double re[3], im[3];
            // A triangle without area adds no coefficients, so its two rows stay zero in both
            // parts of the matrix.
            if (!coefficients(vertices[chart->ids[c[0]]], vertices[chart->ids[c[1]]],
                    vertices[chart->ids[c[2]]], re, im))
                continue;
            for (int k = 0; k < 3; ++k) {
                const int col = column[static_cast<size_t>(c[k])];
                if (col >= 0) {
                    auto* node = static_cast<Node*>(vyk_atoms_alloc(atoms.get()));
                    if (!node)
                        return 0;
                    *node = { system.columns[static_cast<size_t>(col)], t, re[k], im[k] };
                    system.columns[static_cast<size_t>(col)] = node;
                } else {
                    // Pinned u and v columns, as for a free vertex.
                    const int slot = -col - 1;
                    double* a = pinned->data;
                    // Same 2x2 block as in product(): the real row gets re u - im v, and the
                    // imaginary row gets im u + re v.
                    a[t + static_cast<size_t>(rows) * slot] += re[k];
                    a[nt + t + static_cast<size_t>(rows) * slot] += im[k];
                    a[t + static_cast<size_t>(rows) * (slots + slot)] -= im[k];
                    a[nt + t + static_cast<size_t>(rows) * (slots + slot)] += re[k];
                }
            }
        }
        // rhs = B p, the pinned part times the pin coordinates. With no pins it is all zero.
        if (pinned_cols > 0)
            vyk_matrix_mul(rhs.get(), pinned.get(), positions.get());
        else
            vyk_vector_zero(rhs.get());

        const long n = 2L * system.free;
        auto input = hold(alloc_lsqr_in(rows, n), &free_lsqr_in);
        auto output = hold(alloc_lsqr_out(rows, n), &free_lsqr_out);
        auto work = hold(alloc_lsqr_wrk(rows, n), &free_lsqr_wrk);
        auto func = hold(alloc_lsqr_fnc(), &free_lsqr_fnc);
        if (!input || !output || !work || !func)
            return 0;
        input->num_rows = rows;
        input->num_cols = n;
        // Zero damping gives the plain least-squares problem. Iterations are capped at four times
        // the number of unknowns, 2 * free.
        input->damp_val = 0.0;
        input->rel_mat_err = 1e-8;
        input->rel_rhs_err = 1e-8;
        input->cond_lim = 0.0;
        input->max_iter = 8L * system.free;
        input->lsqr_fp_out = nullptr;
        // LSQR minimizes |A x - b|, so b = -B p makes it minimize |A x + B p|, the residual of all
        // triangle equations with the pins held fixed.
        for (int r = 0; r < rows; ++r)
            input->rhs_vec->elements[r] = -rhs->data[r];
        func->mat_vec_prod = product;
        lsqr(input.get(), output.get(), work.get(), func.get(), &system);
        // Flag 3 is the only result treated as failure. The chart has not been written yet, so it
        // stays unchanged.
        if (output->term_flag == 3)
            return 0;

        const double* x = input->sol_vec->elements;
        // For free column col, u is x[col] and v is x[free + col]. Pinned vertices then get their
        // given positions, with the last pin winning for a repeated vertex.
        for (int v = 0; v < nv; ++v) {
            const int col = column[static_cast<size_t>(v)];
            if (col >= 0)
                chart->positions[v] = { x[col], x[system.free + col] };
        }
        for (int k = 0; k < pin_count; ++k)
            chart->positions[pins[k]] = pin_positions[k];
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
