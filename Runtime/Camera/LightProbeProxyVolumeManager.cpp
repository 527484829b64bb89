/*
 * Fits a box around each light probe proxy volume, chooses a cell resolution, fills 3D textures
 * with spherical harmonics and builds one render record per volume. Update drives all of this and
 * gives each volume the index of its record; renderers look that index up and pass it to
 * GetRenderData. Changes to probes, box or resolution only mark a volume dirty, and the sampling
 * waits for the next Update in which the feature is enabled. Each volume holds two texture pairs,
 * combined in slots 0 and 1 and realtime in 2 and 3, and currentPair names the half in use.
 */
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
LightProbeProxyVolumeManager* gProxyVolumeManager = nullptr;
constexpr uint32_t kProxyVolumeHideFlags = 61;
constexpr const char* kCombinedSHName = "LPPV_CombinedSHCoefficients";
constexpr const char* kRealtimeSHName = "LPPV_RealtimeSHCoefficients";

struct ProxyVolumeMinMax
{
    // The inverted infinities make the first Grow take over the box's own corners, since any
    // finite value beats them.
    Vector3f min{INFINITY, INFINITY, INFINITY};
    Vector3f max{-INFINITY, -INFINITY, -INFINITY};
    bool grown = false;
    void Grow(const AABB& box)
    {
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
        grown = true;
    }
};

// Renderers lit by the volume in the hierarchy: the object's own components, then its children depth first.
void GatherProxyVolumeRenderers(GameObject& gameObject, dynamic_array<Renderer*>& out)
{
    // An inactive object contributes none of its renderers, yet the walk still goes on to its
    // children.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(Renderer::GetClassType()))
            continue;
        Renderer& renderer = static_cast<Renderer&>(component);
        const uint32_t usage = (renderer.GetFlags() & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
        if (gameObject.IsActive() && usage == kLightProbeUsageProxyVolume)
            out.push_back(&renderer);
    }
    Transform* transform = gameObject.GetTransformPtr();
    for (int32_t c = 0; transform && c < transform->GetChildrenCount(); ++c)
        if (Transform* child = transform->GetChild(c))
            GatherProxyVolumeRenderers(child->GetGameObject(), out);
}

// Returns the box in the volume's local space when local is set, otherwise in world space; callers
// must pair the result with the matching matrix from ProxyVolumeBoundingMatrix.
AABB AutomaticProxyVolumeBox(LightProbeProxyVolume& volume, bool local, Transform& transform)
{
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    GatherProxyVolumeRenderers(*volume.gameObject, renderers);
    ProxyVolumeMinMax box;
    const Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    for (Renderer* renderer : renderers)
    {
        const AABB& world = renderer->GetWorldAABB();
        // Renderers with next to no size, an extent shorter than about 0.00035, are left out so
        // that an empty renderer can't stretch the box to its position.
        if (SqrMagnitude(world.m_Extent) <= 1.1920929e-7f)
            continue;
        if (local)
        {
            AABB transformed;
            TransformAABB(world, worldToLocal, transformed);
            box.Grow(transformed);
        }
        else
            box.Grow(world);
    }
    // With nothing to enclose, the inverted infinities must not reach the arithmetic below; a unit
    // cube at the object stands in.
    if (!box.grown)
        return AABB(local ? Vector3f(0, 0, 0) : transform.GetPosition(), Vector3f(0.5f, 0.5f, 0.5f));
    // Corners become centre and half size: min -1 and max 3 on an axis give centre 1 and extent 2.
    return AABB((box.max + box.min) * 0.5f, (box.max - box.min) * 0.5f);
}

// Decides whether a detected change may mark a volume dirty. While the world plays, only refresh
// mode 0 reacts to changes; mode 1 is instead resampled by every enabled Update, and other modes
// keep their textures unless something else makes them due.
bool ProxyVolumeRefreshesOnChange(const LightProbeProxyVolume& volume, bool worldPlaying)
{
    return !worldPlaying || volume.refreshMode == 0;
}

