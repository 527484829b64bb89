// Fading a camera's flares: which flares are on screen is decided on the main
// thread, whether physics geometry hides them by ray casts on job workers,
// ten flares a job, with both physics modules' query option off meanwhile.
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kFlareVisibilitySource[] = "Runtime/Camera/Flare";
// A directional flare has no distance of its own, so its ray gets this fixed length.
constexpr float kDirectionalFlareRayLength = 10000.0f;
// Fading out takes twice as long as fading in.
constexpr float kFadeOutShare = 0.5f;

// Input and output of one job: three parallel arrays, valid up to count, and the values shared by
// all jobs. Each brightness pointer leads to a different slot, so workers can write without locks.
struct FlareVisibilityJob
{
    const Flare* flares[kFlaresPerVisibilityJob];
    float* brightness[kFlaresPerVisibilityJob];
    Vector3f viewport[kFlaresPerVisibilityJob];
    uint32_t count;
    float farPlane;
    Vector3f cameraPosition;
    PhysicsRaycast* physics;
    // -1 means no scene, and IsHidden then skips that module's cast.
    int32_t physicsScene;
    IPhysics2D* physics2D;
    int32_t physics2DScene;
    float deltaTime;
};

// Casts from the camera towards the flare, in 3D first and in 2D only if that finds nothing. A
// directional flare's position holds the direction its light travels, so the ray runs against it:
// light going (0, -1, 0) is tested along (0, 1, 0).
bool IsHidden(const FlareVisibilityJob& job, const Flare& flare)
{
    Vector3f direction = flare.position * -1.0f;
    float length = kDirectionalFlareRayLength;
    if (!flare.directional)
    {
        const Vector3f toFlare = flare.position - job.cameraPosition;
        length = Magnitude(toFlare);
        // A flare exactly at the camera has no direction, and dividing by its zero length would
        // give NaN. It counts as not hidden.
        if (!(length > 0.0f))
            return false;
        direction = toFlare / length;
    }
    const Ray ray(job.cameraPosition, direction);
    // The flare names the layers to ignore while the casts take the layers to hit, so the mask is
    // inverted: 0x4 becomes 0xFFFFFFFB.
    const int32_t layers = static_cast<int32_t>(~flare.ignoreLayers);
    PhysicsRaycastHit hit;
    if (job.physics && job.physicsScene != -1 && job.physics->Raycast(job.physicsScene, ray, layers, 0, hit, length))
        return true;
    return job.physics2D && job.physics2DScene != -1 && job.physics2D->GetRayIntersection(job.physics2DScene, ray, layers, hit, length);
}

// Moves brightness towards target and clamps it to 0..1, which fits the two targets in use, 0 and
// 1. With step 0.2, 0.9 rises to 1.0, while 0.05 falls by 0.1 and stops at 0.
void FadeFlare(float& brightness, float target, float step)
{
    if (target > brightness)
        brightness = std::min(1.0f, brightness + step);
    else if (target < brightness)
        brightness = std::max(0.0f, brightness - step * kFadeOutShare);
}

void RunFlareVisibilityJob(void* userData, uint32_t index)
{
    const FlareVisibilityJob& job = static_cast<const FlareVisibilityJob*>(userData)[index];
    for (uint32_t i = 0; i < job.count; ++i)
    {
        const Flare& flare = *job.flares[i];
        // The cheap screen test comes first, so a flare off screen costs no ray cast.
        const bool visible = IsFlareOnScreen(flare, job.viewport[i], job.farPlane) && !IsHidden(job, flare);
        FadeFlare(*job.brightness[i], visible ? 1.0f : 0.0f, flare.fadeSpeed * job.deltaTime);
    }
}

template <class Physics>
int32_t SceneHandleOf(Physics* physics, const GameObject* gameObject)
{
    return physics && gameObject ? physics->GetGameObjectSceneHandle(*gameObject) : -1;
}

// The query option of each module switched off for the casts, and put back.
class ScopedFlareQueries
{
public:
    // Transforms are synced before the casts, and the old option is read before it is overwritten.
    // The object must outlive the jobs, or the option would come back while they still cast.
    ScopedFlareQueries(IPhysicsQueries* physics, IPhysicsQueries* physics2D) : m_Physics{physics, physics2D}
    {
        for (int i = 0; i < 2; ++i)
        {
            if (!m_Physics[i])
                continue;
            m_Physics[i]->SyncTransforms();
            m_Saved[i] = m_Physics[i]->GetQueryOption();
            m_Physics[i]->SetQueryOption(0);
        }
    }
    ~ScopedFlareQueries()
    {
        for (int i = 0; i < 2; ++i)
            if (m_Physics[i])
                m_Physics[i]->SetQueryOption(m_Saved[i]);
    }
    // A copy would put the saved options back a second time.
    ScopedFlareQueries(const ScopedFlareQueries&) = delete;
    ScopedFlareQueries& operator=(const ScopedFlareQueries&) = delete;

private:
    IPhysicsQueries* m_Physics[2];
    int32_t m_Saved[2] = {0, 0};
};
} // namespace

