/*
 * Builds a camera's list of visible lights and the shadow culling entries that go with it.
 * StartLightCulling gathers the scene's lights on the calling thread and adds the directional ones
 * at once. Spot, point and rectangle lights are then tested in blocks by CullLightBlock, joined by
 * CompactLightBlocks and turned into records by FinishLightCulling, which also frees the working
 * data. Those steps share one LightCullingData, and their order matters: shadow entries store
 * positions in the light list, so they are assigned after particle lights have been inserted.
 */
#include "Runtime/Camera/LightCulling.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/FrustumCorners.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kLightCullingSource[] = "Runtime/Camera/LightCulling";
constexpr uint64_t kMinimumLightsPerCullingBlock = 16;
// Multiplies the score of a shadowed light in SelectMainLight: at luminance 0.5 it scores 8 and
// beats an unshadowed light of luminance 5.
constexpr float kShadowedMainLightWeight = 16.0f;
// The two slack factors widen the plane tests in FillLocalVisibleLight, so a light that just
// touches a plane counts as crossing it. A near plane at 1 is tested as 1.001, a far plane at 1000
// as 999.
constexpr float kNearPlaneSlack = 1.001f;
constexpr float kFarPlaneSlack = 0.999f;
constexpr float kSphereReachScale = 1.27f;

bool IsLocalLightType(int32_t type)
{
    return type == kLightSpot || type == kLightPoint || type == kLightRectangle;
}

// Types other than spot and point fall into the area group. GatherSceneLights lets just three
// types through, so for gathered lights that means rectangles.
int32_t GroupOfLightType(int32_t type)
{
    return type == kLightSpot ? kVisibleSpotLights : type == kLightPoint ? kVisiblePointLights : kVisibleAreaLights;
}

bool HasMixedShadowmask(const VisibleLight& record)
{
    return record.bakingOutput.lightmapBakeType == 1 && record.bakingOutput.mixedLightingMode == 2;
}

void LogUnsupportedLightType(const LightSettings& light)
{
    LogEntry entry = MakeLogEntry("Unsupported light type", kLogModeError, kLightCullingSource, __LINE__);
    entry.instanceID = light.instanceID;
    SubmitLogEntry(entry);
}

// One pass's gathered lights and the culling job's arrays, in one batch.
struct LightCullingData
{
    MemLabelId label;
    Plane planes[kMaxCullingPlanes];
    int32_t planeCount;
    // The camera and shadow settings are copies, because the jobs can still run after the caller's
    // request is gone. The pointers in targets and the user data are not copied deeply and must
    // stay valid until the completion step has run.
    LightCullingCamera camera;
    ShadowCullData shadow;
    bool hasShadow;
    LightCullingView view;
    LightCullingTargets targets;
    void (*localShadowEntriesAdded)(void* userData, size_t first, size_t end);
    void* shadowEntriesUserData;
    bool cullShadowCasters;
    int32_t renderingPath;
    int32_t eyeCount;
    uint32_t lightCount;
    // From here to rects the arrays are parallel: index j is the same light in each. Every pointer
    // in lights holds a reference that FinishLightCulling drops.
    SharedLightData** lights;
    Vector4f* spheres;
    float* fades;
    int32_t* eyeMasks;
    // Holds eyeCount rects per light, so light j starts at j * eyeCount. They are written just for
    // lights that pass the plane test.
    Rectf* rects;
    // Both lists hold indices into the parallel arrays. A light is in at most one of them after
    // the jobs, so together they never exceed lightCount.
    IndexList onscreen;
    IndexList fading;
    // The offered particle lights of the spot and point groups.
    VisibleLights particleLights[2];
    BlockRange blocks[kMaxBlockRanges];
    uint32_t blockOnscreen[kMaxBlockRanges];
    uint32_t blockFading[kMaxBlockRanges];
    int32_t blockCount;
};

// Rounds the cursor up to 16 bytes, takes the array there and moves the cursor past it; a cursor
// ending in 0x09 moves on to 0x10. The elements are not initialised.
template <class T>
T* CarveLightArray(uint8_t*& cursor, size_t count)
{
    cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cursor) + 15) & ~uintptr_t(15));
    T* const result = reinterpret_cast<T*>(cursor);
    cursor += sizeof(T) * count;
    return result;
}

