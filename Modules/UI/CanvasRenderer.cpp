/*
 * Holds what one UI element is drawn with and copies changes to it into the element lists of its
 * canvas. Setters store a value and, mostly through MarkChanged, collect bits in m_ChangeBits and
 * put the renderer on its canvas's dirty list. SyncDirtyElements later turns those bits into
 * writes to the main element and, when bound, the pop element, then clears them. Transform and
 * hierarchy events come in through the dispatch systems and messages set up by the class hooks,
 * and end in the same bits or in order-dirty flags on a list. Nothing is written to an element
 * until BindElement has bound the main handle; until then the bits pile up.
 */
#include "Modules/UI/CanvasRenderer.h"
#include <algorithm>
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

namespace UI
{
namespace
{
const char kCanvasRendererSourceFile[] = "Modules/UI/CanvasRenderer";
constexpr uint32_t kCullTransparentMeshMetaFlags = 0x800000;
constexpr int32_t kRendererAwakeFromLoadFile = 1;
constexpr int32_t kRendererAwakeFromEditorChange = 8;
// An element counts as flat when both ends of its depth range in canvas space lie within this
// distance of the plane z = 0.
constexpr float kFlatCanvasDepth = 0.001f;

Type gCanvasRendererType;
// A negative index means not registered. Initialize registers only in that state, and the other
// users test for it before passing the index on or shifting by it.
int32_t gRendererTRSSystem = -1;
int32_t gRendererSiblingSystem = -1;
int32_t gRendererParentSystem = -1;

// Renderer instance ids on the transforms, taken before handling because handlers send messages.
void CollectRendererIDs(const TransformAccess* accesses, uint64_t count, dynamic_array<int32_t>& ids)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        // Transforms without a renderer are left out, so the list can be shorter than the input.
        // Ids are appended, never replaced.
        if (Component* renderer = gameObject ? gameObject->QueryComponentByType(&gCanvasRendererType) : nullptr)
            ids.push_back(renderer->GetInstanceID());
    }
}

// Resolves an id at the moment of use, because handling an earlier id may have destroyed this
// renderer. Gives null if the object is gone or is of another type.
CanvasRenderer* RendererFromID(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object && object->Is<CanvasRenderer>() ? static_cast<CanvasRenderer*>(object) : nullptr;
}

void OnRendererParentHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectRendererIDs(accesses, count, ids);
    for (const int32_t id : ids)
    {
        if (CanvasRenderer* renderer = RendererFromID(id))
            renderer->ReattachToCanvas();
    }
}

// The unchecked cast here and in the next function holds because both callbacks are registered for
// gCanvasRendererType only.
void OnRendererCanvasHierarchyMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}

void OnRendererCanvasGroupMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

Vector3f TransformCanvasPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyPoint3(p);
}
} // namespace

// Ties the class to the transform dispatchers and the message handler: once for the class in
// Initialize and Cleanup, and per transform in SetInterest.
struct CanvasRendererClassHooks
{
    static void Initialize()
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        if (gRendererTRSSystem < 0)
            gRendererTRSSystem = dispatch.RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem", 7);
        if (gRendererSiblingSystem < 0)
            gRendererSiblingSystem = dispatch.RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem", 1u << kTransformChangeSiblingOrder);
        // This system is registered for the component type and calls back by itself. The two above
        // are polled by ProcessCanvasRendererChanges and need SetInterest for each transform.
        if (gRendererParentSystem < 0)
            gRendererParentSystem = GetTransformHierarchyChangeDispatch().RegisterSystemForType(
                "gCanvasRendererParentHierarchyChangeSystem", &gCanvasRendererType, kHierarchyChangeParent, &OnRendererParentHierarchyChanged);
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(&gCanvasRendererType, kOnCanvasGroupChanged, &OnRendererCanvasGroupMessage, nullptr);
        handler.RegisterMessageCallback(&gCanvasRendererType, kOnCanvasHierarchyChanged, &OnRendererCanvasHierarchyMessage, nullptr);
    }

    static void Cleanup()
    {
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        {
            dispatch->UnregisterSystem(gRendererTRSSystem);
            dispatch->UnregisterSystem(gRendererSiblingSystem);
        }
        if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
            hierarchy->UnregisterSystem(gRendererParentSystem);
        // Back to -1, so that a later Initialize registers anew and nobody uses a stale index.
        gRendererTRSSystem = gRendererSiblingSystem = gRendererParentSystem = -1;
    }

    // Without a transform, dispatcher or hierarchy there is nothing to switch, and the call
    // returns quietly.
    static void SetInterest(CanvasRenderer& renderer, bool interested)
    {
        Transform* transform = renderer.GetTransform();
        TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
        if (!transform || !dispatch)
            return;
        const TransformAccess access = transform->GetTransformAccess();
        if (!access.hierarchy)
            return;
        if (gRendererTRSSystem >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, gRendererTRSSystem, interested);
        if (gRendererSiblingSystem >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, gRendererSiblingSystem, interested);
    }
};

