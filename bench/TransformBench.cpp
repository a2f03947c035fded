// Reading an object's world matrix at the bottom of a chain of parents 1, 8 and 16 deep, as the
// renderer, physics and game code read it many times a frame while most objects stand still.
// A read of an unmoved chain should cost about the same at any depth. The last case moves the top
// of the chain before every read, the worst case for a cache: the whole chain is worked out again.

#include <benchmark/benchmark.h>

#include "BenchRatios.h"
#include "platform/core/Runtime.h"

namespace tobbin {
namespace {

// A chain of `depth` objects, each offset, turned and scaled a little from its parent; the
// deepest one is returned.
Transform& buildChain(int depth) {
    auto& rt = Runtime::get();
    rt.reset();
    GameObject* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
        GameObject& o = rt.createObject("Link" + std::to_string(i), parent);
        o.transform().setLocalPosition(vec3(0.5f, 1.0f, 0.25f));
        o.transform().setLocalEulerAngles(vec3(3.0f, 7.0f, 1.0f));
        o.transform().setLocalScale(vec3(1.01f));
        parent = &o;
    }
    return parent->transform();
}

void readWorldMatrix(benchmark::State& state, int depth) {
    Transform& leaf = buildChain(depth);
    for (auto _ : state) {
        glm::mat4 m = leaf.localToWorldMatrix();
        benchmark::DoNotOptimize(m);
    }
    Runtime::get().reset();
}

void BM_WorldMatrixDepth1(benchmark::State& state) {
    readWorldMatrix(state, 1);
}
void BM_WorldMatrixDepth8(benchmark::State& state) {
    readWorldMatrix(state, 8);
}
void BM_WorldMatrixDepth16(benchmark::State& state) {
    readWorldMatrix(state, 16);
}
BENCHMARK(BM_WorldMatrixDepth1);
BENCHMARK(BM_WorldMatrixDepth8);
BENCHMARK(BM_WorldMatrixDepth16);

void BM_WorldMatrixDepth16TopMoved(benchmark::State& state) {
    Transform& leaf = buildChain(16);
    Transform* top = &leaf;
    while (top->parent())
        top = top->parent();
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        top->setLocalPosition(vec3(x, 0.0f, 0.0f));
        glm::mat4 m = leaf.localToWorldMatrix();
        benchmark::DoNotOptimize(m);
    }
    Runtime::get().reset();
}
BENCHMARK(BM_WorldMatrixDepth16TopMoved);

}  // namespace
}  // namespace tobbin

TOBBIN_BENCH_RATIO(BM_WorldMatrixDepth16, BM_WorldMatrixDepth1, 2.0);
