/*
 * Draws mesh renderers through the Meta pass of their materials into a temporary render texture,
 * once filled and once in wireframe. The ToBuffer functions read that texture back at once and
 * copy or post-process it into the caller's memory. The ForReadback functions start an
 * asynchronous request instead and leave the texture in the target's slot until the request ends.
 * The caller then polls with UpdateAlbedoReadbackTarget, hands finished pixels to the Process
 * functions, and drains what is left with ReleaseAlbedoReadbackTarget. Both routes share the
 * global shader properties and the device state, which is why the order of saving, drawing and
 * restoring matters.
 */
#include "Runtime/GI/AlbedoRenderer.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GI/GIDebugDraw.h"
#include "Runtime/GI/TextureOperations.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace AlbedoRendering
{
const char* const kSourceFile = "Runtime/GI/AlbedoRenderer.cpp";
constexpr uint32_t kRGBAHalfGraphicsFormat = 48;
constexpr uint32_t kClearColorDepthStencil = 7;
constexpr float kMaxOutputValue = 0.97f;

bool IsEmissionRender(uint32_t flags)
{
    // Either emission bit is enough, and the other bits do not count: flags 8 give false, flags 10
    // (8 + 2) give true.
    return (flags & (kGIRenderRealtimeEmission | kGIRenderBakedEmission)) != 0;
}

bool HasRenderingDevice()
{
    if (IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != kGfxRendererNull)
        return true;
    SubmitLogEntry(MakeLogEntry("Error: Global Illumination requires a graphics device to render albedo.", kLogModeError, kSourceFile,
                                __LINE__));
    return false;
}

// The last Meta pass of the shader's active sub-shader; -1 when there is none.
int32_t FindMetaPass(const Material* material, int32_t& subShaderIndex)
{
    // Set before the early return, so the caller gets a defined index even when the result is -1.
    subShaderIndex = 0;
    const Shader* shader = material ? material->GetShader() : nullptr;
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    // A material without a shader, a shader without a parsed form and an active index out of range
    // all end here, before GetSubShader is called with that index.
    if (!form || form->activeSubShader < 0 || form->activeSubShader >= form->GetSubShaderCount())
        return -1;
    subShaderIndex = form->activeSubShader;
    const SubShader& subShader = form->GetSubShader(subShaderIndex);
    for (int32_t pass = subShader.GetPassCount() - 1; pass >= 0; --pass)
        if (subShader.GetPass(pass)->state.passType == kPassTypeMeta)
            return pass;
    return -1;
}

// A pass together with the material and sub-shader it was found in. The three belong together: a
// pass index means nothing in another sub-shader, so a fallback replaces the whole struct. A pass
// of -1 means there is nothing to draw with.
struct MetaPass
{
    Material* material = nullptr;
    int32_t pass = -1;
    int32_t subShader = 0;
};

// The render pipeline's default material, else the built-in "Standard" one
// (also when the pipeline's has no Meta pass).
MetaPass FindDefaultMetaPass()
{
    MetaPass found;
    found.material = GetRenderPipelineDefaultMaterial(0);
    found.pass = FindMetaPass(found.material, found.subShader);
    if (!found.material || found.pass < 0)
    {
        found.material = Material::GetStandardMaterial();
        // This search can fail as well, so the result may hold a material with pass -1 or no
        // material at all. DrawObjects tests the material, DrawObjectPairs both.
        found.pass = FindMetaPass(found.material, found.subShader);
    }
    return found;
}

bool DrawsMaterialInto(const Material& material, uint32_t flags)
{
    // An albedo render takes every material; the lightmap flags filter emission renders only.
    if (!IsEmissionRender(flags))
        return true;
    const uint32_t lightmapFlags = material.GetLightmapFlags();
    // Bit 4 of the lightmap flags vetoes both kinds of emission, while bit 1 admits the realtime
    // kind and bit 2 the baked one. With lightmapFlags 3, 3 & 5 = 1 and 3 & 6 = 2, so both kinds
    // draw; with 7 the masks give 5 and 6, so neither does.
    const bool realtime = (flags & kGIRenderRealtimeEmission) && (lightmapFlags & 5) == 1;
    const bool baked = (flags & kGIRenderBakedEmission) && (lightmapFlags & 6) == 2;
    return realtime || baked;
}

const char* NameOrNA(const Object* object)
{
    // Gives the log formats a printable string for a null object and for an empty name alike.
    return object && object->GetName()[0] ? object->GetName() : "N/A";
}

// One material slot of a renderer and the sub-mesh it draws. The material may be null, in which
// case DrawObjectPairs turns to the fallback.
struct DrawPair
{
    Material* material;
    int32_t subMesh;
};

void SetControlVectors(const Vector4f& vertex, const Vector4f& fragment)
{
    // These are global properties, so they must be set before the SetPass calls that depend on
    // them, and they stay in force until DrawObjects writes zeros at its end.
    ShaderPropertySheet& globals = GetGlobalShaderPropertySheet();
    globals.SetVector(PropertyIDFromName("quarn_MetaVertexControl"), vertex);
    globals.SetVector(PropertyIDFromName("quarn_MetaFragmentControl"), fragment);
}

void DrawObjectPairs(const MeshRenderer& renderer, Mesh& mesh, const dynamic_array<DrawPair>& pairs, const Matrix4x4f& world,
                     const MetaPass& fallback, uint32_t flags)
{
    ShaderPassContext* context = GetShaderPassContext();
    for (const DrawPair& pair : pairs)
    {
        MetaPass meta;
        meta.material = pair.material;
        meta.pass = FindMetaPass(pair.material, meta.subShader);
        // Decided per pair, so one material without a Meta pass does not affect the other slots of
        // the same renderer.
        if (!meta.material || meta.pass < 0)
            meta = fallback;
        // DrawObjects guarantees that the fallback has a material, but its pass can still be -1.
        // Such a pair is reported and skipped, and the loop goes on with the next one.
        if (!meta.material || meta.pass < 0)
        {
            ConsolePrintf("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be "
                          "affecting GI.\n",
                          NameOrNA(meta.material ? meta.material : pair.material), NameOrNA(&renderer));
            continue;
        }
        // Tests the material that will really be drawn: after a fallback, the default material's
        // lightmap flags decide, not those of the renderer's own material.
        if (!DrawsMaterialInto(*meta.material, flags))
            continue;
        // All bits set stands for failure. A missing pass context yields the same value, so both
        // cases reach the one error report below.
        const uint32_t channels = context ? meta.material->SetPass(meta.pass, *context, meta.subShader) : 0xFFFFFFFFu;
        if (channels == 0xFFFFFFFFu)
        {
            LogEntry entry = MakeLogEntry(
                Format("GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting GI.",
                       NameOrNA(meta.material), NameOrNA(&renderer))
                    .c_str(),
                kLogModeError, kSourceFile, __LINE__);
            // Ties the log entry to the renderer at fault, not just to its name, which several
            // objects may share.
            entry.instanceID = renderer.GetInstanceID();
            SubmitLogEntry(entry);
            continue;
        }
        DrawMeshWithMatrix(channels, mesh, pair.subMesh, world);
    }
}

void DrawObjects(const AlbedoRenderObject* objects, size_t objectCount, uint32_t flags, bool albedoRender)
{
    // Looked up once for the whole list. Without a default material the function returns before it
    // touches a global property, and nothing is drawn, not even objects whose own materials have a
    // Meta pass.
    const MetaPass fallback = FindDefaultMetaPass();
    if (!fallback.material)
        return;
    // The first component selects the static lightmap UVs and the second the realtime ones, so
    // exactly one of them is 1.
    const Vector4f vertexControl = (flags & kGIRenderUseStaticLightmapUVs) ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0);
    // The first component asks for albedo and the second for emission. An emission render with
    // flags 10 (8 + 2) gives the vertex vector (1, 0, 0, 0) and the fragment vector (0, 1, 0, 0).
    // An albedo render sets the first component even when kGIRenderAlbedo is not in flags.
    const Vector4f fragmentControl((flags & kGIRenderAlbedo) || albedoRender ? 1.0f : 0.0f, IsEmissionRender(flags) ? 1.0f : 0.0f, 0, 0);
    SetControlVectors(vertexControl, fragmentControl);
    ShaderPropertySheet& globals = GetGlobalShaderPropertySheet();
    // A boost of zero (or one that is not a positive number) from a settings file boosts nothing: 1 / 1.
    const float boost = GetGISettings().m_AlbedoBoost;
    // The shader gets the reciprocal: a boost of 4 is sent as 0.25. The finite test is needed
    // besides the sign test, because an infinite boost would pass the latter and send 0.
    globals.SetFloat(PropertyIDFromName("quarn_OneOverOutputBoost"), boost > 0.0f && std::isfinite(boost) ? 1.0f / boost : 1.0f);
    globals.SetFloat(PropertyIDFromName("quarn_MaxOutputValue"), kMaxOutputValue);
    globals.SetFloat(PropertyIDFromName("quarn_UseLinearSpace"), GetActiveColorSpace() == 1 ? 1.0f : 0.0f);

    // Declared outside the loop so its storage can serve one object after another; the clear at
    // the top of each round keeps the previous object's pairs out.
    dynamic_array<DrawPair> pairs(kMemTempAlloc);
    for (size_t i = 0; i < objectCount; ++i)
    {
        pairs.clear();
        // Objects are named by instance ID, so one that no longer resolves is skipped instead of
        // being reached through a stale pointer.
        Object* object = Object::IDToPointer(objects[i].instanceID);
        // Only the exact class: derived renderers draw their own way.
        if (!object || object->GetType() != MeshRenderer::GetClassType())
            continue;
        const MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        Mesh* mesh = renderer.GetSharedMesh().Resolve();
        if (!mesh)
            continue;
        const RendererData& data = renderer.GetRendererData();
        // In a static batch the renderer owns a run of sub-meshes in the shared mesh. Slots beyond
        // the run repeat its last sub-mesh: first 5, count 2 and three materials give sub-meshes
        // 5, 6, 6. A count of 0 turns the clamp off, and slot n draws sub-mesh first + n.
        const int32_t first = data.staticBatchFirstSubMesh, count = data.staticBatchSubMeshCount;
        for (int32_t slot = 0; slot < renderer.GetMaterialCount(); ++slot)
            pairs.push_back({renderer.ResolveMaterial(slot), first + (count != 0 && slot >= count ? count - 1 : slot)});
        if (pairs.empty())
            continue;
        // Identity remains for a renderer without a game object or transform, so it is still
        // drawn.
        Matrix4x4f world = Matrix4x4f::identity;
        if (renderer.IsAttached())
            if (Transform* transform = renderer.GetGameObject().GetTransformPtr())
                world = transform->GetLocalToWorldMatrix();
        // Differs per object, so it must be set before that object's passes are.
        SetLightmapSTBuiltins(objects[i].lightmapScaleOffset);
        DrawObjectPairs(renderer, *mesh, pairs, world, fallback, flags);
    }
    // Zeros both selections, so later draws that read these globals do not inherit this render's
    // choice of UVs or output. Each DrawObjects call sets them anew, which is why the wireframe
    // round works after the filled one.
    SetControlVectors(Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0));
}

