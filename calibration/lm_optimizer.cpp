/*
 * Runs MINPACK's Levenberg-Marquardt drivers lmdif and lmder from parameter records and from a
 * VykLmProblem. vyk_lm_dif and vyk_lm_der check the sizes, take the work vectors and any outputs
 * the caller left null from one Workspace, and pass a DriverState through MINPACK's void pointer
 * so the adapters can reach the caller's function and user pointer. vyk_lm_run resets the
 * optimiser, allocates its Jacobian storage and runs vyk_lm_dif with problem_adapter, which
 * evaluates the problem's residuals.
 */
#include "calibration/lm_optimizer.h"

#include "libvyk/mem.h"

#include <cminpack.h>

#include <new>
#include <vector>

namespace {

// What MINPACK's void pointer carries into the adapters.
struct DriverState {
    // Supplies residuals and, for lmder, the Jacobian; print is null unless the caller asked for
    // printing with nprint > 0.
    VykLmCallback callback;
    VykLmCallback print;
    void* user;
};

// lmdif's callback: a nonzero iflag asks for residuals at x, and iflag 0 is MINPACK's print
// request. Only negative callback results are passed back, so MINPACK stops with that value as
// info; zero and positive results, such as problem_adapter's 1, let the run continue.
int dif_adapter(void* p, int m, int n, const double* x, double* fvec, int iflag)
{
    const DriverState* state = static_cast<const DriverState*>(p);
    if (iflag != 0) {
        const int r = state->callback(m, n, x, fvec, nullptr, state->user);
        return r < 0 ? r : 0;
    }
    if (state->print)
        state->print(m, n, x, fvec, nullptr, state->user);
    return 0;
}

// lmder's callback: iflag 1 fills fvec, iflag 2 fills the column-major Jacobian (the drivers pass
// m as its leading dimension, so ldfjac can be ignored), and iflag 0 prints.
int der_adapter(void* p, int m, int n, const double* x, double* fvec, double* fjac, int /*ldfjac*/, int iflag)
{
    const DriverState* state = static_cast<const DriverState*>(p);
    int r = 0;
    if (iflag == 1)
        r = state->callback(m, n, x, fvec, nullptr, state->user);
    else if (iflag == 2)
        r = state->callback(m, n, x, nullptr, fjac, state->user);
    else if (iflag == 0 && state->print)
        r = state->print(m, n, x, fvec, fjac, state->user);
    return r < 0 ? r : 0;
}

// Callback of vyk_lm_run: the user pointer is the optimiser. An exception must not unwind
// through MINPACK's C frames, so it stops the run instead.
int problem_adapter(int /*m*/, int /*n*/, const double* x, double* fvec, double* /*fjac*/, void* user)
{
    VykLmOptimizer* optimizer = static_cast<VykLmOptimizer*>(user);
    try {
        optimizer->problem->residuals(x, fvec);
    } catch (...) {
        // -1 becomes MINPACK's info, which vyk_lm_status reports as 10.
        return -1;
    }
    return 1;
}

bool sizes_valid(VykLmCallback callback, int m, int n, const double* x, const double* fvec)
{
    return callback && x && fvec && n > 0 && m >= n;
}

// Work arrays of one driver call: the four MINPACK work vectors plus the outputs the caller
// did not provide.
struct Workspace {
    std::vector<double> doubles;
    std::vector<int> ints;
    double *wa1, *wa2, *wa3, *wa4, *fjac, *qtf, *diag;
    int* ipvt;

