/*
 * Merges the curve bindings of several clips into one numbered list of distinct targets and gives
 * each participating clip maps from those numbers to offsets in its own value array.
 * CreateAnimationSetBindings gathers the bindings into a hash map, noting which values stay
 * constant, then sorts and numbers them. Only then can it build the clip maps, which need the
 * final counts, indices and states. The value table and the returned lists keep the sorted order
 * within each kind. One allocator serves the whole result and must also be passed to
 * DestroyAnimationSetBindings.
 */
#include "Modules/Animation/AnimationSetBinding.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Threads/ScopedHeapBlock.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationSetBinding";
// The largest difference from the first value seen that still counts as the same constant. With
// 1.0 kept, 1.00001 is off by about 0.00001 and makes the binding animated.
constexpr float kConstantValueTolerance = 0.000001f;
// Pointer scratch arrays up to this many bytes live on the stack.
constexpr uint64_t kSetScratchStackBytes = 1992;
// The motion and root curves lead the Animator's curve index table.
constexpr uint32_t kRootMotionIndexCount = 14;

// The kind picks the clip map a target belongs to. It is also written into the set's ValueConstant
// entries, so a changed number here changes the built data.
enum SetValueKind : int32_t
{
    kSetValueFloat = 1,
    kSetValueDiscrete = 3,
    kSetValuePosition = 6,
    kSetValueRotation = 7,
    kSetValueScale = 8,
    kSetValueNone = 10,
};

// How a binding was seen across the clips: 0 not yet, 2 the same constant
// in every clip so far (its values kept), 3 animated.
enum SetBindingState : int32_t
{
    kSetStateUnseen = 0,
    kSetStateConstant = 2,
    kSetStateAnimated = 3,
};

// Filled in two stages: gathering sets the state and the constant, and numbering after the sort
// sets the kind and the index. Four floats are kept so that a quaternion fits.
struct SetBindingInfo
{
    int32_t kind = kSetValueNone;
    int32_t index = -1;
    int32_t state = kSetStateUnseen;
    float constant[4] = {};
};

bool IsRotationClass(uint32_t attribute)
{
    return attribute == kTargetTransformRotation || attribute == kTargetTransformEuler;
}

// Quaternion and Euler rotations of one path are one target.
uint32_t AttributeClass(uint32_t attribute)
{
    return attribute == kTargetTransformEuler ? uint32_t(kTargetTransformRotation) : attribute;
}

ScriptingClassPtr ScriptClassOf(int32_t instanceID)
{
    // Null for an id that resolves to no object or to something other than a KavexScript;
    // SetBindingEquals then treats the two scripts as different.
    Object* object = ResolvePPtrInstanceID(instanceID);
    return object && object->Is<KavexScript>() ? static_cast<KavexScript*>(object)->GetClass() : nullptr;
}

struct SetBindingHash
{
    uint32_t operator()(const GenericBinding& binding) const
    {
        // Keys that compare equal must hash equal, so both rotation attributes share one constant.
        // The script stays out of the hash because two different script ids can be equal through
        // their managed class.
        return binding.path ^ (IsRotationClass(binding.attribute) ? 0x20002u : binding.attribute * 65537u);
    }
};

struct SetBindingEquals
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        if (a.path != b.path || AttributeClass(a.attribute) != AttributeClass(b.attribute) || a.typeID != b.typeID ||
            a.isPPtrCurve != b.isPPtrCurve)
            return false;
        // For two rotations a different customType is no difference: on Euler bindings it carries
        // the rotation order, which MapClip stores per clip in m_EulerOrderMap.
        if (a.customType != b.customType && !(IsRotationClass(a.attribute) && IsRotationClass(b.attribute)))
            return false;
        if (a.script == b.script)
            return true;
        // Scripts of one managed class animate the same fields.
        if (a.script == 0 || b.script == 0)
            return false;
        ScriptingClassPtr classA = ScriptClassOf(a.script);
        return classA && classA == ScriptClassOf(b.script);
    }
};