// One temporary target, cleared and drawn into, left active. Null when
// no temporary texture could be had; beganFrame tells whether a frame was
// begun here.
RenderTexture* RenderIntoTemporary(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint32_t flags,
                                   bool albedoRender, bool& beganFrame)
{
    // Written before the early return, so the caller never reads a stale value when no texture
    // could be had.
    beganFrame = false;
    GfxDevice& device = GetGfxDevice();
    const bool emission = !albedoRender;
    // The target format follows albedoRender and not flags. Emission gets the half-float format,
    // so it can hold values above 1.
    const uint32_t format = emission ? kRGBAHalfGraphicsFormat : GetGraphicsCaps().defaultFormats[kDefaultFormatLDR];
    RenderBufferManager* pool = RenderBufferManager::Get();
    RenderTexture* texture = pool ? pool->GetTempBuffer(width, height, 1, 0, int32_t(format), 0, 1, 0) : nullptr;
    if (!texture)
        return nullptr;
    // Begins a frame only when none is open. The caller must then end it, after the last use of
    // the device for this render.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
    }
    const bool savedSRGBWrite = device.GetSRGBWrite();
    // Only albedo in an sRGB format is encoded on write; emission is stored as the linear values
    // the shader puts out.
    device.SetSRGBWrite(!emission && IsSRGBFormat(format));
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    // Texels no triangle covers keep this colour: black with alpha 0 for albedo, black with alpha
    // 1 for emission.
    const ColorRGBAf clearColor(0, 0, 0, emission ? 1.0f : 0.0f);
    device.Clear(kClearColorDepthStencil, &clearColor, 1.0f, 0);

    // Saved before the first matrix is replaced below, since the restore at the end depends on
    // these copies.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f projection;
    // Maps the unit square onto the whole target, so a vertex placed at UV (0.5, 0.5) lands in its
    // centre. View and world are identity to leave such positions unchanged.
    projection.SetOrtho(0, 1, 0, 1, -1, 1);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    DrawObjects(objects, objectCount, flags, albedoRender);
    // Thin or tiny triangles leave at least their edges in the image.
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(true);
    // Draws over the filled result without another clear, so the edges add to the image and do not
    // replace it.
    DrawObjects(objects, objectCount, flags, albedoRender);
    device.SetWireframe(savedWireframe);

    device.SetSRGBWrite(savedSRGBWrite);
    // Setting the view resets the world matrix: the world goes back last.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetWorldMatrix(savedWorld);
    return texture;
}