LightCullingData* AllocateLightCullingData(uint32_t lightCount, int32_t eyeCount)
{
    // The 16 * 8 bytes cover alignment padding: seven arrays are carved and each can lose up to 15
    // bytes, 105 in total. The three int32_t per light are the eye mask and the two index lists.
    // An array added below needs its size and padding added here.
    const size_t size = sizeof(LightCullingData) + 16 * 8 + lightCount * (sizeof(SharedLightData*) + sizeof(Vector4f) + sizeof(float) +
                                                                        sizeof(int32_t) * 3 + sizeof(Rectf) * eyeCount);
    void* const memory = AllocateMemory(size, 16, kMemTempJobAlloc, 0, kLightCullingSource, __LINE__);
    if (!memory)
        return nullptr;
    LightCullingData* const data = new (memory) LightCullingData();
    uint8_t* cursor = static_cast<uint8_t*>(memory) + sizeof(LightCullingData);
    data->label = kMemTempJobAlloc;
    data->eyeCount = eyeCount;
    data->lights = CarveLightArray<SharedLightData*>(cursor, lightCount);
    data->spheres = CarveLightArray<Vector4f>(cursor, lightCount);
    data->fades = CarveLightArray<float>(cursor, lightCount);
    data->eyeMasks = CarveLightArray<int32_t>(cursor, lightCount);
    data->rects = CarveLightArray<Rectf>(cursor, lightCount * eyeCount);
    data->onscreen.indices = CarveLightArray<int32_t>(cursor, lightCount);
    data->onscreen.capacity = lightCount;
    data->fading.indices = CarveLightArray<int32_t>(cursor, lightCount);
    data->fading.capacity = lightCount;
    return data;
}

void FreeLightCullingData(LightCullingData* data)
{
    // The label lives inside the block being freed, so it is copied out before the destructor
    // runs. The light references must have been released already, as this does not do it.
    const MemLabelId label = data->label;
    data->~LightCullingData();
    FreeMemory(data, label);
}

// An override sphere has its centre in the light's local space and is moved to world space, while
// its radius is taken unchanged. Otherwise the sphere sits at the light's position, and for a spot
// light its radius is the range times spotBoundingFactor.
Vector4f ComputeLightBoundingSphere(const LightSettings& light)
{
    if (light.useBoundingSphereOverride)
        return Vector4f(light.localToWorld.MultiplyPoint3(light.boundingSphereOverride.GetXYZ()), light.boundingSphereOverride.w);
    if (light.type == kLightRectangle)
        return Vector4f(light.GetPosition(), light.areaRange);
    const float factor = light.type == kLightSpot ? light.spotBoundingFactor : 1.0f;
    return Vector4f(light.GetPosition(), light.range * factor);
}

// The apex then the four far corners of a spot light's frustum, in world space.
void GetSpotLightPoints(const LightSettings& light, Vector3f out[5])
{
    // Half the side of the square at the far end of the cone. With an angle of 90 degrees and a
    // range of 10 the tangent is 1, so the corners lie at plus or minus 10 in x and y, at depth
    // 10.
    const float halfSize = std::tan(light.spotAngle * 0.5f * (3.14159265358979f / 180.0f)) * light.range;
    out[0] = light.GetPosition();
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        out[i + 1] = light.localToWorld.MultiplyPoint3(Vector3f(signs[i][0] * halfSize, signs[i][1] * halfSize, light.range));
}

// Records the on-screen and fading lights of one block in its own slice.
void CullLightBlock(void* userData, uint32_t block)
{
    LightCullingData& data = *static_cast<LightCullingData*>(userData);
    const BlockRange& range = data.blocks[block];
    const uint32_t begin = static_cast<uint32_t>(range.startIndex);
    uint32_t onscreen = 0;
    uint32_t fading = 0;
    for (uint32_t j = begin; j < begin + range.rangeSize; ++j)
    {
        // The array starts uninitialised, and a light that fails the plane test gets no rects, so
        // the mask is cleared first.
        data.eyeMasks[j] = 0;
        const Vector4f& sphere = data.spheres[j];
        const float outside = SmallestDistanceBehindPlanes(sphere.GetXYZ(), data.planes, data.planeCount);
        if (outside < sphere.w)
        {
            // Hits are written from the block's own start index and cannot outnumber its lights,
            // so blocks running in parallel never write to the same element.
            data.onscreen.indices[begin + onscreen++] = static_cast<int32_t>(j);
            Rectf* const rects = data.rects + j * data.eyeCount;
            if (data.camera.fullScreenLightRects)
            {
                for (int32_t eye = 0; eye < data.eyeCount; ++eye)
                {
                    rects[eye] = Rectf(0, 0, 1, 1);
                    data.eyeMasks[j] |= 1 << eye;
                }
            }
            else
            {
                // The helper always writes two rects, but the shared array has room for eyeCount
                // per light. Writing there directly with one eye would overwrite the next light's
                // rect, which may belong to another block.
                Rectf computed[2];
                CalculateLightScreenRects(data.camera, sphere, *data.lights[j], computed, data.eyeMasks[j]);
                for (int32_t eye = 0; eye < data.eyeCount; ++eye)
                    rects[eye] = computed[eye];
            }
        }
        else if (outside < 2.0f * sphere.w)
        {
            data.fading.indices[begin + fading++] = static_cast<int32_t>(j);
            // The fade falls linearly from 1 at one radius outside towards 0 at two radii. With a
            // radius of 4 and a distance of 6 it is 1 - (6 - 4) / 4 = 0.5.
            data.fades[j] = 1.0f - (outside - sphere.w) / sphere.w;
        }
    }
    // No occlusion-culling module is registered in this build to filter the block further.
    data.blockOnscreen[block] = onscreen;
    data.blockFading[block] = fading;
}

