#include "calibration/lm_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The standard test problems of make_numeric_fixtures.py, residual for residual.
const double kBardY[15]
    = { 0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39 };
const double kKowalikY[11]
    = { 0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246 };
const double kKowalikU[11] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625 };

void residuals_of(const std::string& name, const double* x, double* f)
{
    if (name == "rosenbrock") {
        f[0] = 10.0 * (x[1] - x[0] * x[0]);
        f[1] = 1.0 - x[0];
    } else if (name == "helical_valley") {
        const double theta = std::atan2(x[1], x[0]) / (2.0 * M_PI);
        f[0] = 10.0 * (x[2] - 10.0 * theta);
        f[1] = 10.0 * (std::hypot(x[0], x[1]) - 1.0);
        f[2] = x[2];
    } else if (name == "powell_singular") {
        f[0] = x[0] + 10.0 * x[1];
        f[1] = std::sqrt(5.0) * (x[2] - x[3]);
        f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
        f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
    } else if (name == "bard") {
        for (int i = 0; i < 15; ++i) {
            const double u = i + 1.0, v = 16.0 - u, w = std::min(u, v);
            f[i] = kBardY[i] - (x[0] + u / (x[1] * v + x[2] * w));
        }
    } else if (name == "kowalik_osborne") {
        for (int i = 0; i < 11; ++i) {
            const double u = kKowalikU[i];
            f[i] = kKowalikY[i] - x[0] * (u * u + u * x[1]) / (u * u + u * x[2] + x[3]);
        }
    } else if (name == "box3d") {
        for (int i = 0; i < 10; ++i) {
            const double t = 0.1 * (i + 1);
            f[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10.0 * t));
        }
    } else if (name == "jennrich_sampson") {
        for (int i = 1; i <= 10; ++i)
            f[i - 1] = 2.0 + 2.0 * i - (std::exp(i * x[0]) + std::exp(i * x[1]));
    } else {
        FAIL() << "unknown problem " << name;
    }
}

class NamedProblem : public VykLmProblem
{
public:
    NamedProblem(std::string name, int n, int m)
        : VykLmProblem(n, m, 0)
        , name(std::move(name))
    {
    }
    int residuals(const double* x, double* fvec) override
    {
        ++calls;
        residuals_of(name, x, fvec);
        return m;
    }
    std::string name;
    int calls = 0;
};

struct Reference {
    std::string name;
    int m = 0, n = 0;
    std::vector<double> start, solution;
    double ssq = 0;
    int info = 0;
};

std::vector<Reference> references()
{
    std::ifstream in(std::string(VYK_TEST_DATA) + "/leastsq.txt");
    EXPECT_TRUE(in.good());
    std::vector<Reference> refs;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        Reference r;
        s >> r.name >> r.m >> r.n;
        r.start.resize(static_cast<size_t>(r.n));
        r.solution.resize(static_cast<size_t>(r.n));
        for (double& v : r.start)
            s >> v;
        for (double& v : r.solution)
            s >> v;
        s >> r.ssq >> r.info;
        if (s)
            refs.push_back(r);
    }
    return refs;
}

void expect_solution(const Reference& r, const std::vector<double>& x, double ssq)
{
    // Powell's singular function has a singular Jacobian at its minimum 0; there the iterates of
    // two builds of lmdif part ways in the last bits and stop at different points near 0.
    const double tol = r.name == "powell_singular" ? 1e-5 : 1e-6;
    for (int i = 0; i < r.n; ++i)
        EXPECT_NEAR(x[static_cast<size_t>(i)], r.solution[static_cast<size_t>(i)],
            tol * (1 + std::fabs(r.solution[static_cast<size_t>(i)])))
            << r.name << " parameter " << i;
    EXPECT_NEAR(ssq, r.ssq, 1e-9 * (1 + r.ssq)) << r.name;
}

} // namespace

// scipy's leastsq wraps the same lmdif; with the optimiser's tolerances both reach the same point.
TEST(LmOptimizer, StandardProblemsMatchReference)
{
    const auto refs = references();
    ASSERT_EQ(refs.size(), 7u);
    for (const Reference& r : refs) {
        NamedProblem problem(r.name, r.n, r.m);
        std::vector<double> x = r.start;
        VykLmOptimizer optimizer;
        const int ok = vyk_lm_run(&optimizer, &problem, x.data(), r.n);
        EXPECT_EQ(ok, r.info >= 1 && r.info <= 4) << r.name;
        EXPECT_EQ(optimizer.info, r.info) << r.name;
        EXPECT_EQ(optimizer.nfev + 1, problem.calls) << r.name; // one more evaluation at the result
        EXPECT_LE(optimizer.nfev, 400 * r.n);
        expect_solution(r, x, optimizer.residual);
        vyk_lm_free(&optimizer);
    }
}

