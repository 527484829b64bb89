// Screen-overlay canvases draw straight to the current target, once per display after its cameras.
#include <cmath>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasBatchDrawing.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace UI
{
namespace CanvasOverlayDetail
{
const char kCanvasOverlaySourceFile[] = "Modules/UI/CanvasOverlay";
const char kClipRectKeyword[] = "QUARN_UI_CLIP_RECT";
constexpr uint32_t kClearStencil = 4;
constexpr float kOverlayZTestMode = 8.0f;
// The answer from SetPass that makes DrawOverlayBatch give up on the current pass.
constexpr uint32_t kNoDrawChannels = 0xFFFFFFFFu;
// The device's built-in "_ScreenParams" vector.
constexpr int32_t kScreenParamsVector = 39;

ProfilerMarker gRenderOverlaysMarker(kProfilerCategoryGUI, "QGUI.Rendering.RenderOverlays");
ProfilerMarker gCanvasOverlaysMarker(kProfilerCategoryGUI, "Canvas.RenderOverlays");

// An object with a negative scene handle, or whose handle finds no scene, still draws. Only a
// scene whose mask lacks the default bit holds its overlays back.
bool SceneDrawsOverlays(const GameObject& gameObject)
{
    const int32_t handle = gameObject.GetScene();
    const RuntimeScene* scene = handle >= 0 ? GetSceneManager().GetSceneByHandle(handle) : nullptr;
    return !scene || (scene->GetSceneMask() & RuntimeScene::kDefaultSceneMask) != 0;
}

} // namespace CanvasOverlayDetail

using namespace CanvasOverlayDetail;

// One sub-batch with a nonzero value decides for the whole batch, because the clip keyword is set
// once per batch on the material. With values 0, 0 and 1 the answer is true; a sub-batch without a
// sheet or without the property counts as 0.
bool BatchUsesClipRect(const BatchGenerator& generator, const CanvasBatch& batch)
{
    static const ShaderPropertyID useClipRect = PropertyIDFromName("_UseClipRect");
    for (uint32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const ShaderPropertySheet* sheet = generator.GetSubBatches()[batch.firstSubBatch + i].sheet;
        const float* value = sheet ? sheet->FindFloat(useClipRect) : nullptr;
        if (value && *value != 0.0f)
            return true;
    }
    return false;
}

// The layout puts all channels of the mask in a single stream, which matches the one vertex buffer
// DrawOverlayBatch binds. Returns null when there is no format for the layout.
VertexDeclaration* CanvasVertexDeclaration(GfxDevice& device, uint32_t channelMask, uint32_t passChannels)
{
    VertexChannelsInfo channels{};
    BuildDefaultSingleStreamLayout(channels, channelMask, 0);
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(channels);
    return format ? format->GetVertexDeclaration(device, passChannels) : nullptr;
}

// Copies just the properties the canvas shaders read, and of those only the ones the sheet holds;
// for the others the context keeps the value it had. The property IDs are static, so the names are
// looked up on the first call only.
void ApplyCanvasSheetToContext(const ShaderPropertySheet& sheet, ShaderPassContext& context)
{
    static const ShaderPropertyID textures[] = {PropertyIDFromName("_MainTex"), PropertyIDFromName("_AlphaTex")};
    static const ShaderPropertyID vectors[] = {PropertyIDFromName("_MainTex_TexelSize"), PropertyIDFromName("_TextureSampleAdd"),
                                               PropertyIDFromName("_ClipRect")};
    static const ShaderPropertyID useClipRect = PropertyIDFromName("_UseClipRect");
    for (const ShaderPropertyID id : textures)
    {
        if (const int32_t* texture = sheet.FindTexture(id))
            context.properties.SetTexture(id, *texture, sheet.GetTextureDimension(id));
    }
    for (const ShaderPropertyID id : vectors)
    {
        if (const Vector4f* value = sheet.FindVector(id))
            context.properties.SetVector(id, *value);
    }
    if (const float* value = sheet.FindFloat(useClipRect))
        context.properties.SetFloat(useClipRect, *value);
}

void SetCanvasZTestMode(float mode)
{
    static const ShaderPropertyID zTestMode = PropertyIDFromName("quarn_GUIZTestMode");
    if (ShaderPassContext* context = GetShaderPassContext())
        context->properties.SetFloat(zTestMode, mode);
}

// Sets the keyword for the lifetime of this object and remembers the earlier state. If the keyword
// was off and the batch clips, it is on until the destructor turns it off again; if the state
// already fits, the material is not touched at either end. The material is held by reference and
// must outlive this object.
ScopedCanvasClipKeyword::ScopedCanvasClipKeyword(Material& material, bool usesClipRect)
    : m_Material(material), m_WasOn(material.IsKeywordEnabled(kClipRectKeyword)), m_Changed(usesClipRect != m_WasOn)
{
    if (!m_Changed)
        return;
    if (usesClipRect)
        m_Material.EnableKeyword(kClipRectKeyword);
    else
        m_Material.DisableKeyword(kClipRectKeyword);
}

ScopedCanvasClipKeyword::~ScopedCanvasClipKeyword()
{
    if (!m_Changed)
        return;
    if (m_WasOn)
        m_Material.EnableKeyword(kClipRectKeyword);
    else
        m_Material.DisableKeyword(kClipRectKeyword);
}

void Canvas::RenderOverlayBatches()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !SceneDrawsOverlays(*gameObject) || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    ProfilerAutoSample sample(gCanvasOverlaysMarker);
    device.BeginProfileEvent(&gCanvasOverlaysMarker);
    // Must come before the batches are read below.
    WaitForCanvasJobs(m_Batches);
    const dynamic_array<CanvasBatch>& batches = m_Batches.GetBatches();
    // Without batches there are no nested markers to place the children, so they are drawn
    // directly, in list order, and the loop below has nothing to do.
    if (batches.empty())
    {
        for (Canvas* child : m_NestedCanvases)
            child->RenderOverlayBatches();
    }
    uint64_t nextChild = 0;
    for (const CanvasBatch& batch : batches)
    {
        // A nested batch has no geometry of its own here; it marks where a child canvas draws. The
        // first marker takes the first child, the second the next, so the batches A, marker, B
        // draw A, then the child, then B.
        if (batch.nestedCanvas)
        {
            // The child may have gone between the rebuild and this draw: nothing is left to draw for it.
            if (nextChild < m_NestedCanvases.size())
                m_NestedCanvases[nextChild++]->RenderOverlayBatches();
            continue;
        }
        // The matrices are set again for each batch, since a child drawn in between has set its
        // own.
        float width = 0.0f, height = 0.0f;
        GetCanvasDisplaySize(m_TargetDisplay, width, height);
        Matrix4x4f projection;
        // One unit is one pixel of the display size: at 1920 by 1080, x runs from 0 to 1920 and y
        // from 0 to 1080.
        projection.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
        Transform* rootTransform = GetRootCanvas()->GetTransform();
        // The root canvas's transform is folded into the projection, so the view and world
        // matrices can stay identity. Nested canvases use the root's transform too, not their own.
        if (rootTransform)
            MultiplyMatrices4x4(projection, rootTransform->GetLocalToWorldMatrix());
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        if (m_Batches.m_Buffers)
            DrawOverlayBatch(batch);
    }
    device.EndProfileEvent(&gCanvasOverlaysMarker);
}

