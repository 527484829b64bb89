#pragma once
// What a clip holds of its compiled clip, stored as a clip stores it: the
// size of its block and the constant, in the clip's own chained allocator.
#include <cstdint>
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace AnimationTests
{
struct StoredCompiledClip
{
    kinora::memory::ChainedAllocator allocator{4096, kMemAnimation};
    kinora::ClipMuscleConstant* constant = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        kinora::TransferMuscleClip(transfer, constant, "m_MuscleClip", size, "m_MuscleClipSize", allocator);
    }
};
} // namespace AnimationTests
