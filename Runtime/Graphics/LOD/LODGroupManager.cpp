/*
 * Turns LOD groups into flat records of switching distances and fade values, then picks a LOD mask
 * and a fade per camera from them. AddLODGroup creates a record and UpdateChangedGroups keeps it
 * in step with its transform, so that call belongs before CalculateLODs. CalculateLODs finds or
 * creates the camera's state and runs ChooseLOD for the groups, feeding in the camera's previous
 * mask and fade so that animated fades can go on. Records and camera arrays share one index, with
 * 0 reserved, and a removal fills its gap with the last entry.
 */
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include <bit>
#include <cmath>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/IDAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kLODGroupManagerFile = "Runtime/Graphics/LOD/LODGroupManager";
constexpr const char* kLODSystemPositionRotation = "kSystemLODGroupPositionRotation";
constexpr const char* kLODSystemScale = "kSystemLODGroupScale";
constexpr uint32_t kLODPositionRotationKinds = (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation);
constexpr uint32_t kLODScaleKinds = 1u << kTransformChangeScale;
// Two computations for one camera this close together belong to one frame.
constexpr double kLODSameFrameWindow = 0.001;
constexpr float kLODMinimumSize = 0.000001f;
constexpr float kLODMinimumFadeWidth = 0.00001f;

IDAllocator* gLODManagerIndices = nullptr;
LODGroupManager* gLODGroupManager = nullptr;

// Created on first use and shared by the managers, so it must outlive them: their destructors give
// their index back to it.
IDAllocator& GetLODManagerIndices()
{
    if (!gLODManagerIndices)
        gLODManagerIndices = new IDAllocator(kMemResource);
    return *gLODManagerIndices;
}

// The animated markers are denormal floats, so they are built from their bits rather than by
// arithmetic.
float LODFadeFromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Compares bits, because a float comparison cannot tell negative zero from zero and may treat
// denormals as zero.
bool IsAnimatedLODMarker(float fade)
{
    const uint32_t bits = std::bit_cast<uint32_t>(fade);
    return bits == kLODFadeAnimatedBits || bits == kLODFadeAnimatedFromPreviousBits;
}

// Size is a single number, so a non-uniform or mirrored scale counts by its longest axis: (-3, 2,
// 1) gives 3.
float LODLargestAbsoluteComponent(const Vector3f& v)
{
    const float x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
    return x > y ? (x > z ? x : z) : (y > z ? y : z);
}

// lodCount indexes lods directly, so it must already be clamped to kMaximumLODLevels.
bool LastLODCountsAsBillboard(const LODGroupDescription& group, int32_t lodCount)
{
    if (lodCount < 1)
        return false;
    const dynamic_array<BaseRenderer*>& renderers = group.lods[lodCount - 1].renderers;
    if (renderers.size() != 1 || !renderers[0])
        return false;
    const RendererKind kind = renderers[0]->GetRendererKind();
    return kind == kRendererBillboard || (group.lastLODIsBillboard && kind == group.billboardKind);
}

// The group's reference point and size through its transform chain.
void GetLODGroupWorldPlacement(const LODGroupDescription& group, Vector3f& point, float& size)
{
    point = group.localReferencePoint;
    size = group.size;
    if (!group.transform)
        return;
    const TransformAccess access = group.transform->GetTransformAccess();
    if (!access.hierarchy)
        return;
    point = TransformPointWorld(access, point);
    size *= LODLargestAbsoluteComponent(CalculateWorldScaleLossy(access));
}

// Views of arrays that UpdateChangedGroups holds; it waits for the jobs before the arrays change
// or go out of scope.
struct MovedLODGroups
{
    LODGroupRecord* records;
    const TransformAccess* accesses;
    const int32_t* recordIndices;
};

// Runs in parallel: a transform maps to one record, so calls for different transforms write
// different records. Distances and fades stay as they are; the scale pass rebuilds those.
void UpdateMovedLODGroupJob(void* userData, uint32_t i)
{
    const MovedLODGroups& moved = *static_cast<const MovedLODGroups*>(userData);
    const int32_t index = moved.recordIndices[i];
    if (index <= 0)
        return;
    LODGroupRecord& record = moved.records[index];
    const LODGroupDescription& group = *record.group;
    record.worldReferencePoint = TransformPointWorld(moved.accesses[i], group.localReferencePoint);
    record.worldSize = group.size * LODLargestAbsoluteComponent(CalculateWorldScaleLossy(moved.accesses[i]));
}
} // namespace