// Maps the space in which the volume's box is kept to world space. Automatic world boxes are there
// already, and a custom box is stored around zero, so its origin has to come in through this
// matrix.
Matrix4x4f ProxyVolumeBoundingMatrix(const LightProbeProxyVolume& volume, Transform& transform)
{
    if (volume.boundingBoxMode == kProxyVolumeAutomaticWorld)
        return Matrix4x4f::identity;
    Matrix4x4f matrix = transform.GetLocalToWorldMatrix();
    if (volume.boundingBoxMode == kProxyVolumeCustom)
        matrix.Translate(volume.customBoxOrigin);
    return matrix;
}

void UpdateProxyVolumeBox(LightProbeProxyVolume& volume, Transform& transform, bool worldPlaying)
{
    // An infinite x size means the custom box was not set yet. It is measured once from the
    // renderers and written back, and the finite size then keeps this branch from running again.
    if (volume.boundingBoxMode == kProxyVolumeCustom && std::isinf(volume.customBoxSize.x))
    {
        const AABB automatic = AutomaticProxyVolumeBox(volume, true, transform);
        volume.customBoxSize = automatic.m_Extent * 2.0f;
        volume.customBoxOrigin = automatic.m_Center;
    }
    AABB box;
    if (volume.boundingBoxMode == kProxyVolumeCustom)
        box = AABB(Vector3f(0, 0, 0), volume.customBoxSize * 0.5f);
    else
        box = AutomaticProxyVolumeBox(volume, volume.boundingBoxMode == kProxyVolumeAutomaticLocal, transform);
    volume.boxCenter = box.m_Center;
    volume.boxExtents = box.m_Extent;
    AABB world;
    TransformAABB(box, ProxyVolumeBoundingMatrix(volume, transform), world);
    const float stored[6] = {world.m_Center.x, world.m_Center.y, world.m_Center.z, world.m_Extent.x, world.m_Extent.y, world.m_Extent.z};
    // Exact comparison is enough, as an unmoved volume yields the same six floats again. The flag
    // is only ever raised here, so a change noticed earlier is not lost.
    if (!std::equal(stored, stored + 6, volume.lastWorldBox) && ProxyVolumeRefreshesOnChange(volume, worldPlaying))
        volume.dirty = true;
    std::copy(stored, stored + 6, volume.lastWorldBox);
}

void UpdateProxyVolumeResolution(LightProbeProxyVolume& volume, Transform& transform, bool worldPlaying)
{
    Vector3f size = volume.boxExtents * 2.0f;
    if (volume.boundingBoxMode != kProxyVolumeAutomaticWorld)
    {
        // Box extents outside automatic world mode are in local units, so the scale turns them
        // into sizes that suit a density per world unit. The absolute value keeps a mirrored axis
        // positive: size 4 at scale -2 counts as 8.
        const Vector3f scale = transform.GetLocalScale();
        size = Vector3f(size.x * std::fabs(scale.x), size.y * std::fabs(scale.y), size.z * std::fabs(scale.z));
    }
    const float sizes[3] = {size.x, size.y, size.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        uint32_t count = 1;
        if (volume.resolutionMode == 1)
            count = static_cast<uint32_t>(std::max(volume.customResolution[axis], 1));
        else
            count = ComputeProxyVolumeCellCount(sizes[axis], volume.probeDensity);
        if (count != volume.resolution[axis] && ProxyVolumeRefreshesOnChange(volume, worldPlaying))
            volume.dirty = true;
        // Caps custom and computed counts alike, which bounds the texture size and the product of
        // the three axes taken in SampleProxyVolume.
        volume.resolution[axis] = std::min(count, kProxyVolumeMaxCells);
    }
}