// Concatenates the blocks' slices in block order.
void CompactLightBlocks(void* userData)
{
    LightCullingData& data = *static_cast<LightCullingData*>(userData);
    uint32_t onscreen = 0;
    uint32_t fading = 0;
    for (int32_t block = 0; block < data.blockCount; ++block)
    {
        const uint32_t begin = static_cast<uint32_t>(data.blocks[block].startIndex);
        // Source and destination can overlap, hence memmove. If block 0 kept 14 of 16 lights and
        // block 1 kept 10, elements 16 to 25 move to 14 to 23. The destination never lies beyond
        // the source, so slices not yet moved stay intact.
        std::memmove(data.onscreen.indices + onscreen, data.onscreen.indices + begin, data.blockOnscreen[block] * sizeof(int32_t));
        std::memmove(data.fading.indices + fading, data.fading.indices + begin, data.blockFading[block] * sizeof(int32_t));
        onscreen += data.blockOnscreen[block];
        fading += data.blockFading[block];
    }
    data.onscreen.size = onscreen;
    data.fading.size = fading;
}

// Appends the on-screen records group by group, then the off-screen ones in the same group order,
// keeping walk order inside a group. The lists are scanned once per group, which makes the counts
// per group enough to find a group's records.
void AddLocalVisibleLights(LightCullingData& data)
{
    VisibleLights& out = *data.targets.visibleLights;
    out.localMixedShadowmask = 0;
    const Rectf noRects[2] = {Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0)};
    for (int32_t group = 0; group < kVisibleLightGroupCount; ++group)
    {
        uint64_t count = 0;
        for (uint32_t i = 0; i < data.onscreen.size; ++i)
        {
            const int32_t j = data.onscreen.indices[i];
            if (GroupOfLightType(data.lights[j]->type) != group)
                continue;
            if (data.eyeMasks[j] == 0)
            {
                // Inside the planes but nowhere on screen: it still lights what is near it.
                data.fading.indices[data.fading.size++] = j;
                // The on-screen loop must finish before the fading lists are read, because it adds
                // lights to them here. The list has room, since the light came from the on-screen
                // list, and full fade keeps its brightness whole.
                data.fades[j] = 1.0f;
                continue;
            }
            VisibleLight& record = out.lights.emplace_back();
            FillLocalVisibleLight(data.view, data.camera, data.hasShadow ? &data.shadow : nullptr, *data.lights[j], data.spheres[j],
                                  data.rects + j * data.eyeCount, data.eyeCount > 1, true, 1.0f, record);
            out.localMixedShadowmask |= HasMixedShadowmask(record) ? 1 : 0;
            ++count;
        }
        out.onscreenCount[group] = count;
    }
    for (int32_t group = 0; group < kVisibleLightGroupCount; ++group)
    {
        uint64_t count = 0;
        for (uint32_t i = 0; i < data.fading.size; ++i)
        {
            const int32_t j = data.fading.indices[i];
            if (GroupOfLightType(data.lights[j]->type) != group)
                continue;
            // Passing false for onscreen gives the record no shadow casting in view, so it never
            // receives a shadow culling entry.
            FillLocalVisibleLight(data.view, data.camera, data.hasShadow ? &data.shadow : nullptr, *data.lights[j], data.spheres[j], noRects,
                                  false, false, data.fades[j], out.lights.emplace_back());
            ++count;
        }
        out.offscreenCount[group] = count;
    }
}

// The particle lights after the scene's on-screen spot lights, then after
// its on-screen point lights; their references move with them.
void InsertParticleLights(VisibleLights& out, size_t firstLocal, VisibleLights particle[2])
{
    const int32_t groups[2] = {kVisibleSpotLights, kVisiblePointLights};
    size_t at = firstLocal;
    for (int32_t k = 0; k < 2; ++k)
    {
        const int32_t group = groups[k];
        // The position moves past the scene's lights of this group and then past the inserted
        // ones. With 3 scene spots, 2 particle spots and 4 scene points, the spots go in at 3 and
        // the points at 3 + 2 + 4 = 9. This relies on points directly following spots in the list.
        at += out.onscreenCount[group];
        const size_t n = particle[k].lights.size();
        if (n > 0)
            out.lights.insert(out.lights.begin() + at, particle[k].lights.data(), n);
        at += n;
        out.onscreenCount[group] += n;
        out.particleLightCount[k] = n;
        // The records were moved over together with their references, so the source list is
        // cleared without releasing anything.
        particle[k].lights.clear();
    }
}