using SetBindingMap = core::hash_map<GenericBinding, SetBindingInfo, SetBindingHash, SetBindingEquals>;

bool SetBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    // Transforms come first, grouped by attribute and then by path. Numbering and the value table
    // both walk this order, so a change here moves the indices of both together.
    const bool transformA = IsTransformBinding(a);
    const bool transformB = IsTransformBinding(b);
    if (transformA != transformB)
        return transformA;
    if (transformA)
    {
        if (AttributeClass(a.attribute) != AttributeClass(b.attribute))
            return AttributeClass(a.attribute) < AttributeClass(b.attribute);
        return a.path < b.path;
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return AttributeClass(a.attribute) < AttributeClass(b.attribute);
}

int32_t ComponentCountOf(const GenericBinding& binding)
{
    return IsTransformBinding(binding) ? GetTransformBindingComponentCount(binding.attribute) : 1;
}

// A copy of the list from the allocator, null when empty.
template <class T>
T* CopyToAllocator(const dynamic_array<T>& list, RuntimeBaseAllocator& allocator)
{
    if (list.empty())
        return nullptr;
    // The elements are copied as raw bytes, so T has to be trivially copyable. Nothing inside an
    // element is duplicated.
    void* memory = allocator.Allocate(list.size() * sizeof(T), 4);
    if (memory)
        std::memcpy(memory, list.data(), list.size() * sizeof(T));
    return static_cast<T*>(memory);
}

int16_t* AllocateMap(uint32_t count, int16_t fill, RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return nullptr;
    // Null also comes back when the allocator fails. MapClip tests each map before writing to it
    // and passes over the missing ones.
    int16_t* map = static_cast<int16_t*>(allocator.Allocate(uint64_t(count) * sizeof(int16_t), alignof(int16_t)));
    if (map)
        std::fill(map, map + count, fill);
    return map;
}

// Scratch pointers for the set's clips: on the stack for small sets.
class ClipScratch
{
public:
    explicit ClipScratch(uint32_t count)
    {
        const uint64_t bytes = uint64_t(count) * sizeof(void*);
        // With 8-byte pointers the stack array holds 1992 / 8 = 249 entries, so a set of 250 clips
        // (2000 bytes) goes to the heap. As m_Pointers can point into this very object, the object
        // has to stay where it was built.
        m_Pointers = m_Stack;
        if (bytes > kSetScratchStackBytes)
        {
            m_Heap.Reset(AllocateMemory(bytes, alignof(void*), kMemTempAlloc, 0, kSourceFile, __LINE__), kMemTempAlloc);
            m_Pointers = static_cast<const void**>(m_Heap.Get());
        }
        // Neither the stack array nor the block starts out zeroed, and a null entry is what marks
        // a clip that takes no part.
        std::fill(m_Pointers, m_Pointers + count, nullptr);
    }
    const void*& operator[](uint32_t i) { return m_Pointers[i]; }

private:
    const void* m_Stack[kSetScratchStackBytes / sizeof(void*)];
    const void** m_Pointers;
    ScopedHeapBlock m_Heap;
};

struct SetCounts
{
    uint32_t floats = 0;
    uint32_t ints = 0;
    uint32_t pptrs = 0;
    uint32_t positions = 0;
    uint32_t rotations = 0;
    uint32_t scales = 0;
};

// MapClip calls this at most once per clip, however many offsets are too large. The instance id in
// the entry ties the message to the clip.
void ReportUnmappableOffset(const AnimationClip& clip)
{
    const core::string message = Format("Animation clip '%s' has more values than a clip set can map; the values past 32767 are not played.",
                                        clip.GetName());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = clip.GetInstanceID();
    SubmitLogEntry(entry);
}

