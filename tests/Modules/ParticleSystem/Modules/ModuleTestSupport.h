#pragma once
// What the module tests share: the names of a module's stored fields in
// order, and a hill drawn with three keys (which has an optimized form) or
// sampled into more keys (which has none).
#include <algorithm>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace ModuleTestSupport
{
template <class Module>
std::vector<std::string> StoredFieldNames(Module& module)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(module, Module::GetTypeString());
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    return names;
}

// A curve (state 1, scalar 1) through (0, 0), (0.5, 1) and (1, 0.25), or the
// same sampled into `keys` keys with its slopes (more than three keys have no
// optimized form).
inline void SetHill(MinMaxCurve& curve, int keys)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    AnimationCurve& hill = curve.GetMaxCurve().curve;
    Keyframe three[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.25f)};
    three[0].outSlope = 3.0f;
    three[1].inSlope = three[1].outSlope = 0.0f;
    three[2].inSlope = -1.5f;
    hill.Assign(three, three + 3);
    if (keys != 3)
    {
        AnimationCurve shape(kMemTempAlloc);
        shape.Assign(three, three + 3);
        std::vector<Keyframe> sampled;
        for (int i = 0; i < keys; ++i)
        {
            const float t = float(i) / float(keys - 1);
            const float h = 1e-3f;
            Keyframe key(t, shape.Evaluate(t));
            const float slope = (shape.Evaluate(std::min(t + h, 1.0f)) - shape.Evaluate(std::max(t - h, 0.0f))) /
                                (std::min(t + h, 1.0f) - std::max(t - h, 0.0f));
            key.inSlope = key.outSlope = slope;
            sampled.push_back(key);
        }
        hill.Assign(sampled.data(), sampled.data() + sampled.size());
    }
    curve.Rebuild();
}

} // namespace ModuleTestSupport