// The completion of a pass: local lights appended, the particle lights
// among them, the shadow entries, the gathered references dropped.
void FinishLightCulling(void* userData)
{
    LightCullingData& data = *static_cast<LightCullingData*>(userData);
    VisibleLights& out = *data.targets.visibleLights;
    // Records before this position are the directional lights and whatever the list held earlier;
    // insertion starts after them, so indices already stored in their shadow entries stay valid.
    const size_t firstLocal = out.lights.size();
    AddLocalVisibleLights(data);
    InsertParticleLights(out, firstLocal, data.particleLights);
    if (data.cullShadowCasters && data.renderingPath != 0 && data.targets.shadowCullingEntries)
    {
        dynamic_array<ShadowCullingEntry>& entries = *data.targets.shadowCullingEntries;
        const size_t firstEntry = entries.size();
        // Runs after the insertion, since an entry and its record refer to each other by position
        // and a later insertion would shift the records.
        AssignShadowCullingEntries(out, entries, firstLocal, out.lights.size());
        if (data.localShadowEntriesAdded && entries.size() > firstEntry)
            data.localShadowEntriesAdded(data.shadowEntriesUserData, firstEntry, entries.size());
    }
    // Drops the references taken while gathering. A visible record took its own in
    // FillDirectionalVisibleLight, so lights in the output stay alive.
    for (uint32_t j = 0; j < data.lightCount; ++j)
        data.lights[j]->Release();
    FreeLightCullingData(&data);
}

// Step 3: the relevant lights of the scene mask in walk order.
uint32_t GatherSceneLights(LightCullingData& data, const LightCullingRequest& request, SharedLightData** directional,
                           uint32_t& directionalCount, dynamic_array<uint8_t>* fullShadowFlags)
{
    uint32_t local = 0;
    directionalCount = 0;
    GetLightManager().ForEachLight([&](Light& component) {
        // The const is cast away because the reference count has to change; the settings are only
        // read.
        SharedLightData& light = const_cast<SharedLightData&>(component.GetSharedData());
        if (!IsLightRelevant(light, request.camera.cullingMask) || (light.sceneCullingMask & request.sceneCullingMask) == 0)
            return;
        if (light.type == kLightDirectional)
        {
            // Directional lights are not retained here. Their pointers are used within
            // StartLightCulling, and AddDirectionalLights takes a reference for each record it
            // fills.
            directional[directionalCount++] = &light;
            return;
        }
        if (!IsLocalLightType(light.type))
        {
            LogUnsupportedLightType(light);
            return;
        }
        // Besides keeping the record alive, the extra reference marks it as shared, so a light
        // changed during culling first gets its own copy and the jobs keep reading the gathered
        // settings.
        light.Retain();
        data.lights[local] = &light;
        data.spheres[local] = ComputeLightBoundingSphere(light);
        data.fades[local] = 1.0f;
        ++local;
        // Set for spot and point lights whose shadows are on at full strength. The flags are
        // appended in the order of the gathered local lights, not in that of the final visible
        // list.
        const bool full = light.type != kLightRectangle && light.shadows.type != 0 && light.shadows.strength >= 1.0f;
        if (fullShadowFlags)
            fullShadowFlags->push_back(full ? 1 : 0);
    });
    return local;
}
} // namespace

// Copying the records copies bare pointers, so each one is retained again and both lists can be
// released independently. References held by this list beforehand are not dropped; release them
// first.
void VisibleLights::CopyFrom(const VisibleLights& other)
{
    lights = other.lights;
    for (VisibleLight& record : lights)
        if (record.light)
            record.light->Retain();
    hasMainLight = other.hasMainLight;
    directionalCount = other.directionalCount;
    std::copy(std::begin(other.onscreenCount), std::end(other.onscreenCount), onscreenCount);
    std::copy(std::begin(other.offscreenCount), std::end(other.offscreenCount), offscreenCount);
    std::copy(std::begin(other.particleLightCount), std::end(other.particleLightCount), particleLightCount);
    anyDirectionalShadows = other.anyDirectionalShadows;
    directionalMixedShadowmask = other.directionalMixedShadowmask;
    localMixedShadowmask = other.localMixedShadowmask;
}

// Drops one reference per record and empties the list, so a second call does nothing. The counts
// and flags keep their values.
void VisibleLights::ReleaseLights()
{
    for (VisibleLight& record : lights)
        if (record.light)
            record.light->Release();
    lights.clear_dealloc();
}

