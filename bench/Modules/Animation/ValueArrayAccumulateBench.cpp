// Accumulating 8 inputs of 100 positions, 100 rotations and 100 floats into
// one value array (masks, weights and the rotations' hemisphere rule
// included), against a plain scalar loop doing the same weighted sums over
// float[4] records. The goal: the value array's accumulation takes at most
// 0.7 times the scalar loop's time.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
using namespace kinora;

// Times ValueArrayAccumulate over eight prepared inputs, and beside it a scalar loop over an equal
// number of values. Inputs builds one layout of positions, rotations and floats, and creates the
// value arrays, masks and weights from that layout, so they agree in shape. Its benchmark clears
// the output mask and adds the inputs in turn. The scalar side keeps positions and rotations
// together as four-float records with the floats apart, and clears and refills its sums in each
// pass.
constexpr int kInputs = 8;
constexpr uint32_t kPerKind = 100;

// Owns what it creates: the destructor hands each object back to the heap it came from. The heap
// is a member, so it is still alive while the destructor body runs.
struct Inputs
{
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    std::vector<ValueArray*> values;
    ValueArrayMask* mask = nullptr;
    ValueArray* sum = nullptr;
    ValueArrayMask* sumMask = nullptr;
    ValueArrayWeight* weight = nullptr;
    float weights[kInputs];

    Inputs()
    {
        constant = CreateValueArrayConstant(3 * kPerKind, heap);
        for (uint32_t i = 0; i < 3 * kPerKind; ++i)
        {
            // The entries form three runs of 100, and the last field restarts in each run: entry
            // 250 has kind 2, a float, with index 50.
            const uint32_t kind = i / kPerKind;
            constant->m_ValueArray[i] = ValueConstant{i, kind == 0 ? kPositionType : kind == 1 ? kQuaternionType : kFloatType, i % kPerKind};
        }
        mask = CreateValueArrayMask(*constant, heap);
        ValueArrayMaskFill(*mask, 1);
        for (int n = 0; n < kInputs; ++n)
        {
            ValueArray* input = CreateValueArray(*constant, heap);
            for (uint32_t i = 0; i < kPerKind; ++i)
            {
                const float f = float(n * 1000 + int(i));
                input->m_PositionValues[i] = float3{f, f + 1.0f, f + 2.0f, 0.0f};
                // Both quaternions have unit length (0.36 + 0.64 = 1), but odd inputs have w
                // negated. The dot product of an even and an odd input is 0.36 - 0.64 = -0.28, so
                // neighbouring inputs lie in opposite hemispheres and the sign rule has work to
                // do.
                input->m_QuaternionValues[i] = float4{0.0f, 0.6f, 0.0f, n % 2 ? -0.8f : 0.8f};
                input->m_FloatValues[i] = f;
            }
            values.push_back(input);
            // Eight equal weights of 0.125 add up to exactly 1.
            weights[n] = 1.0f / float(kInputs);
        }
        sum = CreateValueArray(*constant, heap);
        sumMask = CreateValueArrayMask(*constant, heap);
        weight = CreateValueArrayWeight(*constant, heap);
    }
    ~Inputs()
    {
        for (ValueArray* input : values)
            DestroyValueArray(input, heap);
        DestroyValueArray(sum, heap);
        DestroyValueArrayMask(mask, heap);
        DestroyValueArrayMask(sumMask, heap);
        DestroyValueArrayWeight(weight, heap);
        // The layout goes last, after the arrays, masks and weights that were created from it.
        DestroyValueArrayConstant(constant, heap);
    }
};

void BM_ValueArrayAccumulate(benchmark::State& state)
{
    Inputs inputs;
    for (auto _ : state)
    {
        // The output mask is the one thing set back between passes; the sum and weight arrays are
        // not refilled here.
        ValueArrayMaskFill(*inputs.sumMask, 0);
        for (int n = 0; n < kInputs; ++n)
            ValueArrayAccumulate(*inputs.values[size_t(n)], *inputs.mask, *inputs.sum, *inputs.sumMask, *inputs.weight, inputs.weights[n]);
        benchmark::DoNotOptimize(inputs.sum->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayAccumulate);

struct ScalarRecord
{
    float v[4];
};

// The baseline as written: one lane at a time (the compiler is kept from
// turning it into vector code).
__attribute__((optimize("no-tree-vectorize"))) void ScalarAccumulate(const std::vector<std::vector<ScalarRecord>>& in, const float* w,
                                                                       std::vector<ScalarRecord>& sum, std::vector<float>& floats,
                                                                       const std::vector<std::vector<float>>& inFloats)
{
    // The sums are cleared inside the timed call, so passes do not add up on each other.
    for (ScalarRecord& record : sum)
        record = ScalarRecord{};
    for (float& f : floats)
        f = 0.0f;
    // The size of in sets the number of inputs, so w and inFloats need at least as many entries.
    // Each input must also be at least as long as the sum it is added to.
    for (size_t n = 0; n < in.size(); ++n)
    {
        const std::vector<ScalarRecord>& input = in[n];
        for (size_t i = 0; i < sum.size(); ++i)
        {
            for (int k = 0; k < 4; ++k)
                sum[i].v[k] += w[n] * input[i].v[k];
        }
        const std::vector<float>& f = inFloats[n];
        for (size_t i = 0; i < floats.size(); ++i)
            floats[i] += w[n] * f[i];
    }
}

void BM_ScalarFloat4Baseline(benchmark::State& state)
{
    // 200 records stand for the 100 positions and 100 rotations together. The inputs are all
    // alike, so record 10, (10, 11, 12, 0), comes out unchanged after eight additions at weight
    // 0.125.
    std::vector<std::vector<ScalarRecord>> in(kInputs, std::vector<ScalarRecord>(2 * kPerKind));
    std::vector<std::vector<float>> inFloats(kInputs, std::vector<float>(kPerKind));
    float w[kInputs];
    for (int n = 0; n < kInputs; ++n)
    {
        w[n] = 1.0f / float(kInputs);
        for (uint32_t i = 0; i < 2 * kPerKind; ++i)
            in[size_t(n)][i] = ScalarRecord{{float(i), float(i) + 1.0f, float(i) + 2.0f, 0.0f}};
        for (uint32_t i = 0; i < kPerKind; ++i)
            inFloats[size_t(n)][i] = float(i);
    }
    std::vector<ScalarRecord> sum(2 * kPerKind);
    std::vector<float> floats(kPerKind);
    for (auto _ : state)
    {
        ScalarAccumulate(in, w, sum, floats, inFloats);
        benchmark::DoNotOptimize(sum.data());
        benchmark::DoNotOptimize(floats.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScalarFloat4Baseline);
} // namespace