// Polls both transform systems and hands their changes to the renderers. A new sibling order only
// flags the element order of the list, while a moved transform goes through OnTransformChanged and
// ends in change bits.
void ProcessCanvasRendererChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    if (gRendererSiblingSystem >= 0)
    {
        dispatch->GetChangedTransforms(gRendererSiblingSystem, changed);
        CollectRendererIDs(changed.data(), changed.size(), ids);
        for (const int32_t id : ids)
        {
            // An unbound renderer is in no list, so there is no order to flag.
            if (CanvasRenderer* renderer = RendererFromID(id); renderer && renderer->GetHandle(CanvasRenderer::kMainElement).IsBound())
                renderer->GetHandle(CanvasRenderer::kMainElement).list->SetFlags(kCanvasElementOrderDirty);
        }
    }
    if (gRendererTRSSystem >= 0)
    {
        // CollectRendererIDs appends, so without this the renderers from the sibling pass would
        // also be treated as moved.
        ids.clear();
        dispatch->GetChangedTransforms(gRendererTRSSystem, changed);
        CollectRendererIDs(changed.data(), changed.size(), ids);
        for (const int32_t id : ids)
        {
            if (CanvasRenderer* renderer = RendererFromID(id))
                renderer->OnTransformChanged(true);
        }
    }
}

// The local bounds start inverted, with the minimum at plus and the maximum at minus infinity.
// WriteElement reads that as an empty box, and ReleaseMesh returns to the same state.
CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_MeshData(nullptr), m_LocalMin(INFINITY, INFINITY, INFINITY),
      m_LocalMax(-INFINITY, -INFINITY, -INFINITY), m_MaterialIDs(kMemRenderer), m_PopMaterialIDs(kMemRenderer), m_MainTextureID(0),
      m_AlphaTextureID(0), m_TexelSize{0.0f, 0.0f}, m_TextureWidth(0.0f), m_TextureHeight(0.0f), m_AlphaOnly(0), m_ChangeBits(0), m_Cull(0),
      m_CullTransparentMesh(0), m_ClipEnabled(0), m_ClipRect(0.0f, 0.0f, 0.0f, 0.0f), m_HasPopInstruction(0), m_CanvasID(0),
      m_VertexContribution(0), m_IndexContribution(0), m_Registered(0)
{
}

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMesh();
}

QUARN_IMPLEMENT_CLASS(CanvasRenderer, Component, 222, .classNamespace = "UI",
                      .initializeClass = &CanvasRendererClassHooks::Initialize,
                      .cleanupClass = &CanvasRendererClassHooks::Cleanup)

template <class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    // The member is an integer but is transferred as a bool, hence the local copy. After the
    // transfer it is exactly 0 or 1.
    bool cullTransparent = m_CullTransparentMesh != 0;
    transfer.Transfer(cullTransparent, "m_CullTransparentMesh", kCullTransparentMeshMetaFlags);
    m_CullTransparentMesh = cullTransparent ? 1 : 0;
}