bool IsLightRelevant(const LightSettings& light, uint32_t cullingMask)
{
    // The intensity test is written as a negated comparison so that NaN is rejected along with
    // values below 0.001.
    if (GetLightBakeCategory(light) == kLightBakeBaked || (light.cullingMask & cullingMask) == 0 || !(light.intensity >= 0.001f))
        return false;
    if (light.type == kLightPoint)
        return light.range >= 1e-8f;
    if (light.type == kLightSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}

// A light without baked output takes bake type 4, which ends as realtime. A rectangle light
// becomes baked when the graphics settings are absent or do not enable realtime rectangle lights,
// and IsLightRelevant then drops it. Disc lights are always baked, so they are never gathered.
int32_t GetLightBakeCategory(const LightSettings& light)
{
    if (light.type == kLightDisc)
        return kLightBakeBaked;
    int32_t bakeType = light.bakingOutput.isBaked ? light.bakingOutput.lightmapBakeType : 4;
    if (light.type == kLightRectangle)
    {
        const GraphicsSettings* const settings = GetGraphicsSettings();
        if (!settings || !settings->GetRealtimeRectangleLights())
            bakeType = 2;
    }
    if (bakeType == 2)
        return kLightBakeBaked;
    if (bakeType == 1 && light.bakingOutput.mixedLightingMode == 1)
        return kLightBakeMixedSubtractive;
    return kLightBakeRealtime;
}

// The weights add up to 1, so a white light's luminance equals its intensity. The raw colour is
// used, without colour temperature.
float GetLightLuminance(const LightSettings& light)
{
    return light.intensity * (0.3f * light.color.r + 0.59f * light.color.g + 0.11f * light.color.b);
}

// Returns the index of the highest score, or -1 when no light qualifies. Starting at -1 lets a
// black light with score 0 win if it is alone, and the strict comparison keeps the earlier light
// on a tie. Lights with renderMode 2 are never chosen.
int32_t SelectMainLight(const SharedLightData* const* lights, int32_t count)
{
    int32_t candidate = -1;
    float best = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightSettings& light = *lights[i];
        const float score = GetLightLuminance(light) * (light.shadows.type != 0 ? kShadowedMainLightWeight : 1.0f);
        if (score > best && light.renderMode != 2)
        {
            best = score;
            candidate = i;
        }
    }
    return candidate;
}

// Takes a reference for the record and overwrites the record without releasing what it held, so it
// expects a fresh one. FillLocalVisibleLight also starts from these values and then replaces those
// that differ for a local light.
void FillDirectionalVisibleLight(SharedLightData& light, VisibleLight& out)
{
    light.Retain();
    const float infinity = std::numeric_limits<float>::infinity();
    out = VisibleLight();
    out.light = &light;
    out.bakingOutput = light.bakingOutput;
    out.needsShadowCulling = 1;
    out.castsShadowsInView = 1;
    out.shadowCullingIndex = -1;
    out.bounds = AABB(Vector3f(0, 0, 0), Vector3f(infinity, infinity, infinity));
    out.screenRects[0] = Rectf(0, 0, 1, 1);
    out.screenRects[1] = Rectf(0, 0, 1, 1);
    out.cullingMask = light.cullingMask;
    out.hasCookie = light.hasCookie ? 1 : 0;
    out.renderMode = light.renderMode;
    out.lightType = light.type;
    out.bakeCategory = GetLightBakeCategory(light);
    out.luminance = GetLightLuminance(light);
    out.isOffscreen = 0;
    out.fade = 1.0f;
}

// Puts the main light first and the others after it in their given order, so hasMainLight tells
// whether the first appended record is the main one. Records already in the list are left alone
// and not counted in directionalCount.
void AddDirectionalLights(SharedLightData* const* lights, int32_t count, VisibleLights& out)
{
    out.directionalMixedShadowmask = 0;
    out.anyDirectionalShadows = 0;
    const size_t first = out.lights.size();
    const int32_t main = SelectMainLight(lights, count);
    out.hasMainLight = main >= 0;
    if (main >= 0)
        FillDirectionalVisibleLight(*lights[main], out.lights.emplace_back());
    for (int32_t i = 0; i < count; ++i)
    {
        out.anyDirectionalShadows |= lights[i]->shadows.type != 0 ? 1 : 0;
        if (i != main)
            FillDirectionalVisibleLight(*lights[i], out.lights.emplace_back());
    }
    for (size_t i = first; i < out.lights.size(); ++i)
        out.directionalMixedShadowmask |= HasMixedShadowmask(out.lights[i]) ? 1 : 0;
    out.directionalCount = out.lights.size() - first;
}

