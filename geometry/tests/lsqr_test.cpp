/*
 * Checks the lsqr solver against reference results read from a text file, and on three edge cases.
 * load_reference parses that file into Problem records holding sparse triplets, the right-hand
 * side, the expected solution, the stop code, the iteration count and the norms. triplet_product
 * lets lsqr apply the matrix and its transpose through the user pointer. Solver owns the four lsqr
 * structures and fills in the input for one problem. Each run builds a Solver, calls setup, then
 * calls lsqr with a copy of the triplets and compares the outputs with the expected values.
 */
#include "geometry/lsqr.h"

#include "libvyk/stream_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Triplet holds one stored nonzero of the sparse matrix A, at zero-based row and col.
struct Triplet {
    long row, col;
    double value;
};

// Problem is filled line by line. stop stays -1 until a stop line is read.
struct Problem {
    std::string name;
    long rows = 0, cols = 0;
    double damp = 0.0;
    std::vector<Triplet> entries;
    std::vector<double> b, x;
    long stop = -1, iterations = 0;
    double rnorm = 0, arnorm = 0, anorm = 0, acond = 0, xnorm = 0;
};

// Problems solved once by scipy.sparse.linalg.lsqr (tests/data/make_lsqr_fixture.py).
std::vector<Problem> load_reference()
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/lsqr_reference.txt");
    std::vector<Problem> problems;
    std::string line;
    // A problem line gives name, rows, cols, nnz and damp, followed by nnz triplet lines. The b,
    // x, stop and norms lines fill in the most recent problem, so each must come after a problem
    // line.
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "problem") {
            Problem p;
            long nnz;
            s >> p.name >> p.rows >> p.cols >> nnz >> p.damp;
            // Reading of triplets stops early if the file ends before nnz lines are read.
            for (long k = 0; k < nnz && std::getline(in, line); ++k) {
                std::istringstream e(line);
                Triplet t;
                e >> t.row >> t.col >> t.value;
                p.entries.push_back(t);
            }
            problems.push_back(p);
        } else if (word == "b" || word == "x") {
            std::vector<double>& v = word == "b" ? problems.back().b : problems.back().x;
            double d;
            while (s >> d)
                v.push_back(d);
        } else if (word == "stop") {
            s >> problems.back().stop >> problems.back().iterations;
        } else if (word == "norms") {
            Problem& p = problems.back();
            s >> p.rnorm >> p.arnorm >> p.anorm >> p.acond >> p.xnorm;
        }
    }
    return problems;
}

// Mode 0 adds A x into y; any other mode adds A^T y into x. Both add to the values already there
// instead of overwriting them.
void triplet_product(long mode, dvec* x, dvec* y, void* user)
{
    for (const Triplet& t : *static_cast<const std::vector<Triplet>*>(user)) {
        if (mode == 0)
            y->elements[t.row] += t.value * x->elements[t.col];
        else
            x->elements[t.col] += t.value * y->elements[t.row];
    }
}

struct Solver {
    std::unique_ptr<lsqr_input, decltype(&free_lsqr_in)> in;
    std::unique_ptr<lsqr_output, decltype(&free_lsqr_out)> out;
    std::unique_ptr<lsqr_work, decltype(&free_lsqr_wrk)> work;
    std::unique_ptr<lsqr_func, decltype(&free_lsqr_fnc)> func;
    Solver(long rows, long cols)
        : in(alloc_lsqr_in(rows, cols), &free_lsqr_in)
        , out(alloc_lsqr_out(rows, cols), &free_lsqr_out)
        , work(alloc_lsqr_wrk(rows, cols), &free_lsqr_wrk)
        , func(alloc_lsqr_fnc(), &free_lsqr_fnc)
    {
        // Every product lsqr asks for goes to triplet_product, with the triplet vector passed as
        // the user pointer.
        func->mat_vec_prod = triplet_product;
    }
    // setup sets both relative error tolerances to 1e-8, copies rows values of b (so p.b must hold
    // at least that many), and starts the solution at zero.
    void setup(const Problem& p, long max_iter)
    {
        in->damp_val = p.damp;
        in->rel_mat_err = 1e-8;
        in->rel_rhs_err = 1e-8;
        in->cond_lim = 0.0;
        in->max_iter = max_iter;
        for (long i = 0; i < p.rows; ++i)
            in->rhs_vec->elements[i] = p.b[static_cast<size_t>(i)];
        for (long j = 0; j < p.cols; ++j)
            in->sol_vec->elements[j] = 0.0;
    }
};

