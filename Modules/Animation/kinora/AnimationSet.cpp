/*
 * Allocates, searches and frees the value table and clip set used to evaluate clips. Creation
 * either returns a complete object or gives back what it had allocated and returns null.
 * Destruction must use the same allocator, and a set takes its maps and value table with it.
 */
#include "Modules/Animation/kinora/AnimationSet.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
ValueArrayConstant* CreateValueArrayConstant(uint32_t count, RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant));
    if (!memory)
        return nullptr;
    ValueArrayConstant* constant = new (memory) ValueArrayConstant();
    if (count == 0)
        return constant;
    // Widened before multiplying: 400,000,000 entries of 12 bytes are 4.8 billion bytes, more than
    // 32 bits hold.
    void* entries = allocator.Allocate(uint64_t(count) * sizeof(ValueConstant), alignof(ValueConstant));
    if (!entries)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    // Zeroing replaces construction, so m_Type starts at 0 here and not at the struct's default of
    // 10.
    std::memset(entries, 0, uint64_t(count) * sizeof(ValueConstant));
    constant->m_Count = count;
    constant->m_ValueArray.Set(static_cast<ValueConstant*>(entries));
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (!constant)
        return;
    allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

int32_t FindValueIndex(const ValueArrayConstant& constant, uint32_t id)
{
    // A linear scan in table order, so among duplicate ids the lowest index wins.
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        if (constant.m_ValueArray[i].m_ID == id)
            return int32_t(i);
    }
    return -1;
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    return constant ? FindValueIndex(*constant, id) : -1;
}

AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AnimationSet), alignof(AnimationSet));
    if (!memory)
        return nullptr;
    AnimationSet* set = new (memory) AnimationSet();
    if (clipCount == 0)
        return set;
    void* clips = allocator.Allocate(uint64_t(clipCount) * sizeof(AnimationSetClip), alignof(AnimationSetClip));
    if (!clips)
    {
        allocator.Deallocate(set);
        return nullptr;
    }
    AnimationSetClip* records = static_cast<AnimationSetClip*>(clips);
    // Construction sets the map pointers to null, so a set can be destroyed before its maps are
    // filled.
    for (uint32_t i = 0; i < clipCount; ++i)
        new (&records[i]) AnimationSetClip();
    set->m_ClipCount = clipCount;
    set->m_ClipConstant = records;
    return set;
}

void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator)
{
    if (!set)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        AnimationSetClip& clip = set->m_ClipConstant[i];
        // The maps belong to the set; the clip and its object-reference mapping are only pointed
        // to and are not freed here.
        for (int16_t* map : {clip.m_PositionMap, clip.m_RotationMap, clip.m_EulerMap, clip.m_EulerOrderMap, clip.m_ScaleMap, clip.m_FloatMap,
                             clip.m_DiscreteMap, clip.m_DiscreteIsPPtrMap})
            allocator.Deallocate(map);
    }
    allocator.Deallocate(set->m_ClipConstant);
    DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    allocator.Deallocate(set);
}
} // namespace kinora
