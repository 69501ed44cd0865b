// Levenberg-Marquardt least squares for the calibration's refinements.
//
// A refinement is a VykLmProblem with n parameters and m residuals; vyk_lm_run minimises the sum
// of the squared residuals with MINPACK's lmdif (forward-difference Jacobian). Below it, the
// drivers vyk_lm_dif and vyk_lm_der call lmdif and lmder with a parameter record and route
// MINPACK's callback to the caller's function together with the caller's user pointer.
//
// Ownership: the optimiser owns its Jacobian storage (freed by vyk_lm_free) and borrows the
// problem. The drivers allocate their work storage themselves and free it before they return.
// Threads: no process-wide state is kept; runs on distinct optimisers and problems may proceed
// on several threads at once.
#pragma once

// Base of the least-squares problems.
class VykLmProblem
{
public:
    // analytic = 1 declares that the problem supplies its own Jacobian.
    VykLmProblem(int n, int m, int analytic);
    virtual ~VykLmProblem();

    // Evaluates the m residuals at the n parameters x; returns m.
    virtual int residuals(const double* x, double* fvec) = 0;
    // Writes the m x n Jacobian at x by columns; the base does nothing.
    virtual void jacobian(const double* x, double* fjac);

    void setSizes(int n, int m);

    int n;
    int m;
    bool analytic;
};

// Euclidean norm of the problem's residuals at the parameters x.
double vyk_lm_problem_norm(VykLmProblem* problem, const double* x);

// m x n matrix by columns, owned by the optimiser.
struct VykLmMatrix {
    double* data;
    int n;
    int m;
};

struct VykLmOptimizer {
    double xtol;
    int maxfev;
    double ftol;
    double gtol;
    double epsfcn;
    int nfev; // residual evaluations of the last run
    int info; // MINPACK's termination code of the last run, 0 when the run was refused
    double residual; // squared Euclidean norm of the residuals at the result
    VykLmProblem* problem;
    VykLmMatrix jacobian; // MINPACK's fjac output of the last run
};

// Initialises the optimiser for the problem and minimises from the count parameters in x, which
// receive MINPACK's last iterate. Returns 1 when MINPACK reports convergence (info 1 to 4), 0
// otherwise; a problem with m < n, a parameter count other than n, or an analytic Jacobian is
// refused with info 0 (the analytic path is not provided). Free the optimiser with vyk_lm_free
// afterwards, also after a failure.
int vyk_lm_run(VykLmOptimizer* optimizer, VykLmProblem* problem, double* x, int count);
void vyk_lm_free(VykLmOptimizer* optimizer);
// info + 1 for info 0 to 8, 10 for info -1 (stopped by the callback), otherwise 0.
int vyk_lm_status(const VykLmOptimizer* optimizer);

// Driver callback: fills fvec (fjac null) or, for lmder's Jacobian request, fjac (fvec null,
// m x n by columns). A negative result stops MINPACK and becomes its info.
typedef int (*VykLmCallback)(int m, int n, const double* x, double* fvec, double* fjac, void* user);

struct VykLmDifParams {
    VykLmCallback callback;
    int m;
    int n;
    double* x; // n: start in, solution out
    double* fvec; // m: residuals out
    double ftol, xtol, gtol;
    int maxfev;
    double epsfcn;
    double* diag; // n scaling factors (MINPACK mode 2) or null (mode 1)
    double factor;
    int nprint;
    VykLmCallback print; // called every nprint iterations when nprint > 0; may be null
    int* nfev; // out, may be null
    double* fjac; // m * n out, may be null
    int* ipvt; // n out, may be null
    double* qtf; // n out, may be null
    void* user;
};

struct VykLmDerParams {
    VykLmCallback callback;
    int m;
    int n;
    double* x;
    double* fvec;
    double ftol, xtol, gtol;
    int maxfev;
    double* diag;
    double factor;
    int nprint;
    VykLmCallback print;
    int* nfev;
    int* njev;
    double* fjac;
    int* ipvt;
    double* qtf;
    void* user;
};

// MINPACK's info; 0 for improper input (also a null record, callback or array) or when the work
// storage cannot be allocated.
int vyk_lm_dif(const VykLmDifParams* params);
int vyk_lm_der(const VykLmDerParams* params);
// lmdif with ftol 1e-10, xtol 1e-8, gtol 1e-5, epsfcn 1e-11, factor 100, automatic scaling and
// at most 400 * m evaluations.
int vyk_lm_dif_simple(VykLmCallback callback, int m, int n, double* x, double* fvec, void* user);
int vyk_lm_dif_simple_nodata(VykLmCallback callback, int m, int n, double* x, double* fvec);