// The masks and fades run parallel to m_Records. They are both the result handed out and the
// previous state from which the next animated fade step starts.
struct LODGroupManager::CameraRecord
{
    int32_t cameraInstanceID = 0;
    double time = 0.0;
    dynamic_array<uint8_t> masks{kMemRenderer};
    dynamic_array<float> fades{kMemRenderer};
};

// By the transform's instance id: one group per transform.
struct LODGroupManager::TransformIndex
{
    core::hash_map<int32_t, int32_t> records{kMemRenderer};
};

// Goes into ChooseLOD with the previous mask and fade and comes out with the new ones. When two
// bits are set, fade is the weight of the finer LOD: 1 shows it fully, 0 shows the next one.
struct LODGroupManager::GroupChoice
{
    uint8_t mask;
    float fade;
};

LODGroupManager::LODGroupManager()
    : m_ManagerIndex(GetLODManagerIndices().Allocate())
    , m_Records(kMemRenderer)
    , m_LODBias(1.0f)
    , m_MaximumLODLevel(0)
    , m_Cameras(kMemRenderer)
    , m_TransformIndex(new TransformIndex())
    , m_Clock(&GetTimeSinceStartup)
    , m_SystemsDispatch(nullptr)
    , m_PositionRotationSystem(-1)
    , m_ScaleSystem(-1)
{
    // Record 0 stands for "no LOD group".
    m_Records.push_back(LODGroupRecord());
    // Registers nothing while there is no dispatch; later calls try again.
    EnsureChangeSystems();
}

LODGroupManager::~LODGroupManager()
{
    // Interest is withdrawn while the systems are still registered. A group that outlives the
    // manager needs its index back at 0, since AddLODGroup ignores a group that has one.
    for (uint64_t i = 1; i < m_Records.size(); ++i)
    {
        LODGroupDescription* const group = m_Records[i].group;
        if (group && group->transform)
            SetTransformInterest(*group->transform, false);
        if (group)
            group->recordIndex = 0;
    }
    while (!m_Cameras.empty())
        DestroyCameraRecord(m_Cameras.size() - 1);
    TransformChangeDispatch* const dispatch = GetTransformChangeDispatchPtr();
    // The system ids mean something only to the dispatch that issued them.
    if (dispatch && dispatch == m_SystemsDispatch)
    {
        dispatch->UnregisterSystem(m_PositionRotationSystem);
        dispatch->UnregisterSystem(m_ScaleSystem);
    }
    delete m_TransformIndex;
    GetLODManagerIndices().Free(IDAllocator::IndexOf(m_ManagerIndex));
}

uint32_t LODGroupManager::GetDataIndex() const
{
    // The allocator keeps index 0 for itself.
    return IDAllocator::IndexOf(m_ManagerIndex) - 1;
}

void LODGroupManager::SetClockForTests(Clock clock)
{
    m_Clock = clock ? clock : &GetTimeSinceStartup;
}

// The name is compared as well as the address, since a new dispatch may be allocated where the old
// one was. The address test comes first, so an id is looked up only in the dispatch it was
// registered with.
bool LODGroupManager::EnsureChangeSystems()
{
    TransformChangeDispatch* const dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch)
        return false;
    // A new dispatch (start-up after a shut-down, tests) knows nothing of the old ids.
    if (dispatch != m_SystemsDispatch || std::strcmp(dispatch->GetSystemName(m_ScaleSystem), kLODSystemScale) != 0)
    {
        m_PositionRotationSystem = dispatch->RegisterSystem(kLODSystemPositionRotation, kLODPositionRotationKinds);
        m_ScaleSystem = dispatch->RegisterSystem(kLODSystemScale, kLODScaleKinds);
        m_SystemsDispatch = dispatch;
    }
    return m_PositionRotationSystem >= 0 && m_ScaleSystem >= 0;
}

