/*
 * Draws every custom render texture that is due, once per frame. Textures arrive through queues,
 * which are emptied after each pass, and kept lists, which stay; all of them hold plain pointers,
 * so a texture must be removed before it dies. Update first settles changes and per-texture time
 * steps, since these can queue initialisations, then initialises, then updates. Each texture is
 * split into elements, a cube face or a volume slice, and each element is made the active target
 * before its material draws into it. When the device loses its content, the blit resources are
 * made anew and the registered textures queued again.
 */
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceContentLostCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr uint32_t kBlitMaterialHideFlags = 61;
constexpr uint8_t kCompareAlways = 8;
// Equal to CustomRenderTexture::kMaxZonesPerGroup, so a full group of prepared zones has exactly
// this many entries.
constexpr int32_t kZoneArrayLength = 16;
constexpr uint32_t kClearColor = 1;

CustomRenderTextureManager* gManager = nullptr;
ProfilerMarker gUpdateMarker(kProfilerCategoryRender, "CustomRenderTextures.Update");

struct PropertyNames
{
    ShaderPropertyID centers = PropertyIDFromName("CustomRenderTextureCenters");
    ShaderPropertyID sizesAndRotations = PropertyIDFromName("CustomRenderTextureSizesAndRotations");
    ShaderPropertyID primitiveIDs = PropertyIDFromName("CustomRenderTexturePrimitiveIDs");
    ShaderPropertyID parameters = PropertyIDFromName("CustomRenderTextureParameters");
    ShaderPropertyID info = PropertyIDFromName("_CustomRenderTextureInfo");
    ShaderPropertyID self2D = PropertyIDFromName("_SelfTexture2D");
    ShaderPropertyID self3D = PropertyIDFromName("_SelfTexture3D");
    ShaderPropertyID selfCube = PropertyIDFromName("_SelfTextureCube");
    ShaderPropertyID color = PropertyIDFromName("_Color");
    ShaderPropertyID mainTex = PropertyIDFromName("_MainTex");
};

const PropertyNames& Names()
{
    // Built on first use, so the property names are looked up then and not during static
    // initialisation.
    static const PropertyNames names;
    return names;
}

void RebuildOnContentLost()
{
    if (gManager)
        gManager->Rebuild();
}

void RemoveAll(dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool Contains(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

int32_t VolumeDepth(const CustomRenderTexture& texture)
{
    return texture.GetRenderTextureDesc().volumeDepth;
}

// Makes the element of the texture's draw target (or of the texture itself)
// the active target: a cube's face, a volume's slice.
void ActivateElement(CustomRenderTexture& texture, RenderTexture* target, int32_t element)
{
    const int32_t dimension = texture.GetTextureDimension();
    // Face -1 and slice 0 are passed for dimensions that have no such element; only one of the two
    // follows the element number.
    RenderTexture::SetActive(target, 0, dimension == kTexDimCube ? element : -1, dimension == kTexDim3D ? element : 0, 0);
}

// The values the shaders read about the element being drawn.
void SetElementValues(Material& material, const CustomRenderTexture& texture, int32_t element)
{
    const int32_t depth = VolumeDepth(texture);
    // In order: 1 for pixel zones, the element as a fraction of the depth, 1 for a volume. Slice 4
    // of a volume 16 deep gives 0.25; a depth of 0 gives 0 instead of a division by zero.
    const Vector4f parameters{texture.m_ZoneSpace == CustomRenderTexture::kZoneSpacePixel ? 1.0f : 0.0f,
                              depth != 0 ? float(element) / float(depth) : 0.0f,
                              texture.GetTextureDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f};
    material.SetVector(Names().parameters, parameters);
    material.SetVector(Names().info, Vector4f{float(texture.GetDataWidth()), float(texture.GetDataHeight()), float(depth), float(element)});
}

int32_t ElementCountToInitialize(const CustomRenderTexture& texture)
{
    switch (texture.GetTextureDimension())
    {
        case kTexDim2D: return 1;
        case kTexDimCube: return 6;
        // Volumes, and any other dimension, take one element per unit of depth; a negative depth
        // gives none.
        default: return std::max(VolumeDepth(texture), 0);
    }
}

bool UsesAny(const CustomRenderTexture& texture)
{
    return !texture.GetUsedTextures().empty();
}

bool Uses(const CustomRenderTexture& user, const CustomRenderTexture* used)
{
    return Contains(user.GetUsedTextures(), used);
}
} // namespace

void CustomRenderTextureManager::Create()
{
    if (gManager)
        return;
    // Memory and construction are separate steps, so Destroy has to run the destructor by hand and
    // free with the same label.
    void* memory = AllocateMemory(sizeof(CustomRenderTextureManager), alignof(CustomRenderTextureManager), kMemRenderer, 0, __FILE__,
                                  __LINE__);
    gManager = new (memory) CustomRenderTextureManager();
    GetDeviceContentLostCallbacks().Register(&RebuildOnContentLost);
}

void CustomRenderTextureManager::Destroy()
{
    if (!gManager)
        return;
    // The callback goes first, so a lost device can no longer reach a manager that is being taken
    // down.
    GetDeviceContentLostCallbacks().Unregister(&RebuildOnContentLost);
    CustomRenderTextureManager* manager = gManager;
    // Cleared before the destructor runs: whatever asks for the manager during destruction gets
    // null and leaves the lists alone.
    gManager = nullptr;
    manager->~CustomRenderTextureManager();
    FreeMemory(manager, kMemRenderer);
}

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return gManager;
}