TEST(LmOptimizer, RefusedProblems)
{
    struct Case {
        int n, m, analytic, count;
    };
    const Case cases[] = {
        { 8, 7, 0, 8 }, // fewer residuals than parameters
        { 2, 2, 0, 3 }, // parameter vector of another length
        { 2, 2, 1, 2 }, // analytic Jacobian: not minimised
        { 0, 2, 0, 0 },
    };
    for (const Case& c : cases) {
        struct Constant : VykLmProblem {
            using VykLmProblem::VykLmProblem;
            int residuals(const double*, double* f) override
            {
                for (int i = 0; i < m; ++i)
                    f[i] = 1.0;
                return m;
            }
        } problem(c.n, c.m, c.analytic);
        std::vector<double> x(8, 0.5);
        VykLmOptimizer optimizer;
        EXPECT_EQ(vyk_lm_run(&optimizer, &problem, x.data(), c.count), 0) << c.n << " " << c.m;
        EXPECT_EQ(optimizer.info, 0);
        EXPECT_EQ(vyk_lm_status(&optimizer), 1);
        EXPECT_EQ(x[0], 0.5);
        vyk_lm_free(&optimizer);
    }
    EXPECT_EQ(vyk_lm_status(nullptr), 0);
}

TEST(LmOptimizer, ZeroResidualAtStartKeepsTheStart)
{
    // Rosenbrock at its minimum.
    NamedProblem problem("rosenbrock", 2, 2);
    double x[2] = { 1.0, 1.0 };
    VykLmOptimizer optimizer;
    EXPECT_EQ(vyk_lm_run(&optimizer, &problem, x, 2), 1);
    EXPECT_GE(optimizer.info, 1);
    EXPECT_LE(optimizer.info, 4);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_EQ(optimizer.residual, 0.0);
    vyk_lm_free(&optimizer);
}

TEST(LmOptimizer, ThrowingProblemStopsTheRun)
{
    struct Throwing : VykLmProblem {
        Throwing()
            : VykLmProblem(1, 2, 0)
        {
        }
        int residuals(const double* x, double* f) override
        {
            if (++calls > 3)
                throw std::runtime_error("residuals failed");
            f[0] = x[0] - 1.0;
            f[1] = x[0] * x[0];
            return m;
        }
        int calls = 0;
    } problem;
    double x = 5.0;
    VykLmOptimizer optimizer;
    EXPECT_EQ(vyk_lm_run(&optimizer, &problem, &x, 1), 0);
    EXPECT_EQ(optimizer.info, -1);
    EXPECT_EQ(vyk_lm_status(&optimizer), 10);
    vyk_lm_free(&optimizer);
}

TEST(LmOptimizer, ProblemNorm)
{
    NamedProblem problem("rosenbrock", 2, 2);
    const double x[2] = { -1.2, 1.0 };
    EXPECT_NEAR(vyk_lm_problem_norm(&problem, x), std::sqrt(4.4 * 4.4 + 2.2 * 2.2), 1e-12);
    EXPECT_EQ(vyk_lm_problem_norm(nullptr, x), 0.0);
}

namespace {

struct DriverData {
    std::string name;
    int evaluations = 0;
    int jacobians = 0;
    int prints = 0;
    int stop_after = -1;
};

int driver_callback(int m, int n, const double* x, double* fvec, double* fjac, void* user)
{
    DriverData* data = static_cast<DriverData*>(user);
    if (fvec) {
        if (data->stop_after >= 0 && data->evaluations >= data->stop_after)
            return -1;
        ++data->evaluations;
        residuals_of(data->name, x, fvec);
        return 0;
    }
    // Analytic Jacobians, by columns (m rows).
    ++data->jacobians;
    if (data->name == "rosenbrock") {
        fjac[0] = -20.0 * x[0];
        fjac[1] = -1.0;
        fjac[2] = 10.0;
        fjac[3] = 0.0;
    } else { // bard
        for (int i = 0; i < m; ++i) {
            const double u = i + 1.0, v = 16.0 - u, w = std::min(u, v);
            const double den = x[1] * v + x[2] * w;
            fjac[i] = -1.0;
            fjac[i + m] = u * v / (den * den);
            fjac[i + 2 * m] = u * w / (den * den);
        }
    }
    (void)n;
    return 0;
}

int print_callback(int, int, const double*, double*, double*, void* user)
{
    ++static_cast<DriverData*>(user)->prints;
    return 0;
}

Reference reference_named(const std::string& name)
{
    for (const Reference& r : references())
        if (r.name == name)
            return r;
    ADD_FAILURE() << name;
    return {};
}

} // namespace