    bool allocate(int m, int n, double* fjac_in, double* qtf_in, double* diag_in, int* ipvt_in)
    {
        const size_t mn = static_cast<size_t>(m) * static_cast<size_t>(n);
        // One buffer holds three n-vectors, the m-vector wa4 and each output the caller left null.
        // For example, m = 10 and n = 3 with nothing supplied give 9 + 10 + 30 + 3 + 3 = 55
        // doubles.
        const size_t total
            = 3 * static_cast<size_t>(n) + m + (fjac_in ? 0 : mn) + (qtf_in ? 0 : n) + (diag_in ? 0 : n);
        try {
            doubles.assign(total, 0.0);
            ints.assign(ipvt_in ? 0 : n, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The slices point into doubles, so the Workspace must stay alive and unresized for the
        // whole MINPACK call.
        double* p = doubles.data();
        auto take = [&p](size_t k) {
            double* r = p;
            p += k;
            return r;
        };
        wa1 = take(n);
        wa2 = take(n);
        wa3 = take(n);
        wa4 = take(m);
        fjac = fjac_in ? fjac_in : take(mn);
        qtf = qtf_in ? qtf_in : take(n);
        diag = diag_in ? diag_in : take(n);
        ipvt = ipvt_in ? ipvt_in : ints.data();
        return true;
    }
};

} // namespace

// Only the value 1 marks the problem as analytic, and vyk_lm_run refuses such a problem.
VykLmProblem::VykLmProblem(int n, int m, int analytic)
    : n(n)
    , m(m)
    , analytic(analytic == 1)
{
}

VykLmProblem::~VykLmProblem() = default;

void VykLmProblem::jacobian(const double* /*x*/, double* /*fjac*/) { }

void VykLmProblem::setSizes(int n_, int m_)
{
    n = n_;
    m = m_;
}

double vyk_lm_problem_norm(VykLmProblem* problem, const double* x)
{
    if (!problem || !x || problem->m <= 0)
        return 0.0;
    std::vector<double> fvec(static_cast<size_t>(problem->m));
    problem->residuals(x, fvec.data());
    return enorm(problem->m, fvec.data());
}

int vyk_lm_dif(const VykLmDifParams* params)
{
    if (!params || !sizes_valid(params->callback, params->m, params->n, params->x, params->fvec))
        return 0;
    const int m = params->m, n = params->n;
    Workspace ws;
    if (!ws.allocate(m, n, params->fjac, params->qtf, params->diag, params->ipvt))
        return 0;
    DriverState state { params->callback, params->nprint > 0 ? params->print : nullptr, params->user };
    int nfev = 0;
    // Mode 2 makes MINPACK use the caller's diag as scaling; mode 1 lets it compute the scaling
    // into ws.diag.
    const int info = lmdif(dif_adapter, &state, m, n, params->x, params->fvec, params->ftol, params->xtol,
        params->gtol, params->maxfev, params->epsfcn, ws.diag, params->diag ? 2 : 1, params->factor,
        params->nprint, &nfev, ws.fjac, m, ws.ipvt, ws.qtf, ws.wa1, ws.wa2, ws.wa3, ws.wa4);
    if (params->nfev)
        *params->nfev = nfev;
    return info;
}

int vyk_lm_der(const VykLmDerParams* params)
{
    if (!params || !sizes_valid(params->callback, params->m, params->n, params->x, params->fvec))
        return 0;
    const int m = params->m, n = params->n;
    Workspace ws;
    if (!ws.allocate(m, n, params->fjac, params->qtf, params->diag, params->ipvt))
        return 0;
    DriverState state { params->callback, params->nprint > 0 ? params->print : nullptr, params->user };
    int nfev = 0, njev = 0;
    const int info = lmder(der_adapter, &state, m, n, params->x, params->fvec, ws.fjac, m, params->ftol,
        params->xtol, params->gtol, params->maxfev, ws.diag, params->diag ? 2 : 1, params->factor,
        params->nprint, &nfev, &njev, ws.ipvt, ws.qtf, ws.wa1, ws.wa2, ws.wa3, ws.wa4);
    if (params->nfev)
        *params->nfev = nfev;
    if (params->njev)
        *params->njev = njev;
    return info;
}

int vyk_lm_dif_simple(VykLmCallback callback, int m, int n, double* x, double* fvec, void* user)
{
    VykLmDifParams params {};
    params.callback = callback;
    params.m = m;
    params.n = n;
    params.x = x;
    params.fvec = fvec;
    params.ftol = 1e-10;
    params.xtol = 1e-8;
    params.gtol = 1e-5;
    // The evaluation budget here scales with m, whereas vyk_lm_run uses 400 * n.
    params.maxfev = 400 * m;
    params.epsfcn = 1e-11;
    params.factor = 100.0;
    params.user = user;
    return vyk_lm_dif(&params);
}

int vyk_lm_dif_simple_nodata(VykLmCallback callback, int m, int n, double* x, double* fvec)
{
    return vyk_lm_dif_simple(callback, m, n, x, fvec, nullptr);
}

int vyk_lm_run(VykLmOptimizer* optimizer, VykLmProblem* problem, double* x, int count)
{
    if (!optimizer)
        return 0;
    const int n = problem ? problem->n : 0;
    const int m = problem ? problem->m : 0;
    // Defaults and outputs are reset before the checks, so a refused run still leaves info 0, nfev
    // 0, residual 0 and a null Jacobian pointer.
    optimizer->xtol = 1e-9;
    optimizer->maxfev = 400 * n;
    optimizer->ftol = 1e-11;
    optimizer->gtol = 1e-5;
    optimizer->epsfcn = 1e-12;
    optimizer->nfev = 0;
    optimizer->info = 0;
    optimizer->residual = 0.0;
    optimizer->problem = problem;
    optimizer->jacobian = VykLmMatrix { nullptr, n, m };
    // count must equal n because lmdif reads and writes exactly n parameters in x.
    if (!problem || !x || problem->analytic || n <= 0 || m < n || count != n)
        return 0;
    const size_t mn = static_cast<size_t>(m) * static_cast<size_t>(n);
    // MINPACK writes fjac into the optimiser's storage, so its final Jacobian outlives the run
    // until vyk_lm_free.
    optimizer->jacobian.data = static_cast<double*>(vyk_mem_alloc(mn * sizeof(double)));
    if (!optimizer->jacobian.data)
        return 0;

    std::vector<double> fvec;
    std::vector<double> qtf;
    std::vector<int> ipvt;
    try {
        fvec.resize(static_cast<size_t>(m));
        qtf.resize(static_cast<size_t>(n));
        ipvt.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    VykLmDifParams params {};
    params.callback = problem_adapter;
    params.m = m;
    params.n = n;
    params.x = x;
    params.fvec = fvec.data();
    params.ftol = optimizer->ftol;
    params.xtol = optimizer->xtol;
    params.gtol = optimizer->gtol;
    params.maxfev = optimizer->maxfev;
    params.epsfcn = optimizer->epsfcn;
    params.factor = 100.0;
    params.nfev = &optimizer->nfev;
    params.fjac = optimizer->jacobian.data;
    params.ipvt = ipvt.data();
    params.qtf = qtf.data();
    params.user = optimizer;
    optimizer->info = vyk_lm_dif(&params);

    // The residuals are evaluated once more at the returned x; if the problem throws, residual
    // stays 0.
    if (problem_adapter(m, n, x, fvec.data(), nullptr, optimizer) > 0) {
        const double norm = enorm(m, fvec.data());
        optimizer->residual = norm * norm;
    }
    // Info 5 to 8 (evaluation budget exhausted or tolerances too small) and negative values count
    // as failure.
    return optimizer->info >= 1 && optimizer->info <= 4;
}

void vyk_lm_free(VykLmOptimizer* optimizer)
{
    if (!optimizer)
        return;
    vyk_mem_free(optimizer->jacobian.data);
    optimizer->jacobian.data = nullptr;
}

int vyk_lm_status(const VykLmOptimizer* optimizer)
{
    if (!optimizer)
        return 0;
    // For example, info 2 gives 3 and info -1 gives 10; other negative values give 0.
    if (optimizer->info >= 0 && optimizer->info <= 8)
        return optimizer->info + 1;
    return optimizer->info == -1 ? 10 : 0;
}