// Encloses the light in a few world-space polygons and takes the bounds of their projection for
// each eye. An eye that sees none of them keeps an empty rect and a clear bit in the mask. Area
// lights use a cube around their bounding range; a type without a shape here returns with mask 0.
void CalculateLightScreenRects(const LightCullingCamera& camera, const Vector4f& sphere, const LightSettings& light, Rectf outRects[2],
                               int32_t& outEyeMask)
{
    outEyeMask = 0;
    outRects[0] = outRects[1] = Rectf(0, 0, 0, 0);
    Vector3f points[24];
    uint8_t counts[6];
    int32_t polygonCount = 0;
    if (light.useBoundingSphereOverride || light.type == kLightPoint || light.type == kLightRectangle || light.type == kLightDisc)
    {
        const Vector3f center = light.useBoundingSphereOverride ? sphere.GetXYZ() : light.GetPosition();
        const float half = light.useBoundingSphereOverride ? sphere.w : light.type == kLightPoint ? light.range : light.areaRange;
        // Faces of the cube, as corner bit patterns (bit 0 x, bit 1 y, bit 2 z).
        static const uint8_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int32_t face = 0; face < 6; ++face)
        {
            for (int32_t k = 0; k < 4; ++k)
            {
                // Corner 5 has bits 0 and 2 set, which gives (+half, -half, +half) from the
                // centre.
                const uint8_t c = kFaces[face][k];
                points[face * 4 + k] =
                    center + Vector3f((c & 1) ? half : -half, (c & 2) ? half : -half, (c & 4) ? half : -half);
            }
            counts[face] = 4;
        }
        polygonCount = 6;
    }
    else if (light.type == kLightSpot)
    {
        Vector3f spot[5];
        GetSpotLightPoints(light, spot);
        for (int32_t k = 0; k < 4; ++k)
            points[k] = spot[k + 1];
        counts[0] = 4;
        // Four triangles join the apex to neighbouring far corners. The modulo closes the ring:
        // side 3 uses corner 4 and then corner 1. With the far square this fills 4 + 4 * 3 = 16 of
        // the 24 points.
        for (int32_t side = 0; side < 4; ++side)
        {
            points[4 + side * 3] = spot[0];
            points[5 + side * 3] = spot[1 + side];
            points[6 + side * 3] = spot[1 + (side + 1) % 4];
            counts[1 + side] = 3;
        }
        polygonCount = 5;
    }
    if (polygonCount == 0)
        return;
    const int32_t eyes = camera.stereo ? 2 : 1;
    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        MinMaxAABB bounds;
        if (!ProjectedPolygonsBounds(points, counts, polygonCount, camera.worldToClip[eye], bounds) || bounds.m_Min.x > bounds.m_Max.x ||
            bounds.m_Min.y > bounds.m_Max.y)
            continue;
        // Maps clip coordinates from -1..1 to 0..1. Bounds of -0.5 to 0.5 become a start of 0.25
        // and a width of 0.5.
        outRects[eye] = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f, (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
                              (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
        outEyeMask |= 1 << eye;
    }
}

void SetupLightCullingView(const LightCullingCamera& camera, const ShadowCullData* shadow, LightCullingView& out)
{
    const Vector3f normal = camera.viewDirection;
    // With this offset the plane passes through the camera, so a point's distance to it is its
    // depth along the view direction. A camera at z = 5 looking along +z sees a point at z = 12 at
    // depth 7.
    out.viewPlane = Plane(normal, -Dot(normal, camera.position));
    out.farDistance = camera.projectionFar;
    out.shadowsInRange = shadow && shadow->shadowDistance > camera.projectionNear;
    out.cullingMask = camera.cullingMask;
}

