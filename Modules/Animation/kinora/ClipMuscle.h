#pragma once
// Reading a compiled clip as humanoid and root motion: the clip time of a
// state's normalized time, the transforms and human poses read through the
// clip's attribute slots, and the clip's start and stop values, delta pose
// and average speeds set up once when the clip is built.
//
// The slots of m_IndexArray: 0-6 the motion transform (t x, y, z, q x, y,
// z, w), 7-13 the root transform, 14-41 the four goals (left foot, right
// foot, left hand, right hand; seven each), 42-96 the body muscles, 97-116
// and 117-136 the left and right fingers, 137-199 the translation channels.
// A slot whose curve index lies outside the clip's curves reads as absent.
#include <cstdint>
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
inline constexpr int32_t kMotionSlot = 0;
inline constexpr int32_t kRootSlot = 7;
inline constexpr int32_t kGoalSlot = 14;
inline constexpr int32_t kMuscleSlot = 42;
inline constexpr int32_t kLeftFingerSlot = 97;
inline constexpr int32_t kRightFingerSlot = 117;
inline constexpr int32_t kTDoFSlot = 137;

// What one clip sample is asked for: normalized times (1 = one clip
// length), playback speed (its sign reverses), the state's mirror flag and
// cycle offset, carrying the root across completed cycles, the root relative
// to the clip's start, and a frame rate to round clip times to (≤ 0 none).
struct ClipSampleParams
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_CarryCycles = false;
    bool m_StartRelative = false;
    float m_FrameRate = -1.0f;
};

// The root transforms of one sample: the root as written to the root bone,
// the body relative to the root-motion transform, the root-motion transform
// before carrying and mirroring, the transforms at the clip's stop and
// start, and whether position and rotation are animated.
struct ClipRootState
{
    xform m_RootX;
    xform m_BodyX;
    xform m_SampledRootX;
    xform m_StopX;
    xform m_StartX;
    uint8_t m_HasPosition = 0;
    uint8_t m_HasRotation = 0;
};

// The clip time of a normalized time; writes the time within the cycle (0
// to 1) and the whole cycles (signed, as modf).
float ComputeClipTime(bool loop, float& normalizedInCycle, float& cycles, bool timeIsNegative, float normalizedTime, float startTime,
                      float stopTime, float cycleOffset, float speed, float frameRate);

// Streamed, dense and constant curves of the clip behind the constant.
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const ClipMuscleConstant& constant);

// The transform at a base slot (0, 7, 14, 21, 28, 35) of sampled values
// (GetClipCurveCount floats), of the start values or of the stop values;
// absent curves read 0 except the rotation's w, which reads 1. Unit scale.
xform GetValuesX(const ClipMuscleConstant& constant, const float* values, int32_t baseSlot);
xform GetStartX(const ClipMuscleConstant& constant, int32_t baseSlot);
xform GetStopX(const ClipMuscleConstant& constant, int32_t baseSlot);
// The root, goals, muscles, fingers and translation channels into a pose
// the caller has reset; goal weights and hints are left alone.
void GetHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same from the clip's start values.
void GetHumanPoseFromDelta(const ClipMuscleConstant& constant, HumanPose& pose);
// The clip's human pose at params.m_Time from values sampled there, with
// loop blend and mirroring, placed by the root state's body transform.
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleParams& params, const float* values, const ClipRootState& rootState,
                           HumanPose& pose, bool loop);

// The rotation's turn about the vertical axis alone.
float4 YawOf(const float4& q);
// The turn by an angle in degrees about the vertical axis (wrapped).
float4 OrientationOffsetQ(float degrees);

// Samples the clip at its start and stop times into m_ValueArrayDelta and
// m_StartX, m_StopX; a humanoid clip also gets m_DeltaPose (start minus
// stop) and the start foot transforms.
void InitClipMuscleValues(ClipMuscleConstant& constant, bool human);
// The average root velocity (in the root's frame) and turning speed over
// steps + 1 samples; both 0 for no steps or a clip without length.
void InitClipAverageSpeed(ClipMuscleConstant& constant, int32_t steps);

// A curve output and a cache for the constant's clip, released with the
// sampler; Sample gives null when the clip has nothing to sample.
class ClipSampler
{
public:
    explicit ClipSampler(const ClipMuscleConstant& constant) : m_Constant(constant)
    {
        if (const Clip* clip = constant.m_Clip.Get(); clip && GetClipCurveCount(constant) != 0)
        {
            m_Cache = CreateStreamedClipCache(*clip, m_Allocator);
            m_Output = CreateCurveOutput(*clip, m_Allocator);
        }
    }
    ~ClipSampler()
    {
        DestroyCurveOutput(m_Output, m_Allocator);
        DestroyStreamedClipCache(m_Cache, m_Allocator);
    }
    ClipSampler(const ClipSampler&) = delete;
    ClipSampler& operator=(const ClipSampler&) = delete;

    const float* Sample(float time)
    {
        if (!m_Cache || !m_Output)
            return nullptr;
        SampleClipMuscleConstant(m_Constant, time, *m_Cache, *m_Output);
        return m_Output->m_Values;
    }
    // The values Sample gives.
    uint32_t Count() const { return m_Output ? m_Output->m_Count : 0; }

private:
    const ClipMuscleConstant& m_Constant;
    RuntimeHeapAllocator m_Allocator{kMemTempAlloc};
    StreamedClipCache* m_Cache = nullptr;
    CurveOutput* m_Output = nullptr;
};
} // namespace kinora