Transform* CanvasRenderer::GetTransform() const
{
    return GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
}

// The canvas is kept as an instance id, not a pointer, so a destroyed canvas gives null here
// instead of a dangling pointer.
Canvas* CanvasRenderer::GetCanvas() const
{
    Object* object = m_CanvasID ? Object::IDToPointer(m_CanvasID) : nullptr;
    return object && object->Is<Canvas>() ? static_cast<Canvas*>(object) : nullptr;
}

void CanvasRenderer::MarkChanged(uint16_t bits)
{
    // The bits are stored even with no manager or canvas, so a change made before the renderer has
    // a canvas is not lost. Only the entry in the dirty list needs both.
    m_ChangeBits |= bits;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        if (Canvas* canvas = GetCanvas())
            manager->AddDirtyRenderer(canvas, this);
}

// Setters ------------------------------------------------------------------------------

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (color.r != m_Color.r || color.g != m_Color.g || color.b != m_Color.b || color.a != m_Color.a)
        m_Color = color;
    // Marked even when the colour is the same, unlike the setters that return early.
    MarkChanged(kSetColorBits);
}

// Gives up this renderer's reference and empties the bounds. It marks nothing, so a caller that
// wants elements updated must do that itself. A written element holds its own reference, taken in
// WriteElement.
void CanvasRenderer::ReleaseMesh()
{
    if (m_MeshData)
        m_MeshData->Release();
    m_MeshData = nullptr;
    m_LocalMin = Vector3f(INFINITY, INFINITY, INFINITY);
    m_LocalMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old mesh goes first in every case. A null or unreadable mesh therefore leaves the
    // renderer with no mesh and empty bounds, and the mark at the end passes that on to the
    // element.
    ReleaseMesh();
    if (mesh && mesh->GetIsReadable())
    {
        // The acquired reference belongs to this renderer until ReleaseMesh gives it back.
        m_MeshData = mesh->AcquireSharedMeshData();
        m_LocalMin = mesh->GetBounds().GetMin();
        m_LocalMax = mesh->GetBounds().GetMax();
        // The mesh is still accepted. RecountContributions and WriteElement stop at
        // kMaxCanvasMaterialSlots, so the extra submeshes are neither counted nor copied.
        if (mesh->GetSubMeshCount() > kMaxCanvasMaterialSlots)
        {
            char message[512];
            snprintf(message, sizeof(message), "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(),
                     kMaxCanvasMaterialSlots);
            LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kCanvasRendererSourceFile, __LINE__);
            entry.instanceID = mesh->GetInstanceID();
            SubmitLogEntry(entry);
        }
    }
    else if (mesh)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Mesh '%s' is not readable and can not be used. The CanvasRenderer requires read access to the mesh.", mesh->GetName());
        LogEntry entry = MakeLogEntry(message, kLogModeError, kCanvasRendererSourceFile, __LINE__);
        entry.instanceID = mesh->GetInstanceID();
        SubmitLogEntry(entry);
    }
    MarkChanged(kSetMeshBits);
}

void CanvasRenderer::ResizeMaterials(dynamic_array<int32_t>& ids, int32_t count)
{
    // A negative count is not a size: it empties the list.
    const uint64_t size = count > 0 ? static_cast<uint64_t>(count) : 0;
    // Added slots start at 0, which stands for no material. The mark below follows even when the
    // size stays the same.
    if (size != ids.size())
        ids.resize(size, 0);
    MarkChanged(kSetMaterialBits);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    ResizeMaterials(m_MaterialIDs, count);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    ResizeMaterials(m_PopMaterialIDs, count);
}