// Interest is kept per system, so both are switched together. Does nothing without a dispatch or a
// hierarchy.
void LODGroupManager::SetTransformInterest(Transform& transform, bool interested)
{
    if (!EnsureChangeSystems())
        return;
    const TransformAccess access = transform.GetTransformAccess();
    if (!access.hierarchy)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.SetSystemInterested(*access.hierarchy, access.index, m_PositionRotationSystem, interested);
    dispatch.SetSystemInterested(*access.hierarchy, access.index, m_ScaleSystem, interested);
}

void LODGroupManager::AddLODGroup(LODGroupDescription& group)
{
    // A non-zero index means the group already has a record, so adding it twice changes nothing.
    if (group.recordIndex != 0)
        return;
    const int32_t index = static_cast<int32_t>(m_Records.size());
    // The blank record must exist first, because UpdateGroupRecord rejects an index past the end.
    m_Records.push_back(LODGroupRecord());
    group.recordIndex = index;
    if (group.transform)
    {
        SetTransformInterest(*group.transform, true);
        *m_TransformIndex->records.find_or_insert(group.transform->GetInstanceID()) = index;
    }
    Vector3f point;
    float size;
    GetLODGroupWorldPlacement(group, point, size);
    UpdateGroupRecord(index, group, point, size);
}

void LODGroupManager::RemoveLODGroup(LODGroupDescription& group)
{
    const int32_t index = group.recordIndex;
    // The pointer check keeps a stale index, or one given by another manager, from removing some
    // other group's record.
    if (index <= 0 || static_cast<uint64_t>(index) >= m_Records.size() || m_Records[index].group != &group)
        return;
    if (group.transform)
    {
        SetTransformInterest(*group.transform, false);
        m_TransformIndex->records.erase(group.transform->GetInstanceID());
    }
    group.recordIndex = 0;

    const int32_t last = static_cast<int32_t>(m_Records.size()) - 1;
    if (index != last)
    {
        // With records 0 to 3, removing 1 copies record 3 into place 1; its group and its
        // transform's entry must then both say 1.
        m_Records[index] = m_Records[last];
        LODGroupDescription* const moved = m_Records[index].group;
        moved->recordIndex = index;
        if (moved->transform)
            *m_TransformIndex->records.find_or_insert(moved->transform->GetInstanceID()) = index;
    }
    m_Records.pop_back();
    // Called after the pop, when the moved group's index and the record array agree again.
    if (index != last && m_Records[index].group->recordMoved)
        m_Records[index].group->recordMoved(*m_Records[index].group);
    // The cameras' state for each group follows its record.
    for (CameraRecord* camera : m_Cameras)
    {
        if (camera->masks.size() <= static_cast<uint64_t>(index))
            continue;
        const uint64_t cameraLast = camera->masks.size() - 1;
        camera->masks[index] = camera->masks[cameraLast];
        camera->fades[index] = camera->fades[cameraLast];
        camera->masks.pop_back();
        camera->fades.pop_back();
    }
}

