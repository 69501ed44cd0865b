/*
 * Solves a damped least-squares problem by bidiagonalisation and plane rotations, reaching the
 * matrix only through the caller's mat_vec_prod callback. Callers build the input, output, work
 * and function structures with the alloc_ functions, fill them, call lsqr, and release each
 * structure with its free_ function. lsqr uses the input's right-hand side as its u vector, so b
 * is overwritten, and it updates the solution vector in place from its starting value. Results,
 * standard errors and a stop code go into the output. An optional stream receives a log of every
 * iteration.
 */
#include "geometry/lsqr.h"

#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"

#include <cfloat>
#include <cmath>

namespace {

void report(const char* message)
{
    vyk_debug_print("%s\n\n", message);
}

// Example: for {3, 4}, the value 3 sets scale 3 with ssq 1. Then 4 rescales ssq to 1 + (3/4)^2 =
// 1.5625 with scale 4, giving 4 × 1.25 = 5. An all-zero or empty vector gives 0.
double norm(const dvec* v, long n)
{
    // Scaled against overflow and underflow.
    double scale = 0.0, ssq = 1.0;
    for (long i = 0; i < n; ++i) {
        const double a = std::fabs(v->elements[i]);
        if (a == 0.0)
            continue;
        if (scale < a) {
            ssq = 1.0 + ssq * (scale / a) * (scale / a);
            scale = a;
        } else {
            ssq += (a / scale) * (a / scale);
        }
    }
    return scale * std::sqrt(ssq);
}

void scale(dvec* v, long n, double s)
{
    for (long i = 0; i < n; ++i)
        v->elements[i] *= s;
}

// Indexed by the stop code that lsqr stores in term_flag, 0 through 7.
const char* const kMessages[8] = {
    "The exact solution is x = x0",
    "The residual Ax - b is small enough, given ATOL and BTOL",
    "The least squares error is small enough, given ATOL",
    "The estimated condition number has exceeded CONLIM",
    "The residual Ax - b is small enough, given machine precision",
    "The least squares error is small enough, given machine precision",
    "The estimated condition number has exceeded machine precision",
    "The iteration limit has been reached",
};

} // namespace

const char* lsqr_stop_message(long code)
{
    // Codes outside 0..7 give an empty string.
    return code >= 0 && code < 8 ? kMessages[code] : "";
}

lvec* alloc_lvec(long length)
{
    auto* vec = static_cast<lvec*>(vyk_mem_calloc(sizeof(lvec)));
    if (!vec) {
        report("lsqr: vector allocation failure in function alloc_lvec()");
        return nullptr;
    }
    // A zero length still allocates one element, so null can only mean exhaustion. A negative
    // length is rejected after allocation and freed.
    vec->elements
        = static_cast<long*>(vyk_mem_calloc(sizeof(long) * static_cast<size_t>(length > 0 ? length : 1)));
    if (length < 0 || !vec->elements) {
        report("lsqr: element allocation failure in function alloc_lvec()");
        free_lvec(vec);
        return nullptr;
    }
    vec->length = length;
    return vec;
}

void free_lvec(lvec* vec)
{
    if (!vec)
        return;
    vyk_mem_free(vec->elements);
    vyk_mem_free(vec);
}

dvec* alloc_dvec(long length)
{
    auto* vec = static_cast<dvec*>(vyk_mem_calloc(sizeof(dvec)));
    if (!vec) {
        report("lsqr: vector allocation failure in function alloc_dvec()");
        return nullptr;
    }
    vec->elements
        = static_cast<double*>(vyk_mem_calloc(sizeof(double) * static_cast<size_t>(length > 0 ? length : 1)));
    if (length < 0 || !vec->elements) {
        report("lsqr: element allocation failure in function alloc_dvec()");
        free_dvec(vec);
        return nullptr;
    }
    vec->length = length;
    return vec;
}

void free_dvec(dvec* vec)
{
    if (!vec)
        return;
    vyk_mem_free(vec->elements);
    vyk_mem_free(vec);
}