CustomRenderTextureManager::CustomRenderTextureManager() = default;

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    // Only the blit material belongs to the manager. The textures in the lists are not owned and
    // stay alive.
    DestroySingleObject(m_BlitMaterial.Resolve());
}

void CustomRenderTextureManager::Register(CustomRenderTexture& texture)
{
    if (!Contains(m_Registered, &texture))
        m_Registered.push_back(&texture);
}

void CustomRenderTextureManager::Remove(CustomRenderTexture& texture)
{
    // Goes through every list, both change lists included, and drops repeated entries too; a
    // pointer left in one of them would be followed on a later frame.
    for (dynamic_array<CustomRenderTexture*>* list :
         {&m_Registered, &m_InitializeQueue, &m_KeptInitializeList, &m_UpdateQueue, &m_KeptUpdateList, &m_ChangeLists[0], &m_ChangeLists[1]})
        RemoveAll(*list, &texture);
}

void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture& texture, int32_t count)
{
    if (texture.m_UpdateMode == CustomRenderTexture::kModeRealtime)
        return;
    // Repeats are wanted here: a count of 3 puts the texture in three times, and it is then drawn
    // three times in one pass. A count of 0 or less queues nothing.
    for (int32_t i = 0; i < count; ++i)
        m_UpdateQueue.push_back(&texture);
}

void CustomRenderTextureManager::QueueInitialize(CustomRenderTexture& texture)
{
    // Unlike updates, initialisations are not repeated, since a second one would only produce the
    // same start content.
    if (texture.m_InitMode == CustomRenderTexture::kModeRealtime || Contains(m_InitializeQueue, &texture))
        return;
    m_InitializeQueue.push_back(&texture);
}

void CustomRenderTextureManager::KeepInitializing(CustomRenderTexture& texture)
{
    if (!Contains(m_KeptInitializeList, &texture))
        m_KeptInitializeList.push_back(&texture);
}

void CustomRenderTextureManager::KeepUpdating(CustomRenderTexture& texture)
{
    if (Contains(m_KeptUpdateList, &texture))
        return;
    m_KeptUpdateList.push_back(&texture);
    // A new member may read textures that are already listed, so the order is worked out again on
    // the next pass.
    m_SortKeptUpdateList = true;
}

void CustomRenderTextureManager::QueueChange(CustomRenderTexture& texture)
{
    m_ChangeLists[m_CurrentChangeList].push_back(&texture);
}

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerPtr();
    const int32_t frame = time ? time->GetFrameCount() : 0;
    // Several calls in one frame do the work once unless forced. Without a time manager the frame
    // number is 0 at every call.
    if (frame == m_LastFrame && !force)
        return;
    ProfilerAutoSample sample(gUpdateMarker);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(&gUpdateMarker);
    m_LastFrame = frame;

    if (!m_HasBlitResources)
        MakeBlitResources();
    // Handled before the time step; initialisations queued by either one are drawn in this same
    // pass.
    HandleChanges();
    const float deltaTime = time ? time->GetDeltaTime() : 0.0f;
    // Each step also creates the texture, prepares its zones and keeps its second buffer, all of
    // which the drawing below depends on.
    for (size_t i = 0; i < m_Registered.size(); ++i)
        m_Registered[i]->UpdateTime(deltaTime);

    // Initialisation precedes updating, so an update that reads earlier content starts from the
    // initialised one.
    InitializeList(m_InitializeQueue);
    InitializeList(m_KeptInitializeList);
    UpdateList(m_UpdateQueue, true);
    UpdateList(m_KeptUpdateList, m_SortKeptUpdateList);

    // The two queues are used up by one pass; the kept lists stay as they are and are drawn again
    // next frame.
    m_UpdateQueue.clear();
    m_InitializeQueue.clear();
    m_SortKeptUpdateList = false;
    device.EndProfileEvent(&gUpdateMarker);
}