TEST(LmDrivers, DifferenceAndAnalyticDriversReachTheMinimum)
{
    for (const char* name : { "rosenbrock", "bard" }) {
        const Reference r = reference_named(name);
        std::vector<double> fvec(static_cast<size_t>(r.m));
        auto ssq = [&fvec] {
            double s = 0;
            for (double f : fvec)
                s += f * f;
            return s;
        };

        DriverData simple { name };
        std::vector<double> x = r.start;
        const int info = vyk_lm_dif_simple(driver_callback, r.m, r.n, x.data(), fvec.data(), &simple);
        EXPECT_GE(info, 1) << name;
        EXPECT_LE(info, 4) << name;
        EXPECT_LE(simple.evaluations, 400 * r.m);
        expect_solution(r, x, ssq());

        // lmder with the exact Jacobian, scaled by a diagonal (mode 2), printing every iteration.
        DriverData der { name };
        x = r.start;
        std::vector<double> diag(static_cast<size_t>(r.n), 1.0);
        int nfev = 0, njev = 0;
        VykLmDerParams params {};
        params.callback = driver_callback;
        params.m = r.m;
        params.n = r.n;
        params.x = x.data();
        params.fvec = fvec.data();
        params.ftol = 1e-12;
        params.xtol = 1e-12;
        params.gtol = 0;
        params.maxfev = 1000;
        params.diag = diag.data();
        params.factor = 100;
        params.nprint = 1;
        params.print = print_callback;
        params.nfev = &nfev;
        params.njev = &njev;
        params.user = &der;
        const int der_info = vyk_lm_der(&params);
        EXPECT_GE(der_info, 1) << name;
        EXPECT_LE(der_info, 4) << name;
        EXPECT_EQ(nfev, der.evaluations);
        EXPECT_EQ(njev, der.jacobians);
        EXPECT_GT(der.jacobians, 0);
        EXPECT_GT(der.prints, 0);
        expect_solution(r, x, ssq());
    }
}

TEST(LmDrivers, StopsAndLimits)
{
    const Reference r = reference_named("kowalik_osborne");
    std::vector<double> fvec(static_cast<size_t>(r.m));

    // A negative callback result stops MINPACK and becomes its info.
    DriverData stopping { r.name };
    stopping.stop_after = 5;
    std::vector<double> x = r.start;
    EXPECT_EQ(vyk_lm_dif_simple(driver_callback, r.m, r.n, x.data(), fvec.data(), &stopping), -1);
    EXPECT_EQ(stopping.evaluations, 5);

    // The evaluation limit ends the run with info 5; nfev and the print callback are reported.
    DriverData limited { r.name };
    x = r.start;
    int nfev = 0;
    VykLmDifParams params {};
    params.callback = driver_callback;
    params.m = r.m;
    params.n = r.n;
    params.x = x.data();
    params.fvec = fvec.data();
    params.ftol = 1e-15;
    params.xtol = 1e-15;
    params.maxfev = 12;
    params.factor = 100;
    params.print = print_callback; // ignored while nprint is 0
    params.nfev = &nfev;
    params.user = &limited;
    EXPECT_EQ(vyk_lm_dif(&params), 5);
    EXPECT_EQ(nfev, limited.evaluations);
    EXPECT_GE(nfev, 12);
    EXPECT_EQ(limited.prints, 0);

    // Improper input never reaches MINPACK.
    EXPECT_EQ(vyk_lm_dif(nullptr), 0);
    EXPECT_EQ(vyk_lm_der(nullptr), 0);
    EXPECT_EQ(vyk_lm_dif_simple_nodata(driver_callback, 2, 3, x.data(), fvec.data()), 0);
    EXPECT_EQ(vyk_lm_dif_simple(nullptr, r.m, r.n, x.data(), fvec.data(), nullptr), 0);
}