void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& ids, Material* material, int32_t index)
{
    // Slots are not grown here, so the matching count setter has to run before a material can be
    // stored.
    if (index < 0 || static_cast<uint64_t>(index) >= ids.size())
    {
        LogEntry entry = MakeLogEntry("Failed setting material. Index is out of bounds.", kLogModeError, kCanvasRendererSourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return;
    }
    const int32_t id = material ? material->GetInstanceID() : 0;
    Object* old = ids[index] ? Object::IDToPointer(ids[index]) : nullptr;
    ids[index] = id;
    // Objects are compared, not ids. If the old id no longer resolves and null is set, both sides
    // are null: the slot is zeroed but nothing is marked.
    if (old != static_cast<Object*>(material))
        MarkChanged(kSetMaterialBits);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_MaterialIDs, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_PopMaterialIDs, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const int32_t id = texture ? static_cast<int32_t>(texture->GetTextureID()) : 0;
    // Set only for a texture whose type is exactly Texture2D and whose format is Alpha8. A texture
    // of any other type gives 0 without the cast being made.
    const uint8_t alphaOnly =
        texture && texture->GetType() == Texture2D::GetClassType() && static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
    const bool changed = id != m_MainTextureID || alphaOnly != m_AlphaOnly;
    m_MainTextureID = id;
    m_AlphaOnly = alphaOnly;
    if (texture)
    {
        const Vector2f texel = texture->GetTexelSize();
        m_TexelSize[0] = texel.x;
        m_TexelSize[1] = texel.y;
        m_TextureWidth = static_cast<float>(texture->GetDataWidth());
        m_TextureHeight = static_cast<float>(texture->GetDataHeight());
    }
    else
    {
        m_TexelSize[0] = m_TexelSize[1] = m_TextureWidth = m_TextureHeight = 0.0f;
    }
    if (changed)
        MarkChanged(kSetMaterialBits);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    // As with the main texture, the texture id is kept, not the object, and 0 means none.
    const int32_t id = texture ? static_cast<int32_t>(texture->GetTextureID()) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkChanged(kSetMaterialBits);
}

void CanvasRenderer::SetShouldCull(bool cull)
{
    if ((m_Cull != 0) == cull)
        return;
    m_Cull = cull ? 1 : 0;
    MarkChanged(kSetCullBits);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // An equal rectangle is skipped only while clipping is on. After DisableRectClipping the same
    // rectangle counts as a change again.
    if (m_ClipEnabled && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width && m_ClipRect.height == rect.height)
        return;
    m_ClipEnabled = 1;
    m_ClipRect = rect;
    MarkChanged(kSetClipBits);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClipEnabled)
        return;
    // The rectangle itself is kept. Only this switch tells whether it applies.
    m_ClipEnabled = 0;
    MarkChanged(kSetClipBits);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if ((m_HasPopInstruction != 0) == value)
        return;
    m_HasPopInstruction = value ? 1 : 0;
    // No change bits are set: the pop instruction affects the order of elements in the canvas, not
    // the contents of one. Without a canvas only the stored flag changes.
    if (Canvas* canvas = GetCanvas())
        canvas->SetElementFlags(kCanvasElementOrderDirty);
}

// Goes through the setters so that each marks its own bits. Clip, cull, the pop flag and the pop
// materials are not reset here.
void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    if (m_Color.r != 1.0f || m_Color.g != 1.0f || m_Color.b != 1.0f || m_Color.a != 1.0f)
        m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    MarkChanged(kClearBits);
}

bool CanvasRenderer::HasMoved()
{
    // Transform changes become bits only when the systems are polled, so this must come before the
    // test. SyncDirtyElements clears the bits, so the answer covers the time since the last sync
    // that wrote.
    ProcessCanvasRendererChanges();
    return (m_ChangeBits & (kRendererChangeWorldBounds | kRendererChangeTransform | kRendererChangeLocalBounds | kRendererChangeWhileInactive)) != 0;
}

int32_t CanvasRenderer::GetAbsoluteDepth() const
{
    // -1 means the renderer has no main element in a list.
    return m_MainHandle.IsBound() ? m_MainHandle.absoluteDepth : -1;
}