void CustomRenderTextureManager::Rebuild()
{
    MakeBlitResources();
    static const Vector4f kZeroVectors[kZoneArrayLength] = {};
    static const float kZeroFloats[kZoneArrayLength] = {};
    for (size_t i = 0; i < m_Registered.size(); ++i)
    {
        CustomRenderTexture& texture = *m_Registered[i];
        if (Material* material = texture.m_Material.Resolve())
        {
            // Sets each array at its full length of 16 zeros, whereas later draws set only as many
            // entries as their group holds.
            material->SetVectorArray(Names().centers, kZeroVectors, kZoneArrayLength);
            material->SetVectorArray(Names().sizesAndRotations, kZeroVectors, kZoneArrayLength);
            material->SetFloatArray(Names().primitiveIDs, kZeroFloats, kZoneArrayLength);
        }
        // Lost content has to be made again from the start: one initialisation, then one update.
        // Textures in realtime mode are turned away by the queue functions, each for its own mode.
        QueueInitialize(texture);
        QueueUpdate(texture, 1);
    }
}

void CustomRenderTextureManager::MakeBlitResources()
{
    // The device's content is gone when this runs again: both are made anew.
    DestroySingleObject(m_BlitMaterial.Resolve());
    Shader* shader = FindBuiltinShaderByName("Hidden/BlitCopy");
    // Without the shader the material is null, and InitializeElement then skips its texture copy.
    m_BlitMaterial = PPtr<Material>(shader ? Material::CreateMaterial(shader, kBlitMaterialHideFlags) : nullptr);
    DepthStateDesc depth;
    // Drawing a zone neither writes depth nor is rejected by it, so overlapping zones simply cover
    // one another in drawing order.
    depth.depthWrite = 0;
    depth.depthFunc = kCompareAlways;
    m_DepthState = GetGfxDevice().CreateDepthState(depth);
    m_HasBlitResources = true;
}

void CustomRenderTextureManager::HandleChanges()
{
    // Handling may queue textures; they land in the other list and are
    // handled in the next round.
    while (!m_ChangeLists[m_CurrentChangeList].empty())
    {
        // The reference keeps naming the list being handled after the index flips, so QueueChange
        // appends to the other one and this list does not grow under the loop. The rounds end when
        // one queues nothing new.
        dynamic_array<CustomRenderTexture*>& handled = m_ChangeLists[m_CurrentChangeList];
        m_CurrentChangeList ^= 1;
        for (size_t i = 0; i < handled.size(); ++i)
            handled[i]->HandleChange();
        handled.clear();
    }
}

void CustomRenderTextureManager::InitializeList(const dynamic_array<CustomRenderTexture*>& textures)
{
    RenderTexture* previous = RenderTexture::GetActiveTargetOwner(0);
    bool doubleBuffered = false;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        CustomRenderTexture& texture = *textures[i];
        const int32_t elements = ElementCountToInitialize(texture);
        for (int32_t element = 0; element < elements; ++element)
        {
            // The draw target is the second buffer of a double-buffered texture, otherwise the
            // texture itself.
            ActivateElement(texture, texture.GetDrawTarget(), element);
            InitializeElement(texture, element);
            if (!texture.m_DoubleBuffered)
                continue;
            // The same element is drawn again into the texture itself, so both buffers start out
            // equal and the first sync does not bring in undefined content.
            ActivateElement(texture, &texture, element);
            InitializeElement(texture, element);
        }
        doubleBuffered |= texture.m_DoubleBuffered;
    }
    if (doubleBuffered)
        RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