Texture3D* FindProxyVolumeTexture(int32_t instanceID)
{
    // Volumes keep instance ids rather than pointers, so the lookup is repeated at each use and
    // callers must accept null.
    return dynamic_cast<Texture3D*>(ResolvePPtrInstanceID(instanceID));
}

void DestroyProxyVolumeTexture(int32_t& instanceID)
{
    if (Texture3D* texture = FindProxyVolumeTexture(instanceID))
        DestroySingleObject(texture);
    // The slot is cleared even when no texture was found, because Update reads a nonzero realtime
    // id as an existing texture.
    instanceID = 0;
}

int32_t CreateProxyVolumeTexture(const char* name, uint32_t width, uint32_t height, uint32_t depth)
{
    Texture3D* texture = NewRegisteredObject<Texture3D>();
    texture->Reset();
    texture->SetName(name);
    texture->SetHideFlags(kProxyVolumeHideFlags);
    if (!texture->InitializeStorage(static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(depth),
                                    kProxyVolumeTextureFormat, 0, 1))
    {
        // A texture without storage is destroyed at once, and the caller stores 0, the same value
        // an emptied slot holds.
        DestroySingleObject(texture);
        return 0;
    }
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    return texture->GetInstanceID();
}

// Both textures of the pair have to exist with the wanted size; one missing or outdated half is
// enough to have the pair rebuilt.
bool ProxyVolumePairMatches(const int32_t ids[2], uint32_t width, uint32_t height, uint32_t depth)
{
    for (int i = 0; i < 2; ++i)
    {
        const Texture3D* texture = FindProxyVolumeTexture(ids[i]);
        if (!texture || static_cast<uint32_t>(texture->GetDataWidth()) != width || static_cast<uint32_t>(texture->GetDataHeight()) != height ||
            static_cast<uint32_t>(texture->GetImageCount()) != depth)
            return false;
    }
    return true;
}

void EnsureProxyVolumePair(int32_t ids[2], const char* name, uint32_t width, uint32_t height, uint32_t depth)
{
    if (ProxyVolumePairMatches(ids, width, height, depth))
        return;
    // Both halves are replaced together, so flipping currentPair never switches to a texture of
    // another size. New textures hold no samples yet, so the caller has to fill the half it will
    // show.
    for (int i = 0; i < 2; ++i)
    {
        DestroyProxyVolumeTexture(ids[i]);
        ids[i] = CreateProxyVolumeTexture(name, width, height, depth);
    }
}

// One colour's texel: the linear band and the constant band with the c6 correction.
void WriteProxyVolumeColorTexel(float* texel, const SphericalHarmonicsL2& sh, int channel)
{
    // Coefficients 1, 2 and 3 are the y, z and x terms in the usual order, so reading 3, 1, 2
    // stores them as x, y, z.
    texel[0] = sh.GetCoefficient(channel, 3);
    texel[1] = sh.GetCoefficient(channel, 1);
    texel[2] = sh.GetCoefficient(channel, 2);
    texel[3] = sh.GetCoefficient(channel, 0) - sh.GetCoefficient(channel, 6);
}

// Shared by all sampling jobs, which only read it and write through its two texel pointers. One
// set of harmonics serves every cell.
struct ProxyVolumeSampling
{
    SphericalHarmonicsL2 sh;
    float* combined = nullptr;
    float* realtime = nullptr;
    uint32_t resolution[3] = {1, 1, 1};
    uint32_t cellCount = 0;
};