void Canvas::DrawOverlayBatch(const CanvasBatch& batch)
{
    // The batch holds an ID, not a pointer, so the material is looked up at draw time; if it is
    // gone or the ID names another type of object, the batch is skipped.
    Object* object = Object::IDToPointer(batch.materialID);
    Material* material = object && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    ShaderPassContext* context = GetShaderPassContext();
    if (!material || !context)
        return;
    // Lives until the function returns, so that each SetPass below sees the keyword and the
    // material gets its earlier state back afterwards.
    const ScopedCanvasClipKeyword clipKeyword(*material, BatchUsesClipRect(m_Batches, batch));
    GfxDevice& device = GetGfxDevice();
    CanvasGeometryBuffers& buffers = *m_Batches.m_Buffers;
    // Passes are the outer loop: with two passes and three sub-batches, all three draw with pass 0
    // before the first draws with pass 1.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        for (uint32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const CanvasSubBatch& subBatch = m_Batches.GetSubBatches()[batch.firstSubBatch + i];
            // The sub-batch's texture and clipping reach the pass's own uniforms only through the
            // context the pass is prepared with; the device takes the sheet for instanced draws.
            if (subBatch.sheet)
                ApplyCanvasSheetToContext(*subBatch.sheet, *context);
            const uint32_t passChannels = material->SetPass(pass, *context, 0);
            // Leaves only the sub-batch loop; the next pass is still tried.
            if (passChannels == kNoDrawChannels)
                break;
            if (subBatch.sheet)
                device.SetInstanceProperties(*subBatch.sheet);
            // The sub-batches share one vertex and one index buffer and differ only in their
            // range. The index size passed below is two bytes, the same as kCanvasIndexSize.
            GfxBuffer* const streams[1] = {buffers.vertexBuffer};
            const int32_t strides[1] = {static_cast<int32_t>(buffers.vertexBuffer->desc.stride)};
            device.DrawBuffers(buffers.indexBuffer, sizeof(uint16_t), streams, strides, 1, &subBatch.range, 1,
                               CanvasVertexDeclaration(device, m_Batches.m_VertexChannelMask, passChannels));
        }
    }
}