// Rebuilds the record from scratch, so nothing of an earlier description stays behind. Each LOD
// gets the distance at which it ends and a fade value that tells ChooseLOD how to blend. The
// record holds copies, so a changed LOD height, fade setting or forced LOD has no effect on the
// choice until it passes through here.
void LODGroupManager::UpdateGroupRecord(int32_t index, LODGroupDescription& group, const Vector3f& worldReferencePoint, float worldSize)
{
    if (index <= 0 || static_cast<uint64_t>(index) >= m_Records.size())
        return;
    LODGroupRecord& record = m_Records[index];
    const int32_t count = group.lodCount < 0 ? 0 : (group.lodCount > kMaximumLODLevels ? kMaximumLODLevels : group.lodCount);
    record = LODGroupRecord();
    record.worldReferencePoint = worldReferencePoint;
    record.worldSize = worldSize;
    record.lodCount = count;
    record.group = &group;
    // A forced LOD outside the present ones counts as none.
    record.forcedLODMask = group.forcedLOD >= 0 && group.forcedLOD < count ? static_cast<uint8_t>(1u << group.forcedLOD) : 0;

    // The LODs from the first geometry-faded one on fade; a billboard last LOD does not.
    int32_t firstFading = 0;
    // With four LODs in geometry mode, LODs 0 to 2 get the geometry marker and LOD 3 a cross-fade
    // value. If the last counts as a billboard, LODs 0 and 1 get the marker and the cross-fade
    // starts at LOD 2.
    if (group.fadeMode == kLODFadeModeGeometry)
        firstFading = LastLODCountsAsBillboard(group, count) ? count - 2 : count - 1;
    if (firstFading < 0)
        firstFading = 0;

    // A size near zero leaves the fades at 0, so such a group switches without blending.
    const bool sized = std::fabs(worldSize) > kLODMinimumSize;
    for (int32_t i = 0; i < count; ++i)
    {
        const LODGroupLevel& lod = group.lods[i];
        const float height = lod.screenRelativeHeight;
        // Solves size / distance = height for the distance: size 5 and height 0.25 give 20.
        // ComputeLODs brings the camera's distance to the same measure.
        const float distance = worldSize / height;
        record.distances[i] = distance;
        if (distance > record.cullingDistance)
            record.cullingDistance = distance;
        if (!sized)
            continue;
        if (i < firstFading)
        {
            // The sign matters: negative zero is the geometry marker, while plain zero means no
            // fade.
            if (group.fadeMode == kLODFadeModeGeometry)
                record.fades[i] = -0.0f;
            continue;
        }
        if (group.fadeMode == kLODFadeModeNone)
            continue;
        // The first fading LOD cannot blend in from the one before it, which is either absent or
        // geometry-faded, so it gets the marker without the "from previous" part.
        if (group.animateCrossFading)
            record.fades[i] = LODFadeFromBits(i == firstFading ? kLODFadeAnimatedBits : kLODFadeAnimatedFromPreviousBits);
        // Nothing follows the last possible LOD to fade into.
        if (i == kMaximumLODLevels - 1)
        {
            if (!lod.renderers.empty())
            {
                const core::string message = Format("Cross-fading from LOD%d to Culled is disabled.", i);
                LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kLODGroupManagerFile, __LINE__);
                entry.instanceID = group.instanceID;
                SubmitLogEntry(entry);
            }
            continue;
        }
        // An animated fade runs on time, so it keeps its marker and needs no width.
        if (group.animateCrossFading || lod.fadeTransitionWidth <= kLODMinimumFadeWidth)
            continue;
        // The fade begins where the height is still fadeTransitionWidth of the way back to the
        // previous LOD's height. With size 1, heights 0.75 then 0.25 and a transition width of
        // 0.5, it begins at height 0.5, which is distance 2, and ends at distance 4, so the stored
        // width is 2.
        const float previousHeight = i == 0 ? 1.0f : group.lods[i - 1].screenRelativeHeight;
        const float width = distance - worldSize / (height + lod.fadeTransitionWidth * (previousHeight - height));
        record.fades[i] = width > 0.0f ? width : 0.0f;
    }
}

void LODGroupManager::UpdateChangedGroups()
{
    if (!EnsureChangeSystems())
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    core::hash_map<int32_t, int32_t>& byTransform = m_TransformIndex->records;
    // Gives 0, the reserved record, when the transform has no group here. The last test rejects an
    // entry whose group now uses a different transform.
    const auto findRecord = [&](const TransformAccess& access) -> int32_t {
        const Transform* const transform = access.hierarchy->transforms[access.index];
        if (!transform)
            return 0;
        const auto found = byTransform.find(transform->GetInstanceID());
        if (found == byTransform.end() || found->second <= 0 || static_cast<uint64_t>(found->second) >= m_Records.size())
            return 0;
        return m_Records[found->second].group->transform == transform ? found->second : 0;
    };

    dynamic_array<TransformAccess> changed(kMemTempJobAlloc);
    dispatch.GetChangedTransforms(m_PositionRotationSystem, changed);
    if (!changed.empty())
    {
        dynamic_array<int32_t> indices(kMemTempJobAlloc);
        indices.resize_uninitialized(changed.size());
        for (uint64_t i = 0; i < changed.size(); ++i)
            indices[i] = findRecord(changed[i]);
        // The jobs reach these arrays and m_Records by address, so SyncFence must come before any
        // of them changes or goes out of scope.
        MovedLODGroups moved{m_Records.data(), changed.data(), indices.data()};
        JobFence fence;
        ScheduleJobForEach(fence, &UpdateMovedLODGroupJob, &moved, static_cast<uint32_t>(changed.size()), nullptr);
        SyncFence(fence);
    }

    changed.resize_uninitialized(0);
    dispatch.GetChangedTransforms(m_ScaleSystem, changed);
    // Done one by one, after the moves: a new scale changes the distances and fade widths too, so
    // the whole record is rebuilt.
    for (const TransformAccess& access : changed)
    {
        const int32_t index = findRecord(access);
        if (index == 0)
            continue;
        LODGroupDescription& group = *m_Records[index].group;
        const Vector3f point = TransformPointWorld(access, group.localReferencePoint);
        UpdateGroupRecord(index, group, point, group.size * LODLargestAbsoluteComponent(CalculateWorldScaleLossy(access)));
    }
}