// Step 4: every binding of a clip joins the map with what the clip says of it.
void GatherClipBindings(const AnimationClip& clip, SetBindingMap& map)
{
    const kinora::ClipMuscleConstant& muscle = *clip.GetMuscleClipIfBuilt();
    const kinora::Clip* compiled = muscle.m_Clip.Get();
    // A clip's values lie in the order streamed, dense, constant. An offset below streamed + dense
    // is therefore a curve, and the rest index the constant part.
    const uint64_t streamed = compiled ? compiled->m_StreamedClip.curveCount : 0;
    const uint64_t dense = compiled ? compiled->m_DenseClip.m_CurveCount : 0;
    const float* constants = compiled ? compiled->m_ConstantClip.data.Get() : nullptr;
    const uint64_t constantCount = compiled && constants ? compiled->m_ConstantClip.dataCount : 0;
    // The running offset of the current binding's first value. It has to advance by the component
    // count for each binding, mapped or not, or all later offsets would be wrong.
    uint64_t v = 0;
    for (const GenericBinding& binding : clip.GetBindingConstant().genericBindings)
    {
        const int32_t components = ComponentCountOf(binding);
        SetBindingInfo* found = map.find_or_insert(binding);
        // Without an entry the walk ends, and the clip's remaining bindings add nothing to the
        // map. MapClip therefore looks its bindings up with a test.
        if (!found)
            break;
        SetBindingInfo& info = *found;
        // With 3 streamed and 4 dense values, a scale at offset 7 starts at constant 0 and fits if
        // the part holds 3 floats. For offsets below 7 the unsigned subtraction wraps around, so
        // the test of v has to come first.
        const uint64_t constantAt = v - (streamed + dense);
        if (v < streamed + dense || !IsTransformBinding(binding) || constantAt + uint64_t(components) > constantCount)
        {
            // A constant the part does not hold (damaged data) counts as animated.
            info.state = kSetStateAnimated;
        }
        else if (info.state == kSetStateUnseen)
        {
            // The first clip to hold the value as a constant sets the reference for later clips. A
            // clip without this binding changes nothing, so the target can stay constant.
            info.state = kSetStateConstant;
            std::copy(constants + constantAt, constants + constantAt + components, info.constant);
        }
        else if (info.state == kSetStateConstant)
        {
            // The comparison is with the first clip's value, not the previous one, so small
            // differences cannot add up from clip to clip. No branch leads back from animated to
            // constant.
            for (int32_t c = 0; c < components; ++c)
            {
                if (std::fabs(constants[constantAt + uint64_t(c)] - info.constant[c]) > kConstantValueTolerance)
                    info.state = kSetStateAnimated;
            }
        }
        v += uint64_t(components);
    }
}