// Canvas side --------------------------------------------------------------------------

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    const int32_t id = canvas ? canvas->GetInstanceID() : 0;
    if (id == m_CanvasID)
        return;
    // A canvas already gone took its dirty list with it.
    if (Canvas* old = GetCanvas())
    {
        // This has to happen while m_CanvasID still names the old canvas. Once it is overwritten,
        // that canvas could no longer be found to take the renderer off its dirty list.
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveDirtyRenderer(old, this);
    }
    // The recorded counts belong to the old canvas. From zero, the next RecountContributions
    // reports the full amount to the new list instead of replacing something it never held.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    m_CanvasID = id;
}

// Gives the renderer a main or pop element in the list. The canvas is set first so that the final
// MarkChanged lands in the dirty list of the new canvas.
void CanvasRenderer::BindElement(CanvasElementList& list, Canvas* canvas, ElementKind kind)
{
    SetCanvas(canvas);
    list.Add(GetHandle(kind));
    // Needed in addition to SetCanvas, which returns early when the canvas is the same and would
    // leave the old counts standing for a newly added element.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    MarkChanged(kBindBits);
}

// Works out how many vertices and indices this renderer needs and swaps that for the amount
// recorded earlier. A culled renderer or one without a mesh counts as zero.
void CanvasRenderer::RecountContributions()
{
    if (!GetCanvas() || !m_MainHandle.IsBound())
        return;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    if (!m_Cull && m_MeshData)
    {
        const dynamic_array<SubMesh>& subMeshes = m_MeshData->GetSubMeshes();
        const uint64_t used = std::min<uint64_t>(subMeshes.size(), kMaxCanvasMaterialSlots);
        for (uint64_t i = 0; i < used; ++i)
        {
            vertices += subMeshes[i].vertexCount;
            indices += subMeshes[i].indexCount;
        }
    }
    // The pop element uses the same mesh again. Submeshes of 4 and 8 vertices make 12, or 24 with
    // a pop instruction.
    if (m_HasPopInstruction)
    {
        vertices *= 2;
        indices *= 2;
    }
    CanvasElementList& list = *m_MainHandle.list;
    // The recorded count is handed over with the new one so the list can adjust its total. The
    // last argument tells vertices from indices.
    list.ReplaceContribution(m_VertexContribution, vertices, true);
    list.ReplaceContribution(m_IndexContribution, indices, false);
}