// Cells are numbered x fastest, then y, then z; each job writes only its own 64 cells' texels.
void SampleProxyVolumeCells(void* userData, uint32_t job)
{
    ProxyVolumeSampling& s = *static_cast<ProxyVolumeSampling*>(userData);
    const uint32_t X = s.resolution[0], Y = s.resolution[1];
    // The last job may be short: 100 cells at 64 per job give cells 0 to 63 to job 0 and 64 to 99
    // to job 1.
    const uint32_t end = std::min((job + 1) * kProxyVolumeCellsPerJob, s.cellCount);
    for (uint32_t cell = job * kProxyVolumeCellsPerJob; cell < end; ++cell)
    {
        // With X = 4 and Y = 2, cell 13 splits into x = 1, y = 3 % 2 = 1 and z = 13 / 8 = 1.
        const uint32_t x = cell % X, y = (cell / X) % Y, z = cell / (X * Y);
        // Counted in texels. A texture row is 4 * X wide and holds four blocks side by side: red,
        // green, blue and occlusion. For the cell above, row is (1 * 2 + 1) * 16 = 48, so its
        // texels are 49, 53, 57 and 61; the factor 4 below turns texels into floats.
        const size_t row = (static_cast<size_t>(z) * Y + y) * 4 * X;
        for (float* data : {s.combined, s.realtime})
        {
            // The realtime pointer is null when the volume has no realtime textures.
            if (!data)
                continue;
            for (int channel = 0; channel < 3; ++channel)
                WriteProxyVolumeColorTexel(data + (row + channel * X + x) * 4, s.sh, channel);
            float* occlusion = data + (row + 3 * X + x) * 4;
            std::fill(occlusion, occlusion + 4, 1.0f);
        }
    }
}

float* ProxyVolumeTexels(int32_t instanceID)
{
    Texture3D* texture = FindProxyVolumeTexture(instanceID);
    // The float view requires that kProxyVolumeTextureFormat store four 32-bit floats per texel;
    // another format would need new texel writing and offsets as well.
    return texture ? reinterpret_cast<float*>(texture->GetPixelDataForWrite()) : nullptr;
}

// Fills the half that currentPair names, so the textures must already match the volume's
// resolution and the flip must already be done. Only processor memory is written;
// UploadProxyVolumePair has to follow.
void SampleProxyVolume(LightProbeProxyVolume& volume, const SphericalHarmonicsL2& sh)
{
    ProxyVolumeSampling sampling;
    sampling.sh = sh;
    std::copy(volume.resolution, volume.resolution + 3, sampling.resolution);
    sampling.cellCount = volume.resolution[0] * volume.resolution[1] * volume.resolution[2];
    sampling.combined = ProxyVolumeTexels(volume.textures[volume.currentPair]);
    sampling.realtime = ProxyVolumeTexels(volume.textures[2 + volume.currentPair]);
    if (!sampling.combined)
        return;
    // Rounds up so that a partial batch gets its own job: 100 cells give (100 + 63) / 64 = 2.
    const uint32_t jobs = (sampling.cellCount + kProxyVolumeCellsPerJob - 1) / kProxyVolumeCellsPerJob;
    if (!GetJobQueue())
    {
        // Without a job queue the same batches run in turn on the calling thread, with the same
        // result.
        for (uint32_t job = 0; job < jobs; ++job)
            SampleProxyVolumeCells(&sampling, job);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &SampleProxyVolumeCells, &sampling, jobs, nullptr);
    // The jobs hold a pointer to the local sampling struct, so they must finish before it goes out
    // of scope, and before the texels are uploaded.
    SyncFence(fence);
}

void UploadProxyVolumePair(const LightProbeProxyVolume& volume)
{
    for (int32_t id : {volume.textures[volume.currentPair], volume.textures[2 + volume.currentPair]})
        if (Texture3D* texture = FindProxyVolumeTexture(id))
            texture->UploadPixelsToDevice();
}