LODGroupManager::CameraRecord* LODGroupManager::FindCamera(int32_t cameraInstanceID) const
{
    for (CameraRecord* camera : m_Cameras)
        if (camera->cameraInstanceID == cameraInstanceID)
            return camera;
    return nullptr;
}

// A repeat within a millisecond gets the earlier result even if its parameters differ: after a
// computation at 10.0 s, a call at 10.0005 s reuses it and one at 10.016 s computes again.
LODDataArray LODGroupManager::CalculateLODs(int32_t cameraInstanceID, const LODParameters& parameters, float deltaTime)
{
    CameraRecord* camera = FindCamera(cameraInstanceID);
    const double now = m_Clock();
    bool due = true;
    if (!camera)
    {
        camera = new CameraRecord();
        camera->cameraInstanceID = cameraInstanceID;
        m_Cameras.push_back(camera);
    }
    else
    {
        const double age = now - camera->time;
        // A clock that went backwards gives a negative age, which also forces a new computation.
        due = !(age >= 0.0 && age <= kLODSameFrameWindow);
    }
    // Groups added since the last computation start with nothing drawn.
    const uint64_t count = m_Records.size();
    if (camera->masks.size() != count)
    {
        camera->masks.resize_zeroed(count);
        camera->fades.resize_zeroed(count);
        due = true;
    }
    if (due)
    {
        // Stamped only when computing, so quick repeats cannot keep old data alive: of calls at 0,
        // 0.6 and 1.2 ms, the first and third compute.
        camera->time = now;
        ComputeLODs(*camera, parameters, deltaTime);
    }
    LODDataArray data;
    data.activeLODMask = camera->masks.data();
    data.lodFade = camera->fades.data();
    data.count = static_cast<uint32_t>(count);
    return data;
}

void LODGroupManager::ComputeLODs(CameraRecord& camera, const LODParameters& parameters, float deltaTime)
{
    // Brings the camera to the measure of record.distances. At a 90 degree field of view the
    // tangent is 1, so with bias 1 a group 10 units away has relative distance 20. A bias of 2
    // halves that, which keeps the finer LODs longer. An orthographic camera gives the same value
    // for every group.
    const float extent = parameters.isOrthographic ? parameters.orthoSize : std::tan(parameters.fieldOfView * 0.5f * kDegreesToRadians);
    const float scale = 2.0f * extent / m_LODBias;
    // The share of a fade that passes in this step: 0.125 s of a 0.5 s fade is 0.25.
    const float fadeStep = deltaTime / kCrossFadeAnimationDuration;
    camera.masks[0] = 0;
    camera.fades[0] = 0.0f;
    for (uint64_t i = 1; i < m_Records.size(); ++i)
    {
        const LODGroupRecord& record = m_Records[i];
        const float relativeDistance =
            parameters.isOrthographic ? scale : scale * Magnitude(parameters.cameraPosition - record.worldReferencePoint);
        // The arrays still hold the previous computation here, and ChooseLOD needs it to continue
        // a fade.
        GroupChoice choice{camera.masks[i], camera.fades[i]};
        ChooseLOD(record, relativeDistance, fadeStep, choice);
        camera.masks[i] = choice.mask;
        camera.fades[i] = choice.fade;
    }
}

