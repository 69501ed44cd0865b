// LSQR: the iterative solver of Paige and Saunders for sparse linear least squares,
//     minimise || A x - b ||^2 + damp^2 || x ||^2,
// by Golub-Kahan bidiagonalisation of A started from b and QR updates of the bidiagonal matrix
// by plane rotations. A is seen only through the caller's product function.
//
// Records: counted vectors (dvec of doubles, lvec of longs), the input (sizes, damping, the
// tolerances ATOL and BTOL, the condition limit CONLIM, the iteration limit, an optional log
// stream, the right-hand side b and the start vector x0), the output (stop code, iterations,
// estimates of ||A||_F and cond(A), the norms of r, A^T r and x, the solution and the standard
// errors) and the work vectors. Every alloc_ function returns a record the caller releases with the
// matching free_ function; on a failed allocation it writes its message and an empty line to the
// error output and returns null, with nothing left allocated.
//
// Stop codes: 0 x = x0 is exact; 1 residual small enough for ATOL and BTOL; 2 least-squares error
// small enough for ATOL; 3 cond(A) estimate above CONLIM; 4 and 5 the same as 1 and 2 at machine
// precision; 6 cond(A) estimate above machine precision; 7 iteration limit reached. CONLIM 0
// turns the condition test off.
//
// Threads: re-entrant; the records of one solve belong to one thread.
#pragma once

struct VykStream;

struct lvec {
    long length;
    long* elements;
};

struct dvec {
    long length;
    double* elements;
};

struct lsqr_input {
    long num_rows;
    long num_cols;
    double damp_val;
    double rel_mat_err; // ATOL
    double rel_rhs_err; // BTOL
    double cond_lim; // CONLIM
    long max_iter;
    VykStream* lsqr_fp_out; // iteration log; null for none
    dvec* rhs_vec; // b; changed by the solve
    dvec* sol_vec; // x0 on entry, the solution on return
};

struct lsqr_output {
    long term_flag; // ISTOP
    long num_iters;
    double frob_mat_norm;
    double mat_cond_num;
    double resid_norm; // || (A x - b, damp x) ||
    double mat_resid_norm; // || A^T r ||
    double sol_norm;
    dvec* sol_vec; // after a solve: the input's sol_vec, which holds the solution (not owned)
    dvec* std_err_vec;
};

struct lsqr_work {
    dvec* bidiag_wrk_vec; // v
    dvec* srch_dir_vec; // w
};

// mode 0: y = y + A x; mode 1: x = x + A^T y. x has num_cols elements, y num_rows.
typedef void (*lsqr_mat_vec_prod)(long mode, dvec* x, dvec* y, void* user);

struct lsqr_func {
    lsqr_mat_vec_prod mat_vec_prod;
};

lvec* alloc_lvec(long length);
void free_lvec(lvec* vec);
dvec* alloc_dvec(long length);
void free_dvec(dvec* vec);
lsqr_input* alloc_lsqr_in(long max_rows, long max_cols);
void free_lsqr_in(lsqr_input* input);
lsqr_output* alloc_lsqr_out(long max_rows, long max_cols);
void free_lsqr_out(lsqr_output* output);
lsqr_work* alloc_lsqr_wrk(long max_rows, long max_cols);
void free_lsqr_wrk(lsqr_work* work);
lsqr_func* alloc_lsqr_fnc(void);
void free_lsqr_fnc(lsqr_func* func);

// Solves with the input's settings; the message of the stop code goes to the log when there is
// one. Vectors must hold at least num_rows (b) and num_cols (x, v, w, solution, errors) elements.
void lsqr(lsqr_input* input, lsqr_output* output, lsqr_work* work, lsqr_func* func, void* user);

// The message of a stop code ("" outside 0 to 7).
const char* lsqr_stop_message(long code);