LightProbeProxyVolumeRenderData MakeProxyVolumeRecord(const LightProbeProxyVolume& volume, Transform& transform, bool enabled,
                                                      uint32_t default3DTexture)
{
    LightProbeProxyVolumeRenderData record;
    const Texture3D* combined = FindProxyVolumeTexture(volume.textures[volume.currentPair]);
    const Texture3D* realtime = FindProxyVolumeTexture(volume.textures[2 + volume.currentPair]);
    // A disabled volume or a missing texture falls back to the default 3D texture, so the record
    // still names something to bind.
    record.combinedTexture = enabled && combined ? combined->GetTextureID() : default3DTexture;
    record.realtimeTexture = enabled && realtime ? realtime->GetTextureID() : default3DTexture;
    // The width counts all four blocks: 8 cells along x make 32 texels and a texel size of 1/32.
    record.texelSize = enabled && combined ? 1.0f / static_cast<float>(combined->GetDataWidth()) : 1.0f;
    Vector3f extents = volume.boxExtents;
    // Enlarges the box so that the outermost cell centres lie on the faces of the original one.
    // Extent 3 with 4 cells becomes 3 * 4 / 3 = 4; the cells are then 2 wide, with centres at -3,
    // -1, 1 and 3. A single cell is left alone, as n - 1 would be zero.
    if (volume.probePositionMode == 0)
    {
        float* axes[3] = {&extents.x, &extents.y, &extents.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            const uint32_t n = volume.resolution[axis];
            if (n > 1)
                *axes[axis] *= static_cast<float>(n) / static_cast<float>(n - 1);
        }
    }
    record.boxCenter = volume.boxCenter;
    record.boxExtents = extents;
    record.worldToVolume = transform.GetWorldToLocalMatrix();
    if (volume.boundingBoxMode == kProxyVolumeCustom)
    {
        // Undoes the translation from ProxyVolumeBoundingMatrix: a point goes to local space first
        // and then has the custom origin subtracted, which matches a box centred on zero.
        Matrix4x4f offset;
        offset.SetTranslate(-volume.customBoxOrigin);
        MultiplyMatrices4x4(offset, record.worldToVolume);
        record.worldToVolume = offset;
    }
    record.localSpace = volume.boundingBoxMode != kProxyVolumeAutomaticWorld;
    record.perObjectSH = volume.quality == 1;
    return record;
}

void OnProxyVolumeLightProbesChanged()
{
    if (gProxyVolumeManager)
        gProxyVolumeManager->OnLightProbesChanged(false);
}

void CreateProxyVolumeManager(void*)
{
    // Leaving early also keeps the probe callback from being registered a second time.
    if (gProxyVolumeManager)
        return;
    gProxyVolumeManager = new LightProbeProxyVolumeManager();
    GlobalCallbacks::Get().lightProbesChanged.Register(&OnProxyVolumeLightProbesChanged);
}

void DestroyProxyVolumeManager(void*)
{
    // Unregistered first, so no probe change is delivered while the manager is being deleted.
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&OnProxyVolumeLightProbesChanged);
    delete gProxyVolumeManager;
    gProxyVolumeManager = nullptr;
}
} // namespace

bool IsLightProbeProxyVolumeSupported(int32_t deviceType, const GraphicsCaps& caps)
{
    static const int32_t kSupportedDevices[] = {2, 18, 17, 14, 13, 21, 16, 23, 22};
    if (std::find(std::begin(kSupportedDevices), std::end(kSupportedDevices), deviceType) == std::end(kSupportedDevices))
        return false;
    // The format is checked for sampling because every volume texture is created with it; 3D
    // textures alone are not enough.
    return caps.has3DTexture && caps.IsFormatSupported(kProxyVolumeTextureFormat, FormatUsage::kSample);
}