TEST(Lsqr, AgreesWithTheReferenceSolver)
{
    const std::vector<Problem> problems = load_reference();
    ASSERT_EQ(problems.size(), 5u);
    for (const Problem& p : problems) {
        Solver s(p.rows, p.cols);
        // The iteration cap is eight times the column count; for 15 columns that is 120.
        s.setup(p, 8 * p.cols);
        // The triplets are copied because lsqr takes a non-const user pointer.
        std::vector<Triplet> entries = p.entries;
        lsqr(s.in.get(), s.out.get(), s.work.get(), s.func.get(), &entries);
        EXPECT_EQ(s.out->term_flag, p.stop) << p.name;
        EXPECT_NEAR(s.out->num_iters, p.iterations, 1) << p.name;
        double scale = 0.0;
        // The tolerance scales with the largest |x|: a largest entry of 250 allows an error of
        // 2.5e-5.
        for (double v : p.x)
            scale = std::max(scale, std::fabs(v));
        for (long j = 0; j < p.cols; ++j)
            EXPECT_NEAR(s.out->sol_vec->elements[j], p.x[static_cast<size_t>(j)], 1e-7 * scale)
                << p.name << " x" << j;
        // Adding 1 to rnorm keeps the tolerance above zero when the reference residual is itself
        // near zero.
        EXPECT_NEAR(s.out->resid_norm, p.rnorm, 1e-7 * (1 + p.rnorm)) << p.name;
        EXPECT_NEAR(s.out->frob_mat_norm, p.anorm, 1e-9 * p.anorm) << p.name;
        EXPECT_NEAR(s.out->mat_cond_num, p.acond, 1e-6 * p.acond) << p.name;
        EXPECT_NEAR(s.out->sol_norm, p.xnorm, 1e-7 * p.xnorm) << p.name;
        EXPECT_LT(s.out->mat_resid_norm, 1e-6) << p.name;
    }
}

TEST(Lsqr, StopsAtTheStartOrAtTheIterationLimitAndLogsItsWork)
{
    const std::vector<Problem> problems = load_reference();
    ASSERT_FALSE(problems.empty());
    const Problem& p = problems[0];
    std::vector<Triplet> entries = p.entries;

    // Starting at the solution leaves nothing to do: b - A x0 is orthogonal to the range of A,
    // so A^T r = 0 at once.
    Solver exact(p.rows, p.cols);
    exact.setup(p, 100);
    for (long j = 0; j < p.cols; ++j)
        exact.in->sol_vec->elements[j] = p.x[static_cast<size_t>(j)];
    std::vector<double> residual = p.b;
    for (const Triplet& t : entries)
        residual[static_cast<size_t>(t.row)] -= t.value * p.x[static_cast<size_t>(t.col)];
    lsqr(exact.in.get(), exact.out.get(), exact.work.get(), exact.func.get(), &entries);
    // Starting from the reference solution, lsqr may take at most one iteration and must stay
    // within 1e-9 of that solution.
    EXPECT_LE(exact.out->num_iters, 1);
    for (long j = 0; j < p.cols; ++j)
        EXPECT_NEAR(exact.out->sol_vec->elements[j], p.x[static_cast<size_t>(j)], 1e-9);

    // A zero right-hand side is solved by x = x0 = 0 without iterating.
    Solver zero(p.rows, p.cols);
    Problem quiet = p;
    // The problem is copied with b replaced by rows zeros; the matrix is unchanged.
    quiet.b.assign(static_cast<size_t>(p.rows), 0.0);
    zero.setup(quiet, 100);
    lsqr(zero.in.get(), zero.out.get(), zero.work.get(), zero.func.get(), &entries);
    // With a zero right-hand side, lsqr returns stop code 0 and performs no iterations.
    EXPECT_EQ(zero.out->term_flag, 0);
    EXPECT_EQ(zero.out->num_iters, 0);

    // Three iterations are not enough; the log shows the header, one line per iteration and the
    // closing message.
    Solver limited(p.rows, p.cols);
    limited.setup(p, 3);
    std::unique_ptr<VykStream, decltype(&vyk_memstream_free)> log(
        vyk_memstream_new(nullptr, 0), &vyk_memstream_free);
    // lsqr_fp_out sends lsqr's printed log into the memory stream, which is read back as text
    // below.
    limited.in->lsqr_fp_out = log.get();
    lsqr(limited.in.get(), limited.out.get(), limited.work.get(), limited.func.get(), &entries);
    // A limit of 3 iterations gives stop code 7, and num_iters equals that limit.
    EXPECT_EQ(limited.out->term_flag, 7);
    EXPECT_EQ(limited.out->num_iters, 3);
    const std::string text(reinterpret_cast<const char*>(vyk_memstream_get_data(log.get())),
        static_cast<size_t>(vyk_memstream_get_size(log.get())));
    // The exact spacing of lsqr's header is matched; problem 0 has 40 rows and 15 columns.
    EXPECT_NE(text.find("The matrix A has      40 rows and      15 columns"), std::string::npos) << text;
    // A newline followed by the padded number 3 matches the start of the log line for iteration 3.
    EXPECT_NE(text.find("\n     3 "), std::string::npos) << text;
    EXPECT_NE(text.find("ISTOP =   7"), std::string::npos) << text;
    EXPECT_NE(text.find("  The iteration limit has been reached\n\n"), std::string::npos) << text;
}

} // namespace