// Copies the parts named by bits into one element and collects the resulting list flags in
// listFlags. The order matters: transform and local bounds are written before the world bounds,
// which are computed from the element's copies of both.
void CanvasRenderer::WriteElement(Canvas& canvas, CanvasElement& element, bool pop, uint16_t bits, uint16_t& listFlags)
{
    // Changes to transform, world bounds and clip make the batches dirty only when this bit is set
    // too. The other parts written below do so every time.
    const bool regenerate = (bits & kRendererChangeRegenerateBatches) != 0;
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterialIDs : m_MaterialIDs;
    const int32_t subMeshCount = m_MeshData ? static_cast<int32_t>(m_MeshData->GetSubMeshes().size()) : 0;
    // A slot needs both a submesh and a material: 3 submeshes with 2 materials give 2 slots, and
    // no mesh gives 0.
    const int32_t slots = std::min({subMeshCount, static_cast<int32_t>(materials.size()), kMaxCanvasMaterialSlots});
    if (bits & kRendererChangeBound)
        listFlags |= kCanvasBatchesDirty;
    if (bits & kRendererChangeTransform)
    {
        Transform* transform = GetTransform();
        Matrix4x4f product;
        // The matrix leads from the renderer's space to that of the root canvas, so elements of
        // nested canvases share one space.
        MultiplyMatrices3x4(canvas.GetRootWorldToLocal(), transform->GetLocalToWorldMatrix(), product);
        element.transform = product;
        if (regenerate)
            listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeCull)
    {
        element.cull = m_Cull;
        element.cullTransparentMesh = m_CullTransparentMesh;
        listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeMesh)
    {
        // The element owns a reference of its own. If the old and new data are the same, releasing
        // first is harmless, because the renderer's own reference keeps the data alive until
        // Retain.
        if (element.meshData)
            element.meshData->Release();
        element.meshData = m_MeshData;
        if (m_MeshData)
        {
            m_MeshData->Retain();
            const dynamic_array<SubMesh>& subMeshes = m_MeshData->GetSubMeshes();
            for (int32_t i = 0; i < std::min(subMeshCount, kMaxCanvasMaterialSlots); ++i)
                element.subMeshes[i] = subMeshes[i];
        }
        // The slot count depends on both the mesh and the materials, so each of the two branches
        // writes it.
        element.slotCount = slots;
        listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeLocalBounds)
    {
        element.localMin = m_LocalMin;
        element.localMax = m_LocalMax;
        listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeWorldBounds)
    {
        Vector3f min(INFINITY, INFINITY, INFINITY);
        Vector3f max(-INFINITY, -INFINITY, -INFINITY);
        // Inverted bounds mean no mesh. Skipping the corners keeps infinities out of the matrix
        // product and leaves the canvas bounds inverted as well.
        if (element.localMin.x <= element.localMax.x)
        {
            for (int corner = 0; corner < 8; ++corner)
            {
                // The three bits of corner choose maximum or minimum for x, y and z. Corner 5,
                // binary 101, takes maximum x, minimum y and maximum z. All eight are needed
                // because a rotation can make any of them the outermost.
                const Vector3f local((corner & 1) ? element.localMax.x : element.localMin.x, (corner & 2) ? element.localMax.y : element.localMin.y,
                                     (corner & 4) ? element.localMax.z : element.localMin.z);
                const Vector3f p = TransformCanvasPoint(element.transform, local);
                min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
                max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
            }
        }
        element.canvasMin = min;
        element.canvasMax = max;
        element.rect = MakeCanvasRectForms(min, max);
        // Empty bounds are infinite, so an element without a mesh is never flat.
        element.flat = std::fabs(min.z) <= kFlatCanvasDepth && std::fabs(max.z) <= kFlatCanvasDepth;
        if (regenerate)
            listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeClip)
    {
        element.clipEnabled = m_ClipEnabled;
        element.clipRect[0] = m_ClipRect.x;
        element.clipRect[1] = m_ClipRect.y;
        element.clipRect[2] = m_ClipRect.width;
        element.clipRect[3] = m_ClipRect.height;
        if (regenerate)
            listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeColor)
    {
        element.color[0] = m_Color.r;
        element.color[1] = m_Color.g;
        element.color[2] = m_Color.b;
        element.color[3] = m_Color.a;
        listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeAlpha)
    {
        // Worked out afresh from the transform and not cached in the renderer.
        element.inheritedAlpha = ComputeCanvasGroupAlpha(GetTransform());
        listFlags |= kCanvasBatchesDirty;
    }
    if (bits & kRendererChangeMaterials)
    {
        // All slots are written, with 0 past the end of the list, so ids from a longer earlier
        // list do not linger.
        for (int32_t i = 0; i < kMaxCanvasMaterialSlots; ++i)
            element.materialIDs[i] = static_cast<uint64_t>(i) < materials.size() ? materials[i] : 0;
        element.slotCount = slots;
        element.mainTextureID = m_MainTextureID;
        element.alphaTextureID = m_AlphaTextureID;
        element.texelSize[0] = m_TexelSize[0];
        element.texelSize[1] = m_TexelSize[1];
        element.texelSize[2] = m_TextureWidth;
        element.texelSize[3] = m_TextureHeight;
        element.alphaOnly = m_AlphaOnly;
        listFlags |= kCanvasBatchesDirty;
    }
}