void FillLocalVisibleLight(const LightCullingView& view, const LightCullingCamera& camera, const ShadowCullData* shadow, SharedLightData& light,
                           const Vector4f& sphere, const Rectf rects[2], bool stereo, bool onscreen, float fade, VisibleLight& out)
{
    FillDirectionalVisibleLight(light, out);
    out.boundingSphere = sphere;
    out.position = light.GetPosition();
    out.range = light.type == kLightRectangle || light.type == kLightDisc ? light.areaRange : light.range;
    out.isStereo = stereo ? 1 : 0;
    out.screenRects[0] = rects[0];
    // Without stereo the caller's array has one rect per light, so rects[1] would belong to
    // another light and must not be read.
    out.screenRects[1] = stereo ? rects[1] : Rectf(0, 0, 0, 0);
    out.castsShadowsInView = onscreen ? 1 : 0;
    out.isOffscreen = onscreen ? 0 : 1;
    out.fade = fade;
    out.needsShadowCulling = 0;

    const float d = view.viewPlane.GetDistanceToPoint(sphere.GetXYZ());
    const float r = sphere.w;
    const float nearPlane = camera.projectionNear;
    const float farPlane = camera.projectionFar;
    float nearest = d - r;
    if (light.type == kLightSpot)
    {
        Vector3f points[5];
        GetSpotLightPoints(light, points);
        float a = view.viewPlane.GetDistanceToPoint(points[0]);
        float b = a;
        MinMaxAABB box(points[0], points[0]);
        // Finds the smallest and largest depth of the five frustum points, together with their
        // world-space box.
        for (const Vector3f& p : points)
        {
            const float distance = view.viewPlane.GetDistanceToPoint(p);
            a = std::min(a, distance);
            b = std::max(b, distance);
            box.m_Min = Min(box.m_Min, p);
            box.m_Max = Max(box.m_Max, p);
        }
        out.intersectsNearPlane = nearPlane * kNearPlaneSlack >= a ? 1 : 0;
        out.intersectsFarPlane = farPlane * kFarPlaneSlack <= b ? 1 : 0;
        out.bounds = AABB(box.GetCenter(), box.GetExtent());
        // Both values are lower limits for the light's depth, so the larger is the closer
        // estimate. If it lies past the far distance, the record stays in the list but loses its
        // rects and its shadows.
        nearest = std::max(d - r, a);
        if (nearest > view.farDistance)
        {
            out.castsShadowsInView = 0;
            out.screenRects[0] = out.screenRects[1] = Rectf(0, 0, 0, 0);
        }
    }
    else
    {
        out.bounds = AABB(sphere.GetXYZ(), Vector3f(r, r, r));
        // The reach is scaled up, so the plane flags err towards crossing. With depth 12, radius
        // 10 and a near plane of 0.3, the test uses 12 - 12.7 = -0.7 and sets the flag, although
        // the sphere itself starts at depth 2.
        out.intersectsNearPlane = nearPlane * kNearPlaneSlack >= d - kSphereReachScale * r ? 1 : 0;
        out.intersectsFarPlane = farPlane * kFarPlaneSlack <= d + kSphereReachScale * r ? 1 : 0;
    }
    // needsShadowCulling stays 0 on each early return from here on; AssignShadowCullingEntries
    // then gives the record no entry. The negated comparison also turns away a NaN depth.
    if (!out.castsShadowsInView || !shadow || !view.shadowsInRange || !(nearest < shadow->shadowDistance))
        return;
    if (shadow->useSphereCulling)
    {
        // The light's sphere must touch the shadow sphere. With radii 5 and 20 the reach is 25, so
        // centres 26 apart fail as 676 > 625. Comparing squares avoids a square root.
        const float reach = r + shadow->shadowCullRadius;
        if (SqrMagnitude(sphere.GetXYZ() - shadow->shadowCullCenter) > reach * reach)
            return;
    }
    out.needsShadowCulling = 1;
}

// Directional records and the gathering callbacks are finished when this returns; local lights are
// complete once completionFence is done. When there are no local lights the work is finished
// inline and neither fence is assigned. The target lists must not be touched by the caller while
// the jobs are pending.
void StartLightCulling(const LightCullingRequest& request, const LightCullingTargets& targets, JobFence& cullingFence, JobFence& completionFence)
{
    VisibleLights& out = *targets.visibleLights;
    LightManager& manager = GetLightManager();
    manager.UpdateChangedLights();
    const uint32_t lightCount = manager.GetLightCount();
    if (lightCount == 0)
    {
        out.hasMainLight = false;
        out.anyDirectionalShadows = 0;
        if (request.gatherParticleLights)
        {
            // Nothing is scheduled: the particle lights go in here.
            LightCullingView view;
            SetupLightCullingView(request.camera, request.shadow, view);
            VisibleLights particle[2];
            request.gatherParticleLights(request.particleLightsUserData, view, particle);
            InsertParticleLights(out, out.lights.size(), particle);
        }
        return;
    }
    const int32_t eyeCount = request.camera.stereo ? 2 : 1;
    LightCullingData* const data = AllocateLightCullingData(lightCount, eyeCount);
    if (!data)
        return;
    data->planeCount = std::min(request.cullingPlaneCount, kMaxCullingPlanes);
    // The planes are copied up to the fixed capacity; further planes are ignored, which can only
    // let more lights through.
    std::copy(request.cullingPlanes, request.cullingPlanes + data->planeCount, data->planes);
    data->camera = request.camera;
    data->hasShadow = request.shadow != nullptr;
    if (request.shadow)
        data->shadow = *request.shadow;
    data->targets = targets;
    data->localShadowEntriesAdded = request.localShadowEntriesAdded;
    data->shadowEntriesUserData = request.shadowEntriesUserData;
    data->cullShadowCasters = request.cullShadowCasters;
    data->renderingPath = request.renderingPath;

    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    // Sized for the case that all lights are directional, since GatherSceneLights writes by index
    // without a bounds check.
    directional.resize_uninitialized(lightCount);
    uint32_t directionalCount = 0;
    data->lightCount = GatherSceneLights(*data, request, directional.data(), directionalCount, targets.localLightFullShadowFlags);

    const size_t total = data->lightCount + directionalCount;
    out.lights.reserve(out.lights.size() + total);
    if (targets.shadowCullingEntries)
        targets.shadowCullingEntries->reserve(targets.shadowCullingEntries->size() + total);
    if (targets.lightIndexRemap)
    {
        targets.lightIndexRemap->resize_uninitialized(total);
        // The remap starts as the identity over the gathered local and directional lights;
        // particle lights are not included.
        for (size_t i = 0; i < total; ++i)
            (*targets.lightIndexRemap)[i] = static_cast<int32_t>(i);
    }
    AddDirectionalLights(directional.data(), static_cast<int32_t>(directionalCount), out);
    // The entries were reserved for every gathered light: the final step appends without moving them.
    const size_t firstDirectionalEntry = targets.shadowCullingEntries ? targets.shadowCullingEntries->size() : 0;
    if (request.cullShadowCasters && targets.shadowCullingEntries)
        AssignShadowCullingEntries(out, *targets.shadowCullingEntries, out.lights.size() - out.directionalCount, out.lights.size());
    const size_t endDirectionalEntry = targets.shadowCullingEntries ? targets.shadowCullingEntries->size() : 0;
    // The view must be set up before the particle callback receives it, and FinishLightCulling
    // reads it later for the local lights.
    SetupLightCullingView(data->camera, data->hasShadow ? &data->shadow : nullptr, data->view);
    if (request.gatherParticleLights)
        request.gatherParticleLights(request.particleLightsUserData, data->view, data->particleLights);
    // No light-culling extension or realtime GI runtime is registered in this build.
    auto cullDirectionalShadowCasters = [&]()
    {
        if (request.directionalShadowEntriesAdded && endDirectionalEntry > firstDirectionalEntry)
            request.directionalShadowEntriesAdded(request.shadowEntriesUserData, firstDirectionalEntry, endDirectionalEntry);
    };

    if (data->lightCount == 0)
    {
        cullDirectionalShadowCasters();
        FinishLightCulling(data);
        return;
    }
    data->blockCount = SplitIntoBlockRangesForWorkers(data->blocks, data->lightCount, kMinimumLightsPerCullingBlock);
    ScheduleJobForEachDepends(cullingFence, &CullLightBlock, data, static_cast<uint32_t>(data->blockCount), &CompactLightBlocks,
                              request.dependsOn);
    // Called after the blocks are scheduled, so workers can cull while the callback runs, and
    // before FinishLightCulling is scheduled, so that step cannot append to the entries during the
    // call.
    cullDirectionalShadowCasters();
    const JobFence culled = cullingFence;
    // The final step reads the compacted lists and therefore waits for the culling fence. It also
    // takes ownership of data, which must not be used after this call.
    ScheduleJobDepends(completionFence, &FinishLightCulling, data, culled);
}

