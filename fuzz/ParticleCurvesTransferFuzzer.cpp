// Reads arbitrary bytes as a particle MinMaxCurve or MinMaxGradient through
// the binary reader or the tolerant reader (against the running type tree,
// stored as the current or the first version, in either byte order), then
// uses the value as the particle modules do and writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 a
// gradient instead of a curve, bit 3 a tree of stored version 1; the value's
// data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
// [value kind][stored version is 1]
TypeTree* gParticleValueTrees[2][2] = {};

template <class T>
TypeTree* BuildValueTree(T& value, bool firstVersion)
{
    TypeTree* tree = new TypeTree(kMemTypeTree);
    TypeTreeBuildTransfer builder(*tree, 0);
    builder.TransferRoot(value, "value");
    if (firstVersion)
        tree->GetData()->m_Nodes[0].m_Version = 1;
    return tree;
}

bool Start()
{
    RegisterSafeBinaryReadConversions();
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurveTwoCurves, 1.0f);
    MinMaxGradient gradient;
    gradient.SetMode(kMinMaxGradientTwoGradients);
    for (int old = 0; old < 2; ++old)
    {
        gParticleValueTrees[0][old] = BuildValueTree(curve, old != 0);
        gParticleValueTrees[1][old] = BuildValueTree(gradient, old != 0);
    }
    return true;
}

template <class T>
void WriteBack(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(value, "value");
}

void UseCurve(MinMaxCurve& curve)
{
    curve.Rebuild();
    curve.FindMinMaxIntegrated();
    curve.FindMinMaxDoubleIntegrated();
    curve.Evaluate(0.5f, 0.25f);
    MinMaxCurve copy(curve);
    copy.ClampAndBuildReal();
    if (std::isnan(copy.GetScalar()) || std::isnan(copy.GetMinScalar()))
        std::abort();
    WriteBack(curve);
}

void UseGradient(MinMaxGradient& gradient)
{
    PackedGradient packed[2];
    gradient.BuildOptimized(packed);
    if (gradient.HasMaxGradient() && (gradient.GetMaxGradient().GetNumColorKeys() > Gradient::kMaxKeys ||
                                      gradient.GetMaxGradient().GetNumAlphaKeys() > Gradient::kMaxKeys))
        std::abort();
    WriteBack(gradient);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const bool tolerant = (data[0] & 1) != 0;
    const uint32_t options = (data[0] & 2) ? uint32_t(kSwapEndianness) : 0u;
    const bool gradient = (data[0] & 4) != 0;
    const TypeTree* tree = gParticleValueTrees[gradient ? 1 : 0][(data[0] & 8) ? 1 : 0];
    if (gradient)
    {
        MinMaxGradient value;
        ReadFuzzedBytes(tree, tolerant, options, data + 1, size - 1, [&value](auto& reader) { reader.TransferRoot(value, "value"); });
        UseGradient(value);
    }
    else
    {
        MinMaxCurve value;
        ReadFuzzedBytes(tree, tolerant, options, data + 1, size - 1, [&value](auto& reader) { reader.TransferRoot(value, "value"); });
        UseCurve(value);
    }
    return 0;
}