// Step 8: the clip's maps from the set's numbering into its values.
void MapClip(const AnimationClip& clip, const SetBindingMap& map, const SetCounts& counts, kinora::AnimationSetClip& record,
             RuntimeBaseAllocator& allocator)
{
    const uint32_t rotations = counts.rotations;
    const uint32_t discrete = counts.ints + counts.pptrs;
    // A -1 in a map means that this clip has no value for the target. The maps are sized by the
    // counts of the whole set, so one target index works in each clip's maps.
    record.m_PositionMap = AllocateMap(counts.positions, -1, allocator);
    record.m_RotationMap = AllocateMap(rotations, -1, allocator);
    record.m_EulerMap = AllocateMap(rotations, -1, allocator);
    record.m_EulerOrderMap = AllocateMap(rotations, -1, allocator);
    record.m_ScaleMap = AllocateMap(counts.scales, -1, allocator);
    record.m_FloatMap = AllocateMap(counts.floats, -1, allocator);
    record.m_DiscreteMap = AllocateMap(discrete, -1, allocator);
    // Filled with 0 instead of -1, since it is a flag beside m_DiscreteMap: 1 where the clip's
    // value is an object reference.
    record.m_DiscreteIsPPtrMap = AllocateMap(discrete, 0, allocator);
    uint64_t v = 0;
    // The end of the last animated binding. Offsets grow along the walk, so the latest assignment
    // is also the highest.
    uint64_t needed = 0;
    bool reported = false;
    for (const GenericBinding& binding : clip.GetBindingConstant().genericBindings)
    {
        const int32_t components = ComponentCountOf(binding);
        const auto found = map.find(binding);
        if (found != map.end())
        {
            const SetBindingInfo& info = found->second;
            int16_t* target = nullptr;
            if (info.kind == kSetValueFloat)
                target = record.m_FloatMap;
            else if (info.kind == kSetValueDiscrete)
                target = record.m_DiscreteMap;
            else if (info.kind == kSetValuePosition)
                target = record.m_PositionMap;
            else if (info.kind == kSetValueRotation)
                target = binding.attribute == kTargetTransformEuler ? record.m_EulerMap : record.m_RotationMap;
            else if (info.kind == kSetValueScale)
                target = record.m_ScaleMap;
            // Muscle bindings keep the kind none and so have no target map, but they still count
            // for the needed values below.
            if (target && info.index >= 0)
            {
                // Only the offset of the first component is stored, so only that one has to fit.
                // Offset 32767 is still mapped, while 32768 leaves the -1 in place.
                if (v <= uint64_t(INT16_MAX))
                {
                    target[info.index] = int16_t(v);
                    if (info.kind == kSetValueDiscrete && binding.isPPtrCurve && record.m_DiscreteIsPPtrMap)
                        record.m_DiscreteIsPPtrMap[info.index] = 1;
                    if (info.kind == kSetValueRotation && binding.attribute == kTargetTransformEuler && record.m_EulerOrderMap)
                        record.m_EulerOrderMap[info.index] = int16_t(binding.customType);
                }
                else if (!reported)
                {
                    ReportUnmappableOffset(clip);
                    reported = true;
                }
            }
            // Bindings that are constant across the set do not raise the count, as their values
            // are kept in the result's own constant list. The state is final here only because all
            // clips were gathered before.
            if (info.state == kSetStateAnimated)
                needed = v + uint64_t(components);
        }
        v += uint64_t(components);
    }
    // The muscle index table can point past the last animated binding. With animated values ending
    // at 3 and a highest index of 8, the count becomes 9; a table of only -1 adds nothing.
    const kinora::ClipMuscleConstant& muscle = *clip.GetMuscleClipIfBuilt();
    int64_t highest = -1;
    for (int32_t index : muscle.m_IndexArray)
        highest = std::max<int64_t>(highest, index);
    record.m_NeededValueCount = int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(needed), highest + 1), INT32_MAX));
}
} // namespace

bool IsTransformBinding(const GenericBinding& binding)
{
    // The id is looked up once, on the first call, so the Transform type has to be registered by
    // then.
    static const int32_t transformID = Transform::GetClassType()->GetPersistentTypeID();
    return binding.typeID == transformID;
}

