// Normal-equation products of a space resection with 100,000 points (200,000 observation rows,
// 6 unknowns): the library's single pass over A against the element-by-element sums. Every run checks
// its products against the element sums (to 1e-9 of their size); a wrong one fails (exit code 1).
#include "BenchStatus.h"
#include "Matrix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

constexpr int Rows = 200000;
constexpr int Cols = 6;

const MatrixPointer& DesignMatrix()
{
    static const MatrixPointer A = [] {
        MatrixPointer M(Rows, Cols);
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (int i = 1; i <= Rows; ++i)
            for (int j = 1; j <= Cols; ++j)
                M[i][j] = dist(gen);
        return M;
    }();
    return A;
}

const MatrixPointer& Weights()
{
    static const MatrixPointer p(Rows, 1, 0.5);
    return p;
}

// sum over k of A[k][i] A[k][j] w[k] one element at a time: what the single passes must give.
double ElementSum(int i, int j, double w)
{
    const MatrixPointer& A = DesignMatrix();
    double sum = 0;
    for (int k = 1; k <= Rows; ++k)
        sum += A[k][i] * A[k][j] * w;
    return sum;
}

// The product against the element sums, to 1e-9 of their size (the passes add in another order).
void CheckNormals(benchmark::State& state, const MatrixPointer& N, double w)
{
    double worst = 0;
    for (int i = 1; i <= Cols; ++i)
        for (int j = 1; j <= Cols; ++j) {
            const double expected = ElementSum(i, j, w);
            worst = std::max(worst, std::abs(N[i][j] - expected) / std::max(1.0, std::abs(expected)));
        }
    benchstatus::Expect(state, worst <= 1e-9, "N differs from the element sums by " + std::to_string(worst));
}

void BM_MatrixAtA(benchmark::State& state)
{
    const MatrixPointer& A = DesignMatrix();
    MatrixPointer N(Cols, Cols);
    for (auto _ : state) {
        MatrixAtA(A, N, Rows, Cols);
        benchmark::DoNotOptimize(N[1][1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    CheckNormals(state, N, 1.0);
}

void BM_MatrixAtPAVector(benchmark::State& state)
{
    const MatrixPointer& A = DesignMatrix();
    MatrixPointer N(Cols, Cols);
    for (auto _ : state) {
        MatrixAtPAVector(A, Weights(), N, Rows, Cols);
        benchmark::DoNotOptimize(N[1][1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    CheckNormals(state, N, 0.5);
}

void BM_MatrixAtPlVector(benchmark::State& state)
{
    const MatrixPointer& A = DesignMatrix();
    const MatrixPointer l(Rows, 1, 0.25);
    MatrixPointer n(Cols, 1);
    for (auto _ : state) {
        MatrixAtPlVector(A, Weights(), l, n, Rows, Cols);
        benchmark::DoNotOptimize(n[1][1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    double worst = 0;
    for (int i = 1; i <= Cols; ++i) {
        double expected = 0;
        for (int k = 1; k <= Rows; ++k)
            expected += A[k][i] * 0.5 * 0.25;
        worst = std::max(worst, std::abs(n[i][1] - expected) / std::max(1.0, std::abs(expected)));
    }
    benchstatus::Expect(state, worst <= 1e-9, "n differs from the element sums by " + std::to_string(worst));
}

// Baseline: every element of N summed on its own, walking down two columns of A each time.
void BM_ElementwiseAtPA(benchmark::State& state)
{
    const MatrixPointer& A = DesignMatrix();
    const MatrixPointer& p = Weights();
    MatrixPointer N(Cols, Cols);
    for (auto _ : state) {
        for (int i = 1; i <= Cols; ++i)
            for (int j = 1; j <= Cols; ++j) {
                double sum = 0;
                for (int k = 1; k <= Rows; ++k)
                    sum += A[k][i] * A[k][j] * p[k][1];
                N[i][j] = sum;
            }
        benchmark::DoNotOptimize(N[1][1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    CheckNormals(state, N, 0.5);
}

} // namespace

BENCHMARK(BM_MatrixAtA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixAtPAVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixAtPlVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementwiseAtPA)->Unit(benchmark::kMillisecond);
TEVO_BENCH_MAIN()