// Brings the elements up to date with the renderer. Every early return leaves m_ChangeBits as it
// is, so the changes wait for a later call.
void CanvasRenderer::SyncDirtyElements()
{
    Canvas* canvas = m_MainHandle.IsBound() && m_ChangeBits != 0 ? GetCanvas() : nullptr;
    if (!canvas)
        return;
    const bool active = GetGameObjectPtr() && GetGameObject().IsActive();
    // An inactive renderer is written only if kRendererChangeWhileInactive is among the bits.
    if (!active && (m_ChangeBits & kRendererChangeWhileInactive) == 0)
        return;
    const uint16_t bits = m_ChangeBits;
    // Only these two changes are recounted here. Binding resets the counts to zero, so the full
    // amount is reported when the next recount runs.
    if (bits & (kRendererChangeCull | kRendererChangeMesh))
        RecountContributions();
    CanvasElementList& list = *m_MainHandle.list;
    uint16_t listFlags = 0;
    // Both elements get the same bits. They differ in the material list used and in their index.
    CanvasElement* targets[2] = {&list.GetElement(m_MainHandle), nullptr};
    if (m_PopHandle.IsBound())
        targets[1] = &m_PopHandle.list->GetElement(m_PopHandle);
    for (int32_t t = 0; t < 2; ++t)
    {
        if (!targets[t])
            continue;
        // The index is known only after binding, so it is copied from the handle when the bound
        // bit is set.
        if (bits & kRendererChangeBound)
            targets[t]->elementIndex = static_cast<uint32_t>(t == 0 ? m_MainHandle.elementIndex : m_PopHandle.elementIndex);
        WriteElement(*canvas, *targets[t], t == 1, bits, listFlags);
    }
    list.SetFlags(listFlags);
    // The pop element may sit in another list, which then needs the same flags. In a shared list
    // one call is enough.
    if (m_PopHandle.IsBound() && m_PopHandle.list != &list)
        m_PopHandle.list->SetFlags(listFlags);
    // Cleared last, after both elements have received the same set of bits.
    m_ChangeBits = 0;
}

// Hierarchy ----------------------------------------------------------------------------

void CanvasRenderer::MarkCanvasesAboveOrderDirty(Canvas* from, bool includeFrom)
{
    if (!from)
        return;
    // Starts at the given canvas or at its parent and walks towards the root.
    Canvas* canvas = includeFrom ? from : from->GetParentCanvas();
    for (; canvas; canvas = canvas->GetParentCanvas())
    {
        canvas->SetElementFlags(kCanvasElementOrderDirty);
        // The walk ends at the first canvas that has elements, which is itself still flagged. If A
        // is empty, its parent B has elements and C is above B, then A and B are flagged but C is
        // not.
        if (!canvas->GetElementList().IsEmpty())
            break;
    }
}

void CanvasRenderer::OnTransformChanged(bool checkPixelPerfect)
{
    // With checkPixelPerfect false the canvas stays null and no message is sent. Deactivate uses
    // this to record a move without running message handlers.
    Canvas* canvas = checkPixelPerfect ? GetCanvas() : nullptr;
    if (canvas && canvas->GetRootCanvas()->GetRenderMode() != kCanvasWorldSpace && canvas->GetPixelPerfect())
    {
        MessageData data;
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
    MarkChanged(kMovedBits);
}

void CanvasRenderer::ReattachToCanvas()
{
    // Looks for the nearest canvas again after a change of parent or order. The element is not
    // moved here: the lists involved only get their order flagged.
    Canvas* canvas = FindCanvasOnSelfOrAncestors(GetTransform());
    SetCanvas(canvas);
    if (!canvas)
    {
        // With no canvas MarkChanged could reach no dirty list, so the bits are stored directly.
        // If an element is still bound, the list holding it is flagged instead.
        if (!m_MainHandle.IsBound())
            m_ChangeBits |= kMovedBits;
        else
            m_MainHandle.list->SetFlags(kCanvasElementOrderDirty);
        return;
    }
    canvas->SetElementFlags(kCanvasElementOrderDirty);
    // The main element can still be in the list of the former canvas, whose order is then out of
    // date too.
    if (m_MainHandle.IsBound() && m_MainHandle.list != &canvas->GetElementList())
        m_MainHandle.list->SetFlags(kCanvasElementOrderDirty);
    MarkCanvasesAboveOrderDirty(canvas, false);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    // Must come before SetCanvas, since the walk starts from the canvas that is dropped on the
    // next line.
    MarkCanvasesAboveOrderDirty(GetCanvas(), false);
    SetCanvas(nullptr);
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    MarkChanged(0x880);
}

// Lifecycle ----------------------------------------------------------------------------

void CanvasRenderer::Register()
{
    // Turns on change tracking for the transform. Deactivate is the counterpart and resets
    // m_Registered.
    CanvasRendererClassHooks::SetInterest(*this, true);
    m_Registered = 1;
}

void CanvasRenderer::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    // A renderer on an inactive object is not registered, so its transform is not tracked yet.
    if (!GetGameObjectPtr() || !GetGameObject().IsActive())
        return;
    if (!m_Registered)
    {
        Register();
        // There may be no canvas at this point. The bits then stay in m_ChangeBits until an
        // element is bound and synced.
        MarkChanged(0xC02);
    }
    // The search for a canvas is skipped when loading from a file and when an element is already
    // bound.
    if ((mode & kRendererAwakeFromLoadFile) == 0 && !m_MainHandle.IsBound())
    {
        SetCanvas(FindCanvasOnSelfOrAncestors(GetTransform()));
        MarkCanvasesAboveOrderDirty(GetCanvas(), true);
    }
    if (mode & kRendererAwakeFromEditorChange)
        MarkCanvasesAboveOrderDirty(GetCanvas(), true);
}