// The borders themselves count as outside, and a NaN coordinate fails as well. The far plane does
// not apply to directional flares, as they have no distance.
bool IsFlareOnScreen(const Flare& flare, const Vector3f& viewport, float farPlane)
{
    if (!(viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f))
        return false;
    return flare.directional || viewport.z < farPlane;
}

uint32_t FlareManager::UpdateVisibility()
{
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    return camera ? UpdateVisibility(*camera) : 0;
}

// Returns the number of jobs run, or 0 if nothing was updated. Blocks until the jobs are done, so
// the caller can read the new brightness at once.
uint32_t FlareManager::UpdateVisibility(const Camera& camera)
{
    const auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return 0;
    std::vector<float>& brightness = found->second;
    uint32_t usedCount = 0;
    for (const Flare& flare : m_Flares)
        usedCount += flare.used ? 1u : 0u;
    // Every flare index needs a brightness slot, because the jobs write through pointers to them;
    // with too few slots nothing is updated.
    if (usedCount == 0 || brightness.size() < m_Flares.size())
        return 0;

    // Rounds up, so at ten flares a job 23 flares give 32 / 10 = 3 jobs, holding 10, 10 and 3.
    const uint32_t jobCount = (usedCount + kFlaresPerVisibilityJob - 1) / kFlaresPerVisibilityJob;
    FlareVisibilityJob* jobs = static_cast<FlareVisibilityJob*>(
        AllocateMemory(sizeof(FlareVisibilityJob) * jobCount, alignof(FlareVisibilityJob), kMemTempJobAlloc, 0, kFlareVisibilitySource, __LINE__));
    if (!jobs)
        return 0;
    const GameObject* gameObject = camera.GetGameObjectPtr();
    PhysicsRaycast* physics = GetPhysicsRaycast();
    IPhysics2D* physics2D = GetIPhysics2D();
    const TimeManager* time = GetTimeManagerPtr();
    FlareVisibilityJob shared{};
    shared.farPlane = camera.GetFar();
    shared.cameraPosition = camera.GetPosition();
    shared.physics = physics;
    shared.physicsScene = SceneHandleOf(physics, gameObject);
    shared.physics2D = physics2D;
    shared.physics2DScene = SceneHandleOf(physics2D, gameObject);
    // Without a time manager the fade moves as if one full second had passed.
    shared.deltaTime = time ? time->GetDeltaTime() : 1.0f;
    for (uint32_t i = 0; i < jobCount; ++i)
        new (&jobs[i]) FlareVisibilityJob(shared);

    // Counts used flares only, while index counts all of them. That packs the jobs without gaps
    // and keeps the job index below jobCount.
    uint32_t filled = 0;
    for (size_t index = 0; index < m_Flares.size(); ++index)
    {
        Flare& flare = m_Flares[index];
        if (!flare.used)
            continue;
        // Written into the flare itself, where RenderFlares reads it later. Without a transform
        // the stored position stays.
        if (flare.transform)
            flare.position = flare.directional ? flare.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : flare.transform->GetPosition();
        // A point and its mirror through the camera land on the same viewport
        // spot: one step along the light's direction finds its sun's.
        const Vector3f seenAt = flare.directional ? shared.cameraPosition + flare.position : flare.position;
        FlareVisibilityJob& job = jobs[filled / kFlaresPerVisibilityJob];
        job.flares[job.count] = &flare;
        // Points into the camera's vector, which must not be resized before the fence is synced.
        job.brightness[job.count] = &brightness[index];
        job.viewport[job.count] = camera.WorldToViewportPoint(seenAt);
        ++job.count;
        ++filled;
    }

    {
        // The inner scope ends after SyncFence, so the query options return only once no cast is
        // running.
        ScopedFlareQueries queries(physics, physics2D);
        JobFence fence;
        ScheduleJobForEach(fence, &RunFlareVisibilityJob, jobs, jobCount, nullptr);
        SyncFence(fence);
    }
    FreeMemory(jobs, kMemTempJobAlloc);
    return jobCount;
}