// Turns a world size and a density into the nearest power of two, with ties going up. Size 10 at
// density 0.5 rounds to 5, which is 1 from 4 and 3 from 8, so the result is 4; size 12 gives 6,
// halfway between, and yields 8.
uint32_t ComputeProxyVolumeCellCount(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const double scaled = std::trunc(static_cast<double>(size) * d + 0.5);
    // Written as a negated comparison so that a NaN also ends up as one cell and never reaches the
    // integer conversion.
    if (!(scaled >= 2.0))
        return 1;
    // Past the cap the count is capped anyway; this keeps the search finite.
    const uint32_t u = static_cast<uint32_t>(std::min(scaled, 1048576.0));
    uint32_t p = 1;
    // Afterwards p is the smallest power of two not below u, and p / 2 lies below u, so neither
    // unsigned difference below can wrap.
    while (p < u)
        p <<= 1;
    const uint32_t count = (u - p / 2) < (p - u) ? p / 2 : p;
    return count < 2 ? 1 : count;
}

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer), m_RenderData(kMemRenderer)
{
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager() = default;

// Keeps a plain pointer without owning the volume, so Remove must be called before the volume goes
// away. The volume gets its index only in the next Update.
void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    LightProbeProxyVolume** found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (found != m_Volumes.end())
        m_Volumes.erase(found);
    // The textures go even if the volume was not in the list. Volumes behind it keep their old
    // index, which still fits m_RenderData until the next Update renews both.
    for (int32_t& id : volume.textures)
        DestroyProxyVolumeTexture(id);
    volume.index = -1;
}

// Only marks volumes; no texture is touched before the next Update. With worldPlaying false, every
// volume is marked whatever its refresh mode.
void LightProbeProxyVolumeManager::OnLightProbesChanged(bool worldPlaying)
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (ProxyVolumeRefreshesOnChange(*volume, worldPlaying))
            volume->dirty = true;
}

LightProbeProxyVolumeEnvironment LightProbeProxyVolumeManager::GatherEnvironment()
{
    LightProbeProxyVolumeEnvironment environment;
    const LightProbes* probes = GetLightProbes();
    environment.lightProbesPresent = probes && probes->GetProbeCount() > 0;
    if (IsGfxDeviceCreated())
        environment.supported = IsLightProbeProxyVolumeSupported(GetGfxDevice().GetRenderer(), GetGraphicsCaps());
    if (const GraphicsSettings* settings = GetGraphicsSettings())
        environment.tierEnabled = settings->GetTierSettings(GetGraphicsCaps().activeTier).enableLPPV;
    const SphericalHarmonicsL2 ambient = GetRenderSettingsAmbientProbe();
    // 27 floats are nine coefficients for each of three colours.
    std::copy(ambient.sh, ambient.sh + 27, environment.ambient.sh);
    return environment;
}

void LightProbeProxyVolumeManager::Refresh()
{
    Refresh(GatherEnvironment());
}

void LightProbeProxyVolumeManager::Refresh(const LightProbeProxyVolumeEnvironment& environment)
{
    // Until Update fills the records again, GetRenderData answers every index with the default
    // record.
    m_RenderData.clear();
    m_Enabled = environment.lightProbesPresent && environment.supported && environment.tierEnabled;
}

void LightProbeProxyVolumeManager::Update()
{
    Update(GatherEnvironment());
}