namespace
{
// The animated cross-fade of the LOD whose bit is `bit`, going on from the
// previous frame's mask and fade; false when it does not apply.
bool StepAnimatedLODCrossFade(uint32_t marker, uint32_t bit, uint32_t previousMask, float previousFade, float fadeStep,
                              uint8_t& mask, float& fade)
{
    // Without elapsed time nothing can blend. A false result leaves mask and fade untouched, and
    // the caller switches at once.
    if (fadeStep <= 0.0f)
        return false;
    if (marker == kLODFadeAnimatedFromPreviousBits)
    {
        // Coming from the finer LOD. From LOD 0 to LOD 1 the mask goes from 1 to 3 and ends at 2;
        // with steps of 0.25 the fade runs 1, 0.75, 0.5, 0.25, and then LOD 1 stands alone with
        // fade 0.
        const uint32_t pair = bit | bit >> 1;
        if (previousMask == bit >> 1)
        {
            mask = static_cast<uint8_t>(pair);
            fade = 1.0f;
            return true;
        }
        if (previousMask == pair)
        {
            fade = previousFade - fadeStep;
            mask = static_cast<uint8_t>(fade > 0.0f ? pair : bit);
            fade = fade > 0.0f ? fade : 0.0f;
            return true;
        }
    }
    // The top bit has no successor: shifted once more it would fall out of the 8-bit mask.
    if (bit == 1u << (kMaximumLODLevels - 1))
        return false;
    // Coming back from the coarser LOD, or from culled, whose bit follows that of the last LOD.
    // The fade rises from 0 here. A fade that turns round halfway goes on from its value, because
    // both directions use the same pair of bits.
    const uint32_t pair = bit | bit << 1;
    if (previousMask == bit << 1)
    {
        mask = static_cast<uint8_t>(pair);
        fade = 0.0f;
        return true;
    }
    if (previousMask == pair)
    {
        fade = previousFade + fadeStep;
        mask = static_cast<uint8_t>(fade < 1.0f ? pair : bit);
        fade = fade < 1.0f ? fade : 0.0f;
        return true;
    }
    // Any other previous mask, such as after a jump over a LOD, gets no blend.
    return false;
}
} // namespace

void LODGroupManager::ChooseLOD(const LODGroupRecord& record, float relativeDistance, float fadeStep, GroupChoice& choice) const
{
    const uint32_t previousMask = choice.mask;
    const float previousFade = choice.fade;
    choice = GroupChoice{0, 0.0f};
    // A forced LOD overrides both the distance and the maximum LOD level, and it does not fade.
    if (record.forcedLODMask != 0)
    {
        choice.mask = record.forcedLODMask;
        return;
    }
    const int32_t count = record.lodCount;
    const int32_t first = m_MaximumLODLevel < 0 ? 0 : m_MaximumLODLevel;
    // The negated comparison also sends a NaN distance down the culled path.
    if (first >= count || !(relativeDistance < record.cullingDistance))
    {
        // Past the last LOD: an animated last LOD fades out to culled.
        const bool animatedLast = count >= 1 && count < kMaximumLODLevels && IsAnimatedLODMarker(record.fades[count - 1]);
        if (!animatedLast)
            return;
        const uint32_t lastBit = 1u << (count - 1);
        const uint32_t culledBit = 1u << count;
        // This bit stands for no LOD of the group, but it records the culled state. Coming back,
        // StepAnimatedLODCrossFade needs it to fade the last LOD in; a mask of 0 would make it
        // pop.
        choice.mask = static_cast<uint8_t>(culledBit);
        if (fadeStep <= 0.0f)
            return;
        // The last LOD alone starts the fade-out at 1. Each later step lowers it, and once it
        // would reach 0 only the culled bit is left.
        if (previousMask == lastBit)
        {
            choice.mask = static_cast<uint8_t>(lastBit | culledBit);
            choice.fade = 1.0f;
        }
        else if (previousMask == (lastBit | culledBit) && previousFade - fadeStep > 0.0f)
        {
            choice.mask = static_cast<uint8_t>(lastBit | culledBit);
            choice.fade = previousFade - fadeStep;
        }
        return;
    }

    // Start of the first LOD's range for the geometry fade. At a relative distance equal to the
    // world size the group fills the screen height, as their ratio is 1.
    float previousDistance = first == 0 ? record.worldSize : record.distances[first - 1];
    // The first LOD that ends beyond the camera wins, so a LOD that ends no farther out than one
    // tried before it is not reached.
    for (int32_t i = first; i < count; ++i)
    {
        const float distance = record.distances[i];
        const uint32_t bit = 1u << i;
        if (!(distance > relativeDistance))
        {
            previousDistance = distance;
            continue;
        }
        const float width = record.fades[i];
        const uint32_t widthBits = std::bit_cast<uint32_t>(width);
        choice.mask = static_cast<uint8_t>(bit);
        if (width > 0.0f)
        {
            if (width > distance - relativeDistance)
            {
                // With distance 4, width 2 and the camera at 3, half the fade is left: both LODs
                // are set and fade is 0.5. After the group's last LOD the second bit matches no
                // LOD, so it fades to nothing.
                choice.mask = static_cast<uint8_t>(bit | bit << 1);
                choice.fade = (distance - relativeDistance) / width;
            }
        }
        else if (widthBits == kLODFadeGeometryBits)
        {
            // Only this LOD is drawn, and fade tells how far through its range the camera is: in a
            // range from 1 to 4, a camera at 2.5 gives 0.5. An empty range gives 0.
            const float span = distance - previousDistance;
            const float into = relativeDistance - previousDistance;
            choice.fade = span > 0.0f && into > 0.0f ? into / span : 0.0f;
        }
        else if (widthBits == kLODFadeAnimatedBits || widthBits == kLODFadeAnimatedFromPreviousBits)
        {
            if (!StepAnimatedLODCrossFade(widthBits, bit, previousMask, previousFade, fadeStep, choice.mask, choice.fade))
                choice = GroupChoice{static_cast<uint8_t>(bit), 0.0f};
        }
        return;
    }
}