// Applies the same main light choice as a culling pass, but directly on the scene's lights. The
// two arrays grow together, so the chosen index names both the record and its component. Returns
// null when no light qualifies.
Light* FindMainDirectionalLight(bool onlyRelevant, uint64_t sceneCullingMask)
{
    dynamic_array<const SharedLightData*> candidates(kMemTempAlloc);
    dynamic_array<Light*> owners(kMemTempAlloc);
    GetLightManager().ForEachLight([&](Light& light) {
        const SharedLightData& data = light.GetSharedData();
        if (data.type != kLightDirectional || (data.sceneCullingMask & sceneCullingMask) == 0)
            return;
        // The full mask skips no layer, though a light whose own culling mask is 0 still fails the
        // test.
        if (onlyRelevant && !IsLightRelevant(data, 0xffffffffu))
            return;
        candidates.push_back(&data);
        owners.push_back(&light);
    });
    const int32_t main = SelectMainLight(candidates.data(), static_cast<int32_t>(candidates.size()));
    return main >= 0 ? owners[main] : nullptr;
}

void AddShadowCullingEntry(dynamic_array<ShadowCullingEntry>& entries, int32_t visibleLightIndex)
{
    const float infinity = std::numeric_limits<float>::infinity();
    ShadowCullingEntry& entry = entries.emplace_back();
    entry = ShadowCullingEntry();
    entry.visibleLightIndex = visibleLightIndex;
    // The box starts inverted, with minimum above maximum, so it is empty and the first bounds
    // merged into it replace it entirely.
    entry.casterBounds = MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
}

// Links records in [first, end) with new entries in both directions: the record stores the entry's
// index and the entry the record's position. Other records get -1. Neither list may be reordered
// afterwards without updating these indices.
void AssignShadowCullingEntries(VisibleLights& lights, dynamic_array<ShadowCullingEntry>& entries, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        VisibleLight& record = lights.lights[i];
        if (record.needsShadowCulling && record.castsShadowsInView && record.light && record.light->shadows.type != 0)
        {
            // The index is read before the entry is appended, so it is the position the new entry
            // will take.
            record.shadowCullingIndex = static_cast<int32_t>(entries.size());
            AddShadowCullingEntry(entries, static_cast<int32_t>(i));
        }
        else
            record.shadowCullingIndex = -1;
    }
}