void LightProbeProxyVolumeManager::Update(const LightProbeProxyVolumeEnvironment& environment)
{
    Refresh(environment);
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolume& volume = *m_Volumes[i];
        volume.index = static_cast<int16_t>(i);
        Transform* transform = volume.gameObject ? volume.gameObject->GetTransformPtr() : nullptr;
        if (!transform)
        {
            // A volume without a transform still takes a slot; skipping it would shift the records
            // behind it away from their volumes' indices.
            m_RenderData.push_back(m_DefaultRecord);
            continue;
        }
        // The box comes first, because the resolution is computed from its extents, and both may
        // set the dirty flag tested below.
        UpdateProxyVolumeBox(volume, *transform, environment.worldPlaying);
        UpdateProxyVolumeResolution(volume, *transform, environment.worldPlaying);
        const bool hasRealtime = volume.textures[2 + volume.currentPair] != 0;
        // Sampling is due when realtime textures exist without realtime GI or the other way round,
        // when the volume refreshes on every update, or when a change was noted. A dirty volume
        // stays dirty while the feature is disabled, so its change is picked up later.
        if (m_Enabled && (hasRealtime != environment.realtimeGI || volume.refreshMode == 1 || volume.dirty))
        {
            const uint32_t X = volume.resolution[0], Y = volume.resolution[1], Z = volume.resolution[2];
            // The texture is four times as wide as the cell grid, to hold the blocks
            // SampleProxyVolumeCells writes.
            EnsureProxyVolumePair(volume.textures, kCombinedSHName, 4 * X, Y, Z);
            if (environment.realtimeGI)
                EnsureProxyVolumePair(volume.textures + 2, kRealtimeSHName, 4 * X, Y, Z);
            else
            {
                DestroyProxyVolumeTexture(volume.textures[2]);
                DestroyProxyVolumeTexture(volume.textures[3]);
            }
            // Flipping before the sampling sends the new values to the half that the previous
            // records did not use.
            volume.currentPair ^= 1u;
            SampleProxyVolume(volume, environment.ambient);
            UploadProxyVolumePair(volume);
            volume.dirty = false;
        }
        // Built after the flip, so the record names the textures that were just filled.
        m_RenderData.push_back(MakeProxyVolumeRecord(volume, *transform, m_Enabled, environment.default3DTexture));
    }
}

const LightProbeProxyVolumeRenderData& LightProbeProxyVolumeManager::GetRenderData(int32_t index) const
{
    // Covers the -1 of the lookup methods as well as an index left over from a longer record list.
    if (index < 0 || static_cast<size_t>(index) >= m_RenderData.size())
        return m_DefaultRecord;
    return m_RenderData[static_cast<size_t>(index)];
}

int32_t LightProbeProxyVolumeManager::FindProxyVolumeIndex(const GameObject* gameObject, const GameObject* overrideObject) const
{
    if (!m_Enabled)
        return -1;
    // The object's own volume wins; the override is searched only when the object carries none. A
    // null owner matches nothing.
    for (const GameObject* owner : {gameObject, overrideObject})
        for (const LightProbeProxyVolume* volume : m_Volumes)
            if (owner && volume->gameObject == owner)
                return volume->index;
    return -1;
}

int32_t LightProbeProxyVolumeManager::FindProxyVolumeForRenderer(const Renderer& renderer) const
{
    if (!m_Enabled || renderer.GetRendererData().GetLightProbeUsage() != kLightProbeUsageProxyVolume)
        return -1;
    const Object* override = ResolveLoadedObject(renderer.GetLightProbeVolumeOverride().GetInstanceID());
    // An override that resolves to something other than a GameObject is ignored, and the
    // renderer's own object is still tried.
    const GameObject* overrideObject = override && override->Is<GameObject>() ? static_cast<const GameObject*>(override) : nullptr;
    return FindProxyVolumeIndex(renderer.GetGameObjectPtr(), overrideObject);
}

int32_t LightProbeProxyVolumeManager::FindProxyVolumeForObject(int32_t instanceID) const
{
    if (!m_Enabled)
        return -1;
    const Object* object = ResolveLoadedObject(instanceID);
    const GameObject* gameObject = nullptr;
    if (object && object->Is<GameObject>())
        gameObject = static_cast<const GameObject*>(object);
    else if (object && object->Is<Component>())
        gameObject = static_cast<const Component*>(object)->GetGameObjectPtr();
    return gameObject ? FindProxyVolumeIndex(gameObject, nullptr) : -1;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    // Null before start-up and after shut-down; unlike GetLightManager, this does not create the
    // manager on demand.
    return gProxyVolumeManager;
}

void CopyProxyVolumeRecords(dynamic_array<LightProbeProxyVolumeRenderData>& destination, const LightProbeProxyVolumeManager& manager)
{
    destination = manager.GetRenderRecords();
}

static StaticInitCleanupEntry gProxyVolumeManagerStaticInit(&CreateProxyVolumeManager, &DestroyProxyVolumeManager, 0);