void FinishRender(RenderTexture* texture, bool beganFrame)
{
    // The texture goes back to the pool before the frame is ended, and only a frame that this
    // render began is ended. A frame opened by the caller stays open.
    if (texture)
        RenderBufferManager::Get()->ReleaseTempBuffer(texture);
    if (beganFrame)
        GetGfxDevice().EndFrame();
}

// Renders and reads back into the image; false with nothing read otherwise.
bool RenderAndRead(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint32_t flags, bool albedoRender,
                   Image& image)
{
    // Refused before a temporary texture is requested, so an empty size costs no device work.
    if (width <= 0 || height <= 0)
        return false;
    bool beganFrame = false;
    RenderTexture* texture = RenderIntoTemporary(width, height, objects, objectCount, flags, albedoRender, beganFrame);
    // Nothing needs undoing here: RenderIntoTemporary begins a frame only after it has a texture,
    // so beganFrame is still false.
    if (!texture)
        return false;
    // Reads from the active target, which RenderIntoTemporary left set to the temporary texture.
    // It therefore has to run before the texture is released and the target is reset. The result
    // is kept aside so that a failed read goes through the same cleanup.
    const bool read = GetGfxDevice().ReadPixels(image, 0, 0, width, height, 0, 0);
    FinishRender(texture, beganFrame);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    return read;
}