lsqr_input* alloc_lsqr_in(long max_rows, long max_cols)
{
    auto* input = static_cast<lsqr_input*>(vyk_mem_calloc(sizeof(lsqr_input)));
    if (!input) {
        report("lsqr: input structure allocation failure in function alloc_lsqr_in()");
        return nullptr;
    }
    input->rhs_vec = alloc_dvec(max_rows);
    if (!input->rhs_vec) {
        report("lsqr: right hand side vector 'b' allocation failure in function alloc_lsqr_in()");
        free_lsqr_in(input);
        return nullptr;
    }
    input->sol_vec = alloc_dvec(max_cols);
    if (!input->sol_vec) {
        report("lsqr: solution vector 'x' allocation failure in function alloc_lsqr_in()");
        free_lsqr_in(input);
        return nullptr;
    }
    // The sizes start at their maximum; they are the m and n that lsqr reads.
    input->num_rows = max_rows;
    input->num_cols = max_cols;
    return input;
}

void free_lsqr_in(lsqr_input* input)
{
    if (!input)
        return;
    free_dvec(input->rhs_vec);
    free_dvec(input->sol_vec);
    vyk_mem_free(input);
}

lsqr_output* alloc_lsqr_out(long max_rows, long max_cols)
{
    (void)max_rows;
    auto* output = static_cast<lsqr_output*>(vyk_mem_calloc(sizeof(lsqr_output)));
    if (!output) {
        report("lsqr: output structure allocation failure in function alloc_lsqr_out()");
        return nullptr;
    }
    // Only per-column storage is needed, so max_rows goes unused.
    output->std_err_vec = alloc_dvec(max_cols);
    if (!output->std_err_vec) {
        report("lsqr: standard error vector 'e' allocation failure in function alloc_lsqr_out()");
        free_lsqr_out(output);
        return nullptr;
    }
    return output;
}

void free_lsqr_out(lsqr_output* output)
{
    if (!output)
        return;
    free_dvec(output->std_err_vec);
    vyk_mem_free(output);
}

lsqr_work* alloc_lsqr_wrk(long max_rows, long max_cols)
{
    (void)max_rows;
    auto* work = static_cast<lsqr_work*>(vyk_mem_calloc(sizeof(lsqr_work)));
    if (!work) {
        report("lsqr: work structure allocation failure in function alloc_lsqr_wrk()");
        return nullptr;
    }
    work->bidiag_wrk_vec = alloc_dvec(max_cols);
    if (!work->bidiag_wrk_vec) {
        report("lsqr: bidiagonalization work vector 'v' allocation failure in function alloc_lsqr_wrk()");
        free_lsqr_wrk(work);
        return nullptr;
    }
    work->srch_dir_vec = alloc_dvec(max_cols);
    if (!work->srch_dir_vec) {
        report("lsqr: search direction vector 'w' allocation failure in function alloc_lsqr_wrk()");
        free_lsqr_wrk(work);
        return nullptr;
    }
    return work;
}

void free_lsqr_wrk(lsqr_work* work)
{
    if (!work)
        return;
    free_dvec(work->bidiag_wrk_vec);
    free_dvec(work->srch_dir_vec);
    vyk_mem_free(work);
}

lsqr_func* alloc_lsqr_fnc(void)
{
    auto* func = static_cast<lsqr_func*>(vyk_mem_calloc(sizeof(lsqr_func)));
    if (!func)
        report("lsqr: function structure allocation failure in function alloc_lsqr_fnc()");
    return func;
}

void free_lsqr_fnc(lsqr_func* func)
{
    vyk_mem_free(func);
}

