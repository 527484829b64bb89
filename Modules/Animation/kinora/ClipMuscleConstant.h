#pragma once
// The compiled form of an animation clip, which the animation runtime
// samples: the clip's settings, its root motion values, a table from the
// Animator's curve attributes to curve indices, and the streamed, dense and
// constant curve data. The words, samples and values of the curve data are
// the clip builder's and the sampler's business: here they are opaque 4-byte
// elements, read as stored.
//
// In memory every array is a count beside an offset pointer into the memory
// of the clip's chained allocator. The record layouts are those of the
// relocatable memory block whose length the clip stores as its size.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/kinora/HumanPose.h"
#include "Modules/Animation/kinora/OffsetPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeBaseAllocator;
template <class T>
class AnimationCurveTpl;
struct Quaternionf;
struct Vector3f;

namespace kinora
{
namespace memory
{
class ChainedAllocator;
}

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StreamedClip
{
    uint32_t dataCount = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArrayCount = 0;
    OffsetPtr<float> m_SampleArray;

    // Samples a curve at every frame (begin + frame / rate, clamped to its
    // keys) into the values from `index` on: one, three or four values.
    // Frame-major: the samples of frame f start at f × m_CurveCount.
    void AddFloatCurve(const AnimationCurveTpl<float>& curve, uint32_t index);
    void AddVector3Curve(const AnimationCurveTpl<Vector3f>& curve, uint32_t index);
    void AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, uint32_t index);

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct ConstantClip
{
    uint32_t dataCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

struct ClipMuscleConstant
{
    static constexpr uint32_t kIndexCount = 200;
    static constexpr int32_t kVersion = 3;

    // Identity transforms, stop time 1, no clip, every index -1, starting at
    // the origin and keeping the original height.
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kIndexCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, RuntimeBaseAllocator* allocator);
};

static_assert(sizeof(StreamedClip) == 24 && sizeof(DenseClip) == 32 && sizeof(ConstantClip) == 16 && sizeof(Clip) == 72);
static_assert(offsetof(Clip, m_DenseClip) == 24 && offsetof(Clip, m_ConstantClip) == 56 && offsetof(DenseClip, m_SampleArray) == 24);
static_assert(sizeof(ClipMuscleConstant) == 2400 && alignof(ClipMuscleConstant) == 16);
static_assert(offsetof(ClipMuscleConstant, m_StartX) == 1312 && offsetof(ClipMuscleConstant, m_AverageSpeed) == 1504 &&
              offsetof(ClipMuscleConstant, m_Clip) == 1520 && offsetof(ClipMuscleConstant, m_IndexArray) == 1552 &&
              offsetof(ClipMuscleConstant, m_ValueArrayDelta) == 2360 && offsetof(ClipMuscleConstant, m_ValueArrayReferencePose) == 2376 &&
              offsetof(ClipMuscleConstant, m_Mirror) == 2384 && offsetof(ClipMuscleConstant, m_HeightFromFeet) == 2394);

// A new compiled clip with the defaults, from the allocator (16-aligned);
// null when the allocator has no memory for it.
ClipMuscleConstant* CreateClipMuscleConstant(RuntimeBaseAllocator& allocator);
// The same around a built clip, with one zeroed value delta per value of its
// three parts.
ClipMuscleConstant* CreateClipMuscleConstant(Clip& clip, RuntimeBaseAllocator& allocator);

// A clip's compiled clip as its two stored fields: the size of its memory
// block ("unsigned int", sizeName) and the constant (name). A read or a write
// that finds no constant creates one in the allocator, after reserving a block
// of the stored size so that the whole read lands in one block (a size the
// data left could not fill reserves nothing). Arrays read take new memory from
// the allocator; nothing is freed piecewise. Instances exist for the type-tree
// build, the tolerant and the fast read, the write and the reference remap
// (which visits nothing).
template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, ClipMuscleConstant*& constant, const char* name, uint32_t& size, const char* sizeName,
                        memory::ChainedAllocator& allocator);

// The constant laid out as one relocatable block: the constant at 0, then
// every array and the clip it points to, in transfer order, each offset
// relative to its pointer. Equal arrays are stored twice. The block's length
// is the size a clip stores with its compiled clip.
void BuildClipMuscleConstantBlob(const ClipMuscleConstant& constant, dynamic_array<uint8_t>& blob);
uint32_t ComputeClipMuscleConstantBlobSize(const ClipMuscleConstant& constant);
} // namespace kinora