void SwizzleARGBToRGBA(Image& image)
{
    uint8_t* texels = image.GetPixels();
    const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* texel = texels + i * 4;
        // The rotation is done in place, so alpha must be saved before its byte is overwritten:
        // the bytes 255, 10, 20, 30 become 10, 20, 30, 255.
        const uint8_t alpha = texel[0];
        texel[0] = texel[1];
        texel[1] = texel[2];
        texel[2] = texel[3];
        texel[3] = alpha;
    }
}

// The request's texture held in the slot, parked once the request is no
// longer in progress.
void ParkWhenFinished(AsyncGPUReadbackBuffer& request, RenderTexture*& texture, bool wait)
{
    // A null slot means there is nothing left to hand back, which makes repeated calls harmless
    // and spares idle requests an update.
    if (!texture)
        return;
    // With wait set, Update is asked to finish the request. Any status other than in progress
    // counts as the end, so a failed request gives its texture back too.
    if (request.Update(wait) == kReadbackInProgress)
        return;
    if (RenderBufferManager* pool = RenderBufferManager::Get())
        pool->ReleaseTempBuffer(texture);
    // Cleared so that the same texture is not released twice and the slot reads as free for the
    // next render.
    texture = nullptr;
}

bool RenderForReadback(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, AsyncGPUReadbackBuffer& request,
                       RenderTexture*& slot, uint32_t flags, bool albedoRender)
{
    if (width <= 0 || height <= 0)
        return false;
    // A texture of an earlier render in this slot is its request's: that
    // request is finished before the slot takes the new one.
    if (slot)
        ParkWhenFinished(request, slot, true);
    bool beganFrame = false;
    RenderTexture* texture = RenderIntoTemporary(width, height, objects, objectCount, flags, albedoRender, beganFrame);
    if (!texture)
        return false;
    const uint64_t bytes = ValidateTextureReadback(texture, 0, 0, uint32_t(width), 0, uint32_t(height), 0, 1, GetTextureGraphicsFormat(*texture));
    // Stays invalid when the validated size is 0, so a render whose read-back could not be started
    // is reported as a failure.
    uint32_t status = kReadbackInvalid;
    if (bytes != 0)
    {
        request.Init(bytes, false);
        status = request.RequestWholeTexture(texture, 0);
    }
    // The slot takes the texture even when no request was started. The call below then returns it
    // to the pool at once unless the request is in progress, so the failure path needs no release
    // of its own.
    slot = texture;
    ParkWhenFinished(request, slot, false);
    // Comes after the request has been issued, so the copy is recorded inside the same frame as
    // the drawing.
    if (beganFrame)
        GetGfxDevice().EndFrame();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Reports whether the read-back was started, not whether its pixels have arrived.
    return status != kReadbackInvalid;
}