int32_t GetTransformBindingComponentCount(uint32_t attribute)
{
    switch (attribute)
    {
    case kTargetTransformPosition:
    case kTargetTransformScale:
    case kTargetTransformEuler:
        return 3;
    case kTargetTransformRotation:
        return 4;
    default:
        return 1;
    }
}

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    ClipScratch participating(clipCount);
    kinora::AnimationSet* set = kinora::CreateAnimationSet(clipCount, allocator);
    if (!set)
        return nullptr;
    set->m_AdditionalIndexCount = 4;

    SetBindingMap map(kMemTempAlloc);
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        set->m_ClipConstant[i].m_Clip = clip;
        const kinora::ClipMuscleConstant* muscle = clip ? clip->GetMuscleClipIfBuilt() : nullptr;
        if (!muscle)
            continue;
        // One index in use in any participating clip is enough to set the bit for the whole set.
        for (uint32_t k = 0; k < kRootMotionIndexCount; ++k)
        {
            if (muscle->m_IndexArray[k] != -1)
                set->m_HasRootMotionCurves |= 1u;
        }
        // A clip that was skipped above stays null here. Its entry in the set still names the
        // clip, but it gets no curve mapping and no maps.
        participating[i] = clip;
        // This points into the clip's own mapping and is not a copy, so the clip's array has to
        // outlive its use through the set.
        set->m_ClipConstant[i].m_PPtrCurveMapping = clip->GetBindingConstant().pptrCurveMapping.data();
        GatherClipBindings(*clip, map);
    }

    dynamic_array<GenericBinding> sorted(kMemTempAlloc);
    sorted.reserve(map.size());
    for (const auto& entry : map)
        sorted.push_back(entry.first);
    // Hash order is arbitrary; sorting groups the targets before they are numbered.
    std::sort(sorted.begin(), sorted.end(), &SetBindingLess);

    SetCounts counts;
    // The integer curves are counted ahead because object references are numbered after them in
    // the same discrete range. With 2 integer and 3 reference bindings the indices are 0 to 1 and
    // 2 to 4. The condition has to match the integer branch below.
    for (const GenericBinding& binding : sorted)
    {
        if (!IsTransformBinding(binding) && binding.isIntCurve)
            ++counts.ints;
    }
    uint32_t ints = 0;
    dynamic_array<GenericBinding> floatList(kMemTempAlloc);
    dynamic_array<GenericBinding> intList(kMemTempAlloc);
    dynamic_array<GenericBinding> pptrList(kMemTempAlloc);
    dynamic_array<AnimationSetTransformBinding> transformList(kMemTempAlloc);
    dynamic_array<float> constantValues(kMemTempAlloc);
    int32_t transformEvaluateCount = 0;
    for (const GenericBinding& binding : sorted)
    {
        // The keys were copied out of this map, so the lookup finds an entry.
        SetBindingInfo& info = map.find(binding)->second;
        if (IsTransformBinding(binding))
        {
            if (binding.attribute == kTargetTransformPosition)
            {
                info.kind = kSetValuePosition;
                info.index = int32_t(counts.positions++);
            }
            else if (IsRotationClass(binding.attribute))
            {
                info.kind = kSetValueRotation;
                info.index = int32_t(counts.rotations++);
            }
            else if (binding.attribute == kTargetTransformScale)
            {
                info.kind = kSetValueScale;
                info.index = int32_t(counts.scales++);
            }
            // Attributes without a kind of their own are listed too, so that the list and the
            // value table keep the same length.
            transformList.push_back(AnimationSetTransformBinding{binding.path, binding.attribute});
            // The count reaches up to the last animated binding and can include constants before
            // it. For an animated position, a constant position and an animated scale it is 3, and
            // the constant's three floats still go into the constant list.
            if (info.state == kSetStateAnimated)
                transformEvaluateCount = int32_t(transformList.size());
            else
                constantValues.insert(constantValues.end(), info.constant, uint64_t(ComponentCountOf(binding)));
        }
        else if (binding.isIntCurve)
        {
            info.kind = kSetValueDiscrete;
            info.index = int32_t(ints++);
            intList.push_back(binding);
        }
        else if (binding.isPPtrCurve)
        {
            info.kind = kSetValueDiscrete;
            info.index = int32_t(counts.ints + counts.pptrs++);
            pptrList.push_back(binding);
        }
        else if (IsAnimatorMuscleBinding(binding))
        {
            // The Animator's own tables hold muscle values.
        }
        else
        {
            info.kind = kSetValueFloat;
            info.index = int32_t(counts.floats++);
            floatList.push_back(binding);
        }
    }

    for (uint32_t i = 0; i < clipCount; ++i)
    {
        // Numbering is complete at this point, so the indices and counts that MapClip reads no
        // longer change.
        if (participating[i])
            MapClip(*static_cast<const AnimationClip*>(participating[i]), map, counts, set->m_ClipConstant[i], allocator);
    }

    // Each listed binding adds exactly one entry below, so the writes fill the array to its end:
    // floats, integers, references, then transforms.
    const uint32_t valueCount = uint32_t(floatList.size() + intList.size() + pptrList.size() + transformList.size());
    kinora::ValueArrayConstant* values = kinora::CreateValueArrayConstant(valueCount, allocator);
    set->m_DynamicFullValuesConstant = values;
    if (values)
    {
        uint32_t at = 0;
        auto add = [&](uint32_t id, int32_t type, int32_t index) {
            values->m_ValueArray[at++] = kinora::ValueConstant{id, uint32_t(type), uint32_t(index)};
        };
        for (uint32_t i = 0; i < floatList.size(); ++i)
            add(floatList[i].attribute, kSetValueFloat, int32_t(i));
        for (uint32_t i = 0; i < intList.size(); ++i)
            add(intList[i].attribute, kSetValueDiscrete, int32_t(i));
        // References continue after the integers, giving the same indices as the numbering pass.
        for (uint32_t i = 0; i < pptrList.size(); ++i)
            add(pptrList[i].attribute, kSetValueDiscrete, int32_t(intList.size() + i));
        // Counting again in list order gives each transform the index it received above, because
        // the list was filled during that pass.
        int32_t positions = 0;
        int32_t rotations = 0;
        int32_t scales = 0;
        for (const AnimationSetTransformBinding& binding : transformList)
        {
            if (binding.attribute == kTargetTransformPosition)
                add(binding.path, kSetValuePosition, positions++);
            else if (IsRotationClass(binding.attribute))
                add(binding.path, kSetValueRotation, rotations++);
            else if (binding.attribute == kTargetTransformScale)
                add(binding.path, kSetValueScale, scales++);
            else
                add(binding.path, kSetValueNone, -1);
        }
        // The search returns a place in the whole table, while the stored number is the index
        // within its kind. A gravity weight that is the fourth float gets 3; without one the
        // result is -1.
        const int32_t gravity = kinora::FindValueIndex(*values, ComputeAnimationPathHash("GravityWeight"));
        set->m_GravityWeightIndex = gravity >= 0 ? int32_t(values->m_ValueArray[gravity].m_Index) : -1;
    }

    void* memory = allocator.Allocate(sizeof(AnimationSetBindings), 8);
    if (!memory)
    {
        // The set and its maps were already built, so they have to be given back before the null
        // return.
        kinora::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    AnimationSetBindings* bindings = new (memory) AnimationSetBindings();
    bindings->floatBindingCount = uint32_t(floatList.size());
    bindings->floatBindings = CopyToAllocator(floatList, allocator);
    bindings->intBindingCount = uint32_t(intList.size());
    bindings->intBindings = CopyToAllocator(intList, allocator);
    bindings->pptrBindingCount = uint32_t(pptrList.size());
    bindings->pptrBindings = CopyToAllocator(pptrList, allocator);
    bindings->m_TransformEvaluateCount = transformEvaluateCount;
    bindings->transformBindingCount = uint32_t(transformList.size());
    bindings->transformBindings = CopyToAllocator(transformList, allocator);
    bindings->constantValueCount = uint32_t(constantValues.size());
    bindings->m_ConstantValues = CopyToAllocator(constantValues, allocator);
    bindings->animationSet = set;
    return bindings;
}

AnimationSetBindings* CreateAnimationSetBindingsFromClipIDs(const dynamic_array<int32_t>& clipIDs, RuntimeBaseAllocator& allocator)
{
    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    clips.reserve(clipIDs.size());
    for (int32_t id : clipIDs)
    {
        Object* object = ResolvePPtrInstanceID(id);
        // An id that does not give a clip becomes a null entry and is not dropped, so entry i of
        // the set still belongs to id i.
        clips.push_back(object && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr);
    }
    return CreateAnimationSetBindings(clips.data(), uint32_t(clips.size()), allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator)
{
    if (!bindings)
        return;
    // An empty list left a null pointer here, so the allocator has to accept null. The clips
    // themselves are not touched.
    allocator.Deallocate(bindings->floatBindings);
    allocator.Deallocate(bindings->pptrBindings);
    allocator.Deallocate(bindings->intBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->m_ConstantValues);
    kinora::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}