void CustomRenderTextureManager::InitializeElement(CustomRenderTexture& texture, int32_t element)
{
    // The element is the active target: the blits draw into it as it stands.
    if (texture.m_InitSource == CustomRenderTexture::kInitSourceMaterial)
    {
        // When the source is a material but none is set, control falls through to the texture and
        // colour below.
        if (Material* material = texture.m_InitMaterial.Resolve())
        {
            SetElementValues(*material, texture, element);
            BlitWithMaterial(GetBlitPassContext(), nullptr, &texture, 0, *material, -1, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
            return;
        }
    }
    Texture* source = texture.m_InitTexture.Resolve();
    if (!source)
    {
        // Without a texture, the initial colour alone fills the element.
        GetGfxDevice().Clear(kClearColor, &texture.m_InitColor, 1.0f, 0);
        return;
    }
    Material* blit = m_BlitMaterial.Resolve();
    if (!blit)
        return;
    const ColorRGBAf& c = texture.m_InitColor;
    // The blit material is shared by all textures, so colour and source are set anew for each
    // element.
    blit->SetColor(Names().color, Vector4f{c.r, c.g, c.b, c.a});
    blit->SetTexture(Names().mainTex, source);
    BlitWithMaterial(GetBlitPassContext(), nullptr, &texture, 0, *blit, -1, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void CustomRenderTextureManager::GetUpdateSlices(const CustomRenderTexture& texture, int32_t& first, int32_t& last)
{
    const int32_t depth = VolumeDepth(texture);
    // Works from the zones as set, not the prepared ones. That gives the same slices, because
    // wrapped copies are shifted in x and y only.
    if (texture.m_Zones.empty())
    {
        first = 0;
        last = depth - 1;
        return;
    }
    // Normalised depths are scaled to slices; pixel zones already count in slices. With depth 32,
    // centre z 0.5 and size z 0.25 the lower edge is 12 and the extent 8, so slices 12 to 19 are
    // drawn.
    const float scale = texture.m_ZoneSpace == CustomRenderTexture::kZoneSpaceNormalized ? float(depth) : 1.0f;
    // One span covers all zones: zones over slices 2 to 3 and 10 to 11 give 2 to 11, the slices
    // between them included.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (const CustomRenderTextureZone& zone : texture.m_Zones)
    {
        // Truncated toward zero, each, as the zone's lower edge and extent.
        const double lower = std::trunc(double(zone.center.z - zone.size.z * 0.5f) * scale);
        const double extent = std::trunc(double(zone.size.z) * scale);
        // Infinite or NaN zones are left out; converting such a value to an integer has no defined
        // result.
        if (!std::isfinite(lower) || !std::isfinite(extent))
            continue;
        // Bounded before the conversion, so that neither the cast nor the sum of edge and extent
        // can overflow 64 bits.
        const int64_t from = int64_t(std::clamp(lower, -1e15, 1e15));
        const int64_t to = from + int64_t(std::clamp(extent, -1e15, 1e15));
        lowest = std::min(lowest, from);
        highest = std::max(highest, to);
    }
    // Zones reaching past the volume draw only the slices it has.
    first = int32_t(std::max<int64_t>(lowest, 0));
    // highest is one past the last slice, while the result is inclusive, hence the - 1.
    last = int32_t(std::min<int64_t>(highest, depth) - 1);
}

dynamic_array<CustomRenderTexture*> CustomRenderTextureManager::SortByDependency(const dynamic_array<CustomRenderTexture*>& textures)
{
    // Those that use nothing first, in list order; then each of the others
    // as soon as nothing it uses is still waiting (the first waiting one
    // when every one waits on another).
    dynamic_array<CustomRenderTexture*> sorted;
    dynamic_array<CustomRenderTexture*> waiting(kMemTempAlloc);
    // List order is kept within both groups, so textures without dependencies are drawn in the
    // order they were queued.
    for (CustomRenderTexture* texture : textures)
        (UsesAny(*texture) ? waiting : sorted).push_back(texture);
    while (!waiting.empty())
    {
        // Stays 0 when every texture is blocked, which breaks a circle at its first member and
        // makes sure each round removes one. For a list C, B, A where C uses B and B uses A, the
        // result is A, B, C.
        size_t pick = 0;
        for (size_t i = 0; i < waiting.size(); ++i)
        {
            // Compared by pointer, so neither a texture that reads itself nor a repeated entry of
            // it counts as blocking.
            const bool blocked = std::any_of(waiting.begin(), waiting.end(), [&](const CustomRenderTexture* other) {
                return other != waiting[i] && Uses(*waiting[i], other);
            });
            if (!blocked)
            {
                pick = i;
                break;
            }
        }
        sorted.push_back(waiting[pick]);
        waiting.erase(waiting.begin() + pick);
    }
    return sorted;
}

void CustomRenderTextureManager::UpdateList(const dynamic_array<CustomRenderTexture*>& list, bool sort)
{
    // Works on a copy in either case, so the member lists keep their order and cannot change under
    // the loop.
    const dynamic_array<CustomRenderTexture*> textures = sort ? SortByDependency(list) : list;
    RenderTexture* previous = RenderTexture::GetActiveTargetOwner(0);
    bool drew = false;
    for (CustomRenderTexture* entry : textures)
    {
        CustomRenderTexture& texture = *entry;
        // Only realtime textures wait for their period. UpdateTime has already added this frame's
        // time, so a period of 0.5 draws once at least 0.5 seconds have gathered, and a period of
        // 0 draws on every pass.
        if (texture.m_UpdateMode == CustomRenderTexture::kModeRealtime && texture.m_UpdatePeriod > texture.m_TimeSinceLastUpdate)
            continue;
        // Restarted from zero; time beyond the period is not carried over.
        texture.m_TimeSinceLastUpdate = 0.0f;
        // Brings the previous result into the texture before the second buffer is drawn over, so
        // the shader reads the latest content.
        texture.SyncDoubleBuffer();
        // An inclusive range: other dimensions keep 0 to 0 and draw one element, and a cube goes
        // up to face 5.
        int32_t first = 0, last = 0;
        if (texture.GetTextureDimension() == kTexDim3D)
            GetUpdateSlices(texture, first, last);
        else if (texture.GetTextureDimension() == kTexDimCube)
            last = 5;
        for (int32_t element = first; element <= last; ++element)
        {
            // Masked faces keep their content. A mask of 0x05 draws faces 0 and 2.
            if (texture.GetTextureDimension() == kTexDimCube && (texture.m_CubeFaceMask & (1u << element)) == 0)
                continue;
            ActivateElement(texture, texture.GetDrawTarget(), element);
            UpdateElement(texture, element);
            drew = true;
        }
        // Goes up once per entry that was due, not once per element, so a texture queued three
        // times counts three.
        ++texture.m_UpdateCount;
    }
    // The caller's target is put back only if an element was activated here.
    if (drew)
        RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

void CustomRenderTextureManager::UpdateElement(CustomRenderTexture& texture, int32_t element)
{
    Material* material = texture.m_Material.Resolve();
    // Leaves before any device state is touched.
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    // The viewport spans the whole element; the zones are placed by the shader from the arrays set
    // below.
    device.SetViewport(RectInt(0, 0, texture.GetDataWidth(), texture.GetDataHeight()));
    const int32_t dimension = texture.GetTextureDimension();
    const bool readsSelf = texture.m_DoubleBuffered;
    // At most one of the three slots gets the texture; the others are cleared, as the material may
    // hold a binding from an earlier draw. Only a double-buffered texture may be bound, because
    // its drawing goes to the second buffer and not into what the shader reads.
    material->SetTexture(Names().self2D, readsSelf && dimension == kTexDim2D ? &texture : nullptr);
    material->SetTexture(Names().self3D, readsSelf && dimension == kTexDim3D ? &texture : nullptr);
    material->SetTexture(Names().selfCube, readsSelf && dimension == kTexDimCube ? &texture : nullptr);
    SetElementValues(*material, texture, element);
    device.SetDepthState(m_DepthState);

    // Each group draws its run of the prepared zones; a group reaching past
    // the arrays draws the zones they hold.
    const size_t zones = std::min({texture.m_ZoneCenters.size(), texture.m_ZoneSizesAndRotations.size(), texture.m_ZonePrimitiveIDs.size()});
    size_t start = 0;
    for (size_t i = 0; i < texture.m_ZoneGroups.size(); ++i)
    {
        const CustomRenderTextureZoneGroup& group = texture.m_ZoneGroups[i];
        // UpdateList has synced before the first element, so the first group asks for no further
        // copy. A later group with the flag then reads what the groups before it drew.
        if (i > 0 && group.swapBefore)
            texture.SyncDoubleBuffer();
        // Cut to what remains in the arrays. With 20 zones in groups of 16 and 4, the second
        // starts at 16 and draws 4; if the arrays held only 18, it would draw 2. A negative count
        // becomes 0.
        const size_t count = std::min<size_t>(size_t(std::max(group.zoneCount, 0)), zones - std::min(start, zones));
        const int32_t pass = group.pass == -1 ? texture.m_ShaderPass : group.pass;
        material->SetVectorArray(Names().centers, texture.m_ZoneCenters.data() + start, int32_t(count));
        material->SetVectorArray(Names().sizesAndRotations, texture.m_ZoneSizesAndRotations.data() + start, int32_t(count));
        material->SetFloatArray(Names().primitiveIDs, texture.m_ZonePrimitiveIDs.data() + start, int32_t(count));
        material->SetPassInShader(pass, 0);
        // No vertex buffer is bound: each zone is two triangles, 6 vertices that the vertex shader
        // places by their index, so a full group of 16 draws 96.
        device.DrawNullGeometry(kPrimitiveTriangles, int32_t(6 * count), 1);
        // Moves on by the zones drawn, so the next group begins where this one ended; the groups
        // must therefore stay in the order of the arrays.
        start += count;
    }
}