void lsqr(lsqr_input* input, lsqr_output* output, lsqr_work* work, lsqr_func* func, void* user)
{
    // The calls below rely on mode 0 adding A times its first vector into the second, and mode 1
    // adding A^T times the second vector into the first.
    if (!input || !output || !work || !func || !func->mat_vec_prod)
        return;
    const long m = input->num_rows, n = input->num_cols;
    VykStream* log = input->lsqr_fp_out;
    const double damp = input->damp_val, dampsq = damp * damp;
    const double atol = input->rel_mat_err, btol = input->rel_rhs_err;
    // A cond_lim of zero or below makes ctol 0. Since test3 stays positive, the condition-number
    // stop then never fires.
    const double ctol = input->cond_lim > 0.0 ? 1.0 / input->cond_lim : 0.0;
    dvec* u = input->rhs_vec;
    dvec* x = input->sol_vec;
    dvec* v = work->bidiag_wrk_vec;
    dvec* w = work->srch_dir_vec;
    dvec* se = output->std_err_vec;

    if (log)
        vyk_stream_printf(log,
            "  Least Squares Solution of A*x = b\n\tThe matrix A has %7ld rows and %7ld columns\n"
            "\tThe damping parameter is\tDAMP = %10.2e\n\tATOL = %10.2e\t\tCONDLIM = %10.2e\n"
            "\tBTOL = %10.2e\t\tITERLIM = %10ld\n\n",
            m, n, damp, atol, input->cond_lim, btol, input->max_iter);

    long itn = 0, istop = 0;
    double anorm = 0.0, acond = 0.0, ddnorm = 0.0, res2 = 0.0, xnorm = 0.0, xxnorm = 0.0, z = 0.0;
    double cs2 = -1.0, sn2 = 0.0;

    // The iteration finds the correction to x0 for the residual b - A x0.
    for (long j = 0; j < n; ++j) {
        v->elements[j] = 0.0;
        se->elements[j] = 0.0;
    }
    bool start_nonzero = false;
    for (long j = 0; j < n; ++j)
        start_nonzero = start_nonzero || x->elements[j] != 0.0;
    // x is negated for the call, so mode 0 adds -A x0 into u and leaves b - A x0. It is then
    // restored.
    if (start_nonzero) {
        scale(x, n, -1.0);
        func->mat_vec_prod(0, x, u, user);
        scale(x, n, -1.0);
    }
    // If b equals A x0, beta is 0, alpha stays 0 and arnorm is 0. The loop is then skipped and
    // istop 0 is reported.
    double beta = norm(u, m), alpha = 0.0;
    if (beta > 0.0) {
        scale(u, m, 1.0 / beta);
        func->mat_vec_prod(1, v, u, user);
        alpha = norm(v, n);
    }
    if (alpha > 0.0)
        scale(v, n, 1.0 / alpha);
    for (long j = 0; j < n; ++j)
        w->elements[j] = v->elements[j];

    double arnorm = alpha * beta;
    double rhobar = alpha, phibar = beta, bnorm = beta, rnorm = beta;
    // The guard avoids dividing by zero when beta is 0.
    double test1 = 1.0, test2 = alpha / (beta > 0.0 ? beta : 1.0);
    if (log) {
        vyk_stream_printf(
            log, "  ITER     || r ||    Compatible  ||A^T r|| / ||A|| ||r||  || A ||    cond( A )\n\n");
        vyk_stream_printf(
            log, "%6ld %13.5e %10.2e \t%10.2e \t%10.2e  %10.2e\n", itn, rnorm, test1, test2, anorm, acond);
    }

    if (arnorm != 0.0) {
        while (itn < input->max_iter) {
            ++itn;
            // Next step of the bidiagonalisation: beta u = A v - alpha u, alpha v = A^T u - beta v.
            scale(u, m, -alpha);
            func->mat_vec_prod(0, v, u, user);
            beta = norm(u, m);
            // When beta is 0, neither u nor v is rescaled, and alpha and anorm keep their previous
            // values.
            if (beta > 0.0) {
                scale(u, m, 1.0 / beta);
                anorm = std::sqrt(anorm * anorm + alpha * alpha + beta * beta + dampsq);
                scale(v, n, -beta);
                func->mat_vec_prod(1, v, u, user);
                alpha = norm(v, n);
                if (alpha > 0.0)
                    scale(v, n, 1.0 / alpha);
            }

            // A rotation removes the damping from the lower bidiagonal, a second one beta.
            const double rhobar1 = std::sqrt(rhobar * rhobar + dampsq);
            // With damp 0, cs1 is 1, sn1 is 0 and psi is 0. Then res2 stays 0 and rnorm is just
            // |phibar|.
            const double cs1 = rhobar / rhobar1, sn1 = damp / rhobar1;
            const double psi = sn1 * phibar;
            phibar = cs1 * phibar;
            const double rho = std::sqrt(rhobar1 * rhobar1 + beta * beta);
            const double cs = rhobar1 / rho, sn = beta / rho;
            const double theta = sn * alpha;
            rhobar = -cs * alpha;
            const double phi = cs * phibar;
            phibar = sn * phibar;
            const double tau = sn * phi;

            // Update x and w; accumulate || D || and the variances for the standard errors.
            const double t1 = phi / rho, t2 = -theta / rho;
            double dknorm = 0.0;
            // dk is column j of D = W / rho. Its squares build the variances in se and the
            // Frobenius norm of D in ddnorm.
            for (long j = 0; j < n; ++j) {
                const double wj = w->elements[j];
                const double dk = wj / rho;
                dknorm += dk * dk;
                se->elements[j] += dk * dk;
                x->elements[j] += t1 * wj;
                w->elements[j] = v->elements[j] + t2 * wj;
            }
            ddnorm += dknorm;

            // || x || from the lower-triangular system of the second rotation.
            const double delta = sn2 * rho, gambar = -cs2 * rho;
            // On the first iteration cs2 = -1 and sn2 = 0, so delta is 0 and gambar equals rho.
            const double rhs = phi - delta * z;
            const double zbar = rhs / gambar;
            xnorm = std::sqrt(xxnorm + zbar * zbar);
            const double gamma = std::sqrt(gambar * gambar + theta * theta);
            cs2 = gambar / gamma;
            sn2 = theta / gamma;
            z = rhs / gamma;
            xxnorm += z * z;

            // The condition estimate is ||A|| times ||D||, both of which grow over the iterations.
            acond = anorm * std::sqrt(ddnorm);
            const double res1 = phibar * phibar;
            res2 += psi * psi;
            rnorm = std::sqrt(res1 + res2);
            arnorm = alpha * std::fabs(tau);

            test1 = rnorm / bnorm;
            // DBL_EPSILON keeps the denominator nonzero when anorm × rnorm is 0.
            test2 = arnorm / (anorm * rnorm + DBL_EPSILON);
            const double test3 = 1.0 / acond;
            const double t1b = test1 / (1.0 + anorm * xnorm / bnorm);
            const double rtol = btol + atol * anorm * xnorm / bnorm;

            // The tests run from code 7 down to code 1, each overwriting istop, so the smallest
            // satisfied code wins. For example, reaching the iteration limit while test1 <= rtol
            // also holds gives istop 1.
            if (itn >= input->max_iter)
                istop = 7;
            // Adding 1 and comparing detects a quantity below machine precision.
            if (1.0 + test3 <= 1.0)
                istop = 6;
            if (1.0 + test2 <= 1.0)
                istop = 5;
            if (1.0 + t1b <= 1.0)
                istop = 4;
            if (test3 <= ctol)
                istop = 3;
            if (test2 <= atol)
                istop = 2;
            if (test1 <= rtol)
                istop = 1;

            if (log)
                vyk_stream_printf(log, "%6ld %13.5e %10.2e \t%10.2e \t%10.2e %10.2e\n", itn, rnorm, test1,
                    test2, anorm, acond);
            if (istop != 0)
                break;
        }
    }

    // Standard errors: sqrt of the variance estimate times the residual per degree of freedom.
    const double dof = static_cast<double>(m > n ? m - n : 1);
    // Example: m = 10, n = 4 and rnorm = 3 give s = 3 / sqrt(6) ≈ 1.22. A square, undamped system
    // uses s = 1.
    const double s = (m > n || damp > 0.0) ? rnorm / std::sqrt(dof) : 1.0;
    for (long j = 0; j < n; ++j)
        se->elements[j] = s * std::sqrt(se->elements[j]);

    output->term_flag = istop;
    output->num_iters = itn;
    output->frob_mat_norm = anorm;
    output->mat_cond_num = acond;
    output->resid_norm = rnorm;
    output->mat_resid_norm = arnorm;
    output->sol_norm = xnorm;
    // This points at the input's solution vector. free_lsqr_out releases only std_err_vec, so the
    // vector stays with the input.
    output->sol_vec = x;

    if (log) {
        vyk_stream_printf(log,
            "\n\tISTOP = %3ld\t\t\tITER = %9ld\n\t|| A ||_F = %13.5e\tcond( A ) = %13.5e\n"
            "\t|| r ||_2 = %13.5e\t|| A^T r ||_2 = %13.5e\n\t|| b ||_2 = %13.5e\t|| x - x0 ||_2 = "
            "%13.5e\n\n",
            istop, itn, anorm, acond, rnorm, arnorm, bnorm, xnorm);
        vyk_stream_printf(log, "  %s\n\n", lsqr_stop_message(istop));
    }
}
