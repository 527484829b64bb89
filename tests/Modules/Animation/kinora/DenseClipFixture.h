#pragma once
// A compiled clip over [0, 2] s whose curves are dense frames at 10 per
// second, each frame filled from a function of (curve, time); slots of the
// attribute table are bound to curves by the test.
#include <functional>
#include "Modules/Animation/kinora/ClipBuilders.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace kinora_test
{
struct DenseClipRig
{
    kinora::memory::ChainedAllocator allocator{1 << 16, kMemAnimation};
    kinora::Clip* clip = kinora::CreateClip(allocator);
    kinora::ClipMuscleConstant* constant = nullptr;

    DenseClipRig(uint32_t curveCount, const std::function<float(uint32_t, float)>& value, float length = 2.0f)
    {
        kinora::CreateDenseClip(clip->m_DenseClip, curveCount, 0.0f, length, 10.0f, allocator);
        kinora::DenseClip& part = clip->m_DenseClip;
        for (int32_t frame = 0; frame < part.m_FrameCount; ++frame)
            for (uint32_t curve = 0; curve < curveCount; ++curve)
                part.m_SampleArray[uint64_t(frame) * curveCount + curve] = value(curve, float(frame) / 10.0f);
        constant = kinora::CreateClipMuscleConstant(*clip, allocator);
        constant->m_StopTime = length;
    }
    // Binds count consecutive slots from slot to curves from curve on.
    void Bind(int32_t slot, int32_t curve, int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
            constant->m_IndexArray[slot + i] = curve + i;
    }
};
} // namespace kinora_test