bool CopyOrProcessRGBA8(const ImageReference& image, uint8_t* destination, int32_t steps, int32_t passes, bool postProcess,
                        const ChartMask* mask)
{
    // The plain copy ignores steps, passes and mask. It writes the full size at 4 bytes a texel,
    // so a 256 x 128 image needs a destination of 131072 bytes.
    if (!postProcess)
    {
        std::memcpy(destination, image.GetPixels(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4);
        return true;
    }
    const GIImageRGBA8 source{image.GetWidth(), image.GetHeight(), image.GetPixels()};
    return ApplyTextureOperationsRGBA8(source, steps, passes, destination, mask);
}

bool CopyOrProcessHalf(const ImageReference& image, uint16_t* destination, int32_t steps, int32_t passes, bool postProcess,
                       const ChartMask* mask)
{
    // As in CopyOrProcessRGBA8, but with four 16-bit channels, 8 bytes a texel: the 256 x 128
    // image takes 262144 bytes here.
    if (!postProcess)
    {
        std::memcpy(destination, image.GetPixels(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * 8);
        return true;
    }
    const GIImageRGBAHalf source{image.GetWidth(), image.GetHeight(), reinterpret_cast<const uint16_t*>(image.GetPixels())};
    return ApplyTextureOperationsRGBAHalf(source, steps, passes, destination, mask);
}

int32_t ImageFormatForFlags(uint32_t flags)
{
    // The 8-bit format holds alpha first, which is why RenderAlbedoToBuffer reorders the texels
    // after reading; the half format is already in RGBA order.
    return IsEmissionRender(flags) ? kTexFormatRGBAHalf : kTexFormatARGB32;
}

// The image format follows the flags; a destination sized for the other
// render's texels would be overrun, so such a call is refused.
bool FlagsMatchRender(uint32_t flags, bool albedoRender)
{
    // Passes when exactly one of the two is true. Flags 1 suit an albedo render and flags 2 an
    // emission render, while flags 3 are refused for albedo because the emission bit would select
    // 8-byte texels.
    if (IsEmissionRender(flags) != albedoRender)
        return true;
    SubmitLogEntry(MakeLogEntry(albedoRender ? "GI: an albedo render was asked for emission output; nothing was rendered."
                                             : "GI: an emission render was asked without an emission flag; nothing was rendered.",
                                kLogModeError, kSourceFile, __LINE__));
    return false;
}
} // namespace AlbedoRendering

using namespace AlbedoRendering;

bool RenderAlbedoToBuffer(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint8_t* destination,
                          int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool postProcess, const ChartMask* mask)
{
    // The tests run left to right, so a missing device is logged first and mismatched flags
    // second; a bad size or a null destination fails silently.
    if (!HasRenderingDevice() || !FlagsMatchRender(flags, true) || width <= 0 || height <= 0 || !destination)
        return false;
    Image image(width, height, ImageFormatForFlags(flags));
    // The image is tested before rendering, so a failed allocation costs no drawing. The
    // destination is first written after this point.
    if (!image.GetPixels() || !RenderAndRead(width, height, objects, objectCount, flags, true, image))
        return false;
    // Must come before the copy, since neither CopyOrProcessRGBA8 nor the caller's RGBA
    // destination expects alpha first.
    SwizzleARGBToRGBA(image);
    return CopyOrProcessRGBA8(image, destination, downsampleSteps, dilationPasses, postProcess, mask);
}

bool RenderEmissionToBuffer(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint16_t* destination,
                            int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool postProcess, const ChartMask* mask)
{
    // Checks only that a device exists and logs nothing about it, unlike HasRenderingDevice, which
    // also turns down the null renderer with an error.
    if (!IsGfxDeviceCreated() || !FlagsMatchRender(flags, false) || width <= 0 || height <= 0 || !destination)
        return false;
    Image image(width, height, ImageFormatForFlags(flags));
    if (!image.GetPixels() || !RenderAndRead(width, height, objects, objectCount, flags, false, image))
        return false;
    // No reordering is needed here, because the half-float texels are read in the order the
    // destination uses.
    return CopyOrProcessHalf(image, destination, downsampleSteps, dilationPasses, postProcess, mask);
}

bool RenderAlbedoForReadback(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount,
                             AlbedoReadbackTarget& target, uint32_t flags)
{
    if (!HasRenderingDevice())
        return false;
    // Albedo and emission pass separate requests and slots, so starting one never waits for the
    // other. A second albedo render into the same target does wait for the first.
    return RenderForReadback(width, height, objects, objectCount, target.albedo, target.albedoTexture, flags, true);
}

bool RenderEmissionForReadback(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount,
                               AlbedoReadbackTarget& target, uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    return RenderForReadback(width, height, objects, objectCount, target.emission, target.emissionTexture, flags, false);
}

void UpdateAlbedoReadbackTarget(AlbedoReadbackTarget& target)
{
    // Does not block: a request still in progress keeps its texture, and the next call tries
    // again. Slots already emptied are skipped.
    ParkWhenFinished(target.albedo, target.albedoTexture, false);
    ParkWhenFinished(target.emission, target.emissionTexture, false);
}

void ReleaseAlbedoReadbackTarget(AlbedoReadbackTarget& target)
{
    // The target holds its textures as raw pointers and has no destructor that returns them, so
    // this call is what hands them back before a target is dropped. It blocks until each pending
    // request ends.
    ParkWhenFinished(target.albedo, target.albedoTexture, true);
    ParkWhenFinished(target.emission, target.emissionTexture, true);
}

bool ProcessAlbedoReadback(const ImageReference& image, uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses,
                           bool postProcess, const ChartMask* mask)
{
    if (!image.GetPixels() || !destination)
        return false;
    // Takes the bytes in the order the image holds them. The channel rotation of
    // RenderAlbedoToBuffer is not applied, so the image must already be RGBA with 4 bytes a texel.
    return CopyOrProcessRGBA8(image, destination, downsampleSteps, dilationPasses, postProcess, mask);
}

bool ProcessEmissionReadback(const ImageReference& image, uint16_t* destination, int32_t downsampleSteps, int32_t dilationPasses,
                             bool postProcess, const ChartMask* mask)
{
    if (!image.GetPixels() || !destination)
        return false;
    // The pixels are taken as four 16-bit values per texel, so the image must come from an
    // emission read-back and not an albedo one.
    return CopyOrProcessHalf(image, destination, downsampleSteps, dilationPasses, postProcess, mask);
}
