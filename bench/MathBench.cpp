// Hot paths of the maths types: matrix products (node transforms each frame) and transforming
// points and directions by a matrix.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"

using zcore::Mat4;
using zcore::Vec3;
using zcore::Vec4;

namespace {

constexpr size_t kCount = 1024;

std::vector<Mat4> makeMatrices()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Mat4> out(kCount);
    for (auto& m : out) {
        m.translate(u(rng) * 100, u(rng) * 100, u(rng));
        m.rotateZ(u(rng) * 3.14f);
        m.scale(1.0f + u(rng) * 0.5f);
    }
    return out;
}

std::vector<Vec3> makePoints()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-500.0f, 500.0f);
    std::vector<Vec3> out(kCount);
    for (auto& v : out)
        v.set(u(rng), u(rng), u(rng));
    return out;
}

void BM_Mat4Multiply(benchmark::State& state)
{
    const auto a = makeMatrices();
    auto b = makeMatrices();
    std::vector<Mat4> dst(kCount);
    size_t i = 0;
    for (auto _ : state) {
        Mat4::multiply(a[i], b[(i * 7) & (kCount - 1)], &dst[i]);
        benchmark::DoNotOptimize(dst[i]);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4Multiply);

// The in-place form a node uses when it composes its local transform.
void BM_Mat4MultiplyInPlace(benchmark::State& state)
{
    const auto a = makeMatrices();
    const auto b = makeMatrices();
    size_t i = 0;
    for (auto _ : state) {
        // Starts from a fresh copy so repeated products do not drift into denormals or infinity.
        Mat4 m = a[i];
        m.multiply(b[(i * 13) & (kCount - 1)]);
        benchmark::DoNotOptimize(m);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4MultiplyInPlace);

// Point: w = 1, the translation applies.
void BM_Mat4TransformVec3Point(benchmark::State& state)
{
    const auto m = makeMatrices();
    const auto points = makePoints();
    std::vector<Vec3> out(kCount);
    size_t i = 0;
    for (auto _ : state) {
        m[i].transformVector(points[i], &out[i]);
        benchmark::DoNotOptimize(out[i]);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4TransformVec3Point);

// Direction: w = 0, the translation does not apply.
void BM_Mat4TransformVec3Direction(benchmark::State& state)
{
    const auto m = makeMatrices();
    const auto points = makePoints();
    std::vector<Vec3> out(kCount);
    size_t i = 0;
    for (auto _ : state) {
        const Vec3& p = points[i];
        m[i].transformVector(p.x, p.y, p.z, 0.0f, &out[i]);
        benchmark::DoNotOptimize(out[i]);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4TransformVec3Direction);

// A batch of points through one matrix, as a vertex loop does.
void BM_Mat4TransformVec3Batch(benchmark::State& state)
{
    const Mat4 m = makeMatrices()[0];
    const auto points = makePoints();
    std::vector<Vec3> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i)
            m.transformVector(points[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4TransformVec3Batch);

void BM_Mat4TransformVec4(benchmark::State& state)
{
    const auto m = makeMatrices();
    std::vector<Vec4> v(kCount, Vec4(1, 2, 3, 1));
    size_t i = 0;
    for (auto _ : state) {
        m[i].transformVector(&v[i]);
        benchmark::DoNotOptimize(v[i]);
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mat4TransformVec4);

} // namespace