void CanvasRenderer::Deactivate(int32_t mode)
{
    Component::Deactivate(mode);
    if (!m_Registered)
        return;
    m_Registered = 0;
    Transform* transform = GetTransform();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    // Changes not yet polled would be lost once interest is switched off below, so for mode 0 they
    // are handled here and now.
    if (mode == 0 && transform && dispatch)
    {
        const TransformAccess access = transform->GetTransformAccess();
        if (access.hierarchy)
        {
            TransformHierarchy& hierarchy = *access.hierarchy;
            // Each system owns one bit in the 64-bit mask of a transform: system 3 has the value
            // 8. An unregistered system gives 0 and so matches nothing.
            const uint64_t siblingBit = gRendererSiblingSystem >= 0 ? 1ull << gRendererSiblingSystem : 0;
            const uint64_t trsBit = gRendererTRSSystem >= 0 ? 1ull << gRendererTRSSystem : 0;
            const uint64_t pending = hierarchy.systemChanged ? hierarchy.systemChanged[access.index] : 0;
            // The mask was copied to pending just before. Clearing only our two bits stops these
            // changes from being reported again and leaves those of other systems alone.
            if (hierarchy.systemChanged)
                hierarchy.systemChanged[access.index] &= ~(siblingBit | trsBit);
            if (pending & siblingBit)
                ReattachToCanvas();
            if (pending & trsBit)
                OnTransformChanged(false);
        }
    }
    // Comes last, after the pending changes have been read and handled.
    CanvasRendererClassHooks::SetInterest(*this, false);
}

void CanvasRenderer::WillDestroyComponent()
{
    // Also takes the renderer off the dirty list of its canvas, so the manager is not left with an
    // entry for it.
    SetCanvas(nullptr);
}

void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    // Flags the order of the list so that it is looked at again. An unbound renderer has nothing
    // to flag.
    if (m_MainHandle.IsBound())
        m_MainHandle.list->SetFlags(kCanvasElementOrderDirty);
}

void CanvasRenderer::CleanupBeforeDelete()
{
    // The elements leave their lists before the data is cleared. The two handles are tested
    // separately because they may be bound to different lists.
    if (m_MainHandle.IsBound())
        m_MainHandle.list->Remove(m_MainHandle);
    if (m_PopHandle.IsBound())
        m_PopHandle.list->Remove(m_PopHandle);
    Clear();
    // Has to follow Clear, whose marks put the renderer back on the dirty list while it still has
    // a canvas. This call removes it again before the object goes away.
    SetCanvas(nullptr);
    Component::CleanupBeforeDelete();
}
} // namespace UI

IMPLEMENT_OBJECT_TRANSFER(UI::CanvasRenderer)