// CanvasManager's overlay step --------------------------------------------------------

void CanvasManager::SetUpOverlayDrawing(int32_t display)
{
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    device.Clear(kClearStencil, &black, 1.0f, 0);
    float width = 0.0f, height = 0.0f;
    GetCanvasDisplaySize(display, width, height);
    const int32_t left = 0;
    const int32_t top = 0;
    // Rounds to the nearest pixel instead of cutting off, so a width of 1279.6 gives 1280. The
    // shader values below use this rounded size.
    const RectInt viewport(left, top, static_cast<int32_t>(std::round(width)) - left, static_cast<int32_t>(std::round(height)) - top);
    device.SetViewport(viewport);
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    // For a viewport of 1000 by 500 this gives (1000, 500, 1.001, 1.002).
    builtins.vectors[kScreenParamsVector] = Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
    // The vector was written in place, so the change has to be flagged by hand.
    builtins.dirty = true;
    SetCanvasZTestMode(kOverlayZTestMode);
}

void CanvasManager::WarnOverlayInVR(Canvas& canvas)
{
    IVRDevice* vr = GetIVRDevice();
    // The flag belongs to the manager, not to a canvas: after one warning, other overlay canvases
    // stay silent until ClearOverlayInVRWarning resets it.
    if (!vr || !vr->GetActive() || m_OverlayInVRWarned)
        return;
    GameObject* gameObject = canvas.GetGameObjectPtr();
    // The name may be null, and must not reach the %s below; the second message does without it.
    const char* name = gameObject ? gameObject->GetName() : nullptr;
    const core::string message =
        name ? Format("A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will "
                      "continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?",
                      name)
             : core::string("A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will continue "
                            "to incur a rendering cost, but will not be visible while in VR. Is this intentional?");
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kCanvasOverlaySourceFile, __LINE__);
    entry.instanceID = gameObject ? gameObject->GetInstanceID() : 0;
    SubmitLogEntry(entry);
    m_OverlayInVRWarned = true;
}

void CanvasManager::RenderOverlays(int32_t display)
{
    if (!IsGfxDeviceCreated())
        return;
    ProfilerAutoSample sample(gRenderOverlaysMarker);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(&gRenderOverlaysMarker);
    bool setUp = false;
    for (uint64_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas* canvas = m_Canvases[i];
        // The display is taken from the root canvas, while the render mode is asked of the canvas
        // itself.
        if (canvas->GetRootCanvas()->GetTargetDisplay() != display || canvas->GetRenderMode() != kCanvasScreenSpaceOverlay)
            continue;
        // Set up only when the first matching canvas turns up, so a display without overlay
        // canvases is not cleared and keeps its viewport. It runs once per call, so later canvases
        // draw on top of earlier ones without a clear in between.
        if (!setUp)
        {
            SetUpOverlayDrawing(display);
            setUp = true;
        }
        // The warning does not stop the drawing.
        WarnOverlayInVR(*canvas);
        canvas->RenderOverlayBatches();
    }
    device.EndProfileEvent(&gRenderOverlaysMarker);
}
} // namespace UI
