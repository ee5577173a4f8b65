// Normal-equation products of a space resection with 100,000 points (200,000 observation rows,
// 6 unknowns): the library's single pass over A against the element-by-element sums.
#include "Matrix.h"

#include <benchmark/benchmark.h>

#include <random>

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

void BM_MatrixAtA(benchmark::State& state)
{
    const MatrixPointer& A = DesignMatrix();
    MatrixPointer N(Cols, Cols);
    for (auto _ : state) {
        MatrixAtA(A, N, Rows, Cols);
        benchmark::DoNotOptimize(N[1][1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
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
}

} // namespace

BENCHMARK(BM_MatrixAtA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixAtPAVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixAtPlVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementwiseAtPA)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