// The order of m_Cameras is not kept, so a loop that goes on after this call must look at the same
// position again.
void LODGroupManager::DestroyCameraRecord(uint64_t position)
{
    delete m_Cameras[position];
    m_Cameras[position] = m_Cameras.back();
    m_Cameras.pop_back();
}

void LODGroupManager::RemoveCamera(int32_t cameraInstanceID)
{
    for (uint64_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->cameraInstanceID != cameraInstanceID)
            continue;
        DestroyCameraRecord(i);
        return;
    }
}

// A camera not computed for longer than a fade lasts has no fade worth continuing. If it returns,
// it starts from mask 0 and shows its LODs without an animated blend.
void LODGroupManager::ExpireCameraData()
{
    const double now = m_Clock();
    for (uint64_t i = 0; i < m_Cameras.size();)
    {
        if (now - m_Cameras[i]->time > kCrossFadeAnimationDuration)
            DestroyCameraRecord(i);
        else
            ++i;
    }
}

namespace
{
void CreateLODGroupManager(void*)
{
    // GetLODGroupManager may have created the manager before start-up runs, and that one is kept.
    if (!gLODGroupManager)
        gLODGroupManager = new LODGroupManager();
}

void DestroyLODGroupManager(void*)
{
    // The manager goes before the allocator is cleared, because its destructor still frees its
    // index there.
    delete gLODGroupManager;
    gLODGroupManager = nullptr;
    if (gLODManagerIndices)
        gLODManagerIndices->Clear();
}
} // namespace

LODGroupManager* GetLODGroupManagerPtr()
{
    return gLODGroupManager;
}

// Creates the manager if there is none, so unlike GetLODGroupManagerPtr it can bring one back
// after shut-down.
LODGroupManager& GetLODGroupManager()
{
    CreateLODGroupManager(nullptr);
    return *gLODGroupManager;
}

uint32_t GetLODGroupManagerIndexCount()
{
    // Leaves out the allocator's reserved slot, in line with the shift in GetDataIndex.
    return static_cast<uint32_t>(GetLODManagerIndices().GetSlotCount() - 1);
}

static StaticInitCleanupEntry gLODGroupManagerStaticInit(&CreateLODGroupManager, &DestroyLODGroupManager, -1);
