/*
 * Copies a texture into a render texture or the back buffer by drawing a quad. BlitTexture picks a
 * built-in material, BlitWithMaterial puts the source into the material and takes a snapshot of
 * it, and BlitWithMaterialData sets the target, decides the flip and draws the passes for each
 * eye. BlitTextureImmediate is a second path that emits the quad's vertices itself. The two paths
 * share the kept materials and the flip decision, so values one blit leaves in a material are
 * still there for the next.
 */
#include "Runtime/Graphics/TextureBlit.h"
#include <cstring>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/CurrentView.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Graphics/BlitQuad.h"
#include "Runtime/Graphics/BlitStereoScope.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kTextureBlitSourceFile = "Runtime/Graphics/TextureBlit.cpp";
constexpr uint32_t kBlitKeptMaterialHideFlags = 61;
// The used part of a padded texture is read (the texture's usage mode).
constexpr int32_t kTextureUsagePadded = 6;
// Applying a pass returns this instead of a channel mask when there is nothing to draw with, and
// the draw loops then skip the pass.
constexpr uint32_t kBlitNoChannels = 0xFFFFFFFFu;

// The table is indexed by blit kind, so its order must follow the kind constants. GetBlitMaterial
// also compares these names to tell whether a kept material still has the right shader.
constexpr const char* kBlitShaderNames[kBlitMaterialKindCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
    "Hidden/VR/BlitFromTex2DToTexArraySlice",
};

// Kept by reference: a material destroyed elsewhere is made again.
PPtr<Material> gBlitMaterials[kBlitMaterialKindCount];

struct BlitPropertyNames
{
    ShaderPropertyID mainTex;
    ShaderPropertyID mainTexTexelSize;
    ShaderPropertyID arraySliceIndex;
    ShaderPropertyID depthTextureST[4];
};

// The names are looked up once, on first use, and the initializers must stay in the order of the
// struct's fields.
const BlitPropertyNames& BlitNames()
{
    static const BlitPropertyNames names{
        PropertyIDFromName("_MainTex"),
        PropertyIDFromName("_MainTex_TexelSize"),
        PropertyIDFromName("_ArraySliceIndex"),
        {PropertyIDFromName("_CameraDepthTexture_ST"), PropertyIDFromName("_CameraDepthNormalsTexture_ST"),
         PropertyIDFromName("_LastCameraDepthTexture_ST"), PropertyIDFromName("_LastCameraDepthNormalsTexture_ST")},
    };
    return names;
}

void LogBlitError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kTextureBlitSourceFile, line));
}

const RenderTexture* AsBlitRenderTexture(const Texture* texture)
{
    // The cast is valid only after the type test; null and ordinary textures both give null, so
    // callers need a single check.
    return texture && texture->IsRenderTexture() ? static_cast<const RenderTexture*>(texture) : nullptr;
}

bool IsBlitEyeTexture(const Texture* texture)
{
    const RenderTexture* renderTexture = AsBlitRenderTexture(texture);
    return renderTexture && renderTexture->GetRenderTextureDesc().HasFlag(kRenderTextureEyeTexture);
}

// The graphics APIs whose VR eye textures may be stored flipped: types 2,
// 13, 16, 18 and 21, bit (type - 2) of the mask.
constexpr uint32_t kEyeTextureFlipDeviceTypeMask = 0x94801u;

bool DeviceTypeMayFlipEyeTextures(int32_t deviceType)
{
    const int32_t bit = deviceType - 2;
    // The range test comes first because a shift by a negative or too large count is undefined.
    // Type 13 tests bit 11, which is set; type 3 tests bit 1, which is clear; type 1 gives -1 and
    // is rejected.
    return bit >= 0 && bit < 32 && ((kEyeTextureFlipDeviceTypeMask >> bit) & 1u) != 0;
}

const SubShader* BlitActiveSubShader(const Shader& shader)
{
    const RuntimeShader* form = shader.GetParsedForm();
    if (!form)
    {
        // A shader without a parsed form borrows the error shader's, unless it is the error shader
        // itself.
        const Shader* error = GetErrorShader();
        form = error && error != &shader ? error->GetParsedForm() : nullptr;
    }
    if (!form || form->GetSubShaderCount() == 0)
        return nullptr;
    // The index belongs to the shader passed in, while the form may be the error shader's, so it
    // is checked against the form actually used.
    const int32_t index = shader.GetActiveSubShaderIndex();
    return index >= 0 && index < form->GetSubShaderCount() ? &form->GetSubShader(index) : nullptr;
}

// The destination (or the back buffer) becomes the active target when asked,
// when a multisampled target is active (it must be resolved before it is
// read) or inside a native render pass (no back end here has one).
void SetBlitTarget(GfxDevice& device, RenderTexture* destination, uint32_t flags, int32_t cubeFace, int32_t destinationSlice)
{
    const RenderTexture* active = RenderTexture::GetActiveTargetOwner(0);
    const bool msaaActive = active && active->GetRenderTextureDesc().antiAliasing > 1;
    // Without the flag and with no multisampled target active, drawing goes to whatever target is
    // already set.
    if (!(flags & kBlitSetTarget) && !msaaActive)
        return;
    RenderTexture* target = RenderTexture::CreateIfNeeded(destination);
    // A null target stands for the back buffer, for both colour and depth.
    RenderSurfaceBase* color = target ? target->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = target ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
    int32_t depthSlice = 0;
    if (target)
    {
        // Only arrays, volumes and cube arrays have a slice to choose; other targets use slice 0
        // whatever the caller passed.
        const uint32_t dimension = target->GetRenderTextureDesc().dimension;
        if (dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray)
            depthSlice = destinationSlice;
    }
    uint32_t activation = msaaActive ? uint32_t(kActivationResolvePreviousTargets) : 0u;
    if (flags & kBlitKeepViewport)
        activation |= kActivationKeepViewport;
    RenderTexture::SetActiveMRT(1, &color, depth, target, 0, cubeFace, depthSlice, activation);
}

// The part of the source read: all of it, or the used part of a padded one.
Rectf BlitSourceRect(const Texture* source)
{
    Rectf rect(0.0f, 0.0f, 1.0f, 1.0f);
    if (!source || source->GetLightmapFormat() != kTextureUsagePadded)
        return rect;
    const int32_t allocatedWidth = source->GetDeviceWidth();
    const int32_t allocatedHeight = source->GetDeviceHeight();
    // A device size of zero would divide by zero, so the whole source is read in that case.
    if (allocatedWidth > 0 && allocatedHeight > 0)
    {
        // With 100 used columns in a texture 128 wide, the rectangle's width is 100 / 128 =
        // 0.78125, which keeps the padding out of the result.
        rect.width = float(source->GetDataWidth()) / float(allocatedWidth);
        rect.height = float(source->GetDataHeight()) / float(allocatedHeight);
    }
    return rect;
}

void BindBlitSource(ShaderPropertySheet& sheet, const Texture& source)
{
    const BlitPropertyNames& names = BlitNames();
    sheet.SetTextureByID(names.mainTex, int32_t(source.GetTextureID()), source.GetTextureDimension(), 0);
    const Vector2f texel = source.GetTexelSize();
    // The shader finds the texel size in x and y and the size in texels in z and w. The size is
    // that of the data, not of the padded device texture.
    sheet.SetVector(names.mainTexTexelSize, Vector4f(texel.x, texel.y, float(source.GetDataWidth()), float(source.GetDataHeight())));
}

// The pass range of the active sub-shader: [first, end); empty after the
// error for a pass out of range.
bool BlitPassRange(const SubShader& subShader, const char* materialName, int32_t pass, int32_t& first, int32_t& end)
{
    const int32_t passCount = subShader.GetPassCount();
    // -1 stands for all passes. With 3 passes, -1 gives [0, 3), 1 gives [1, 2), and 3 logs the
    // error and returns false.
    if (pass == -1)
    {
        first = 0;
        end = passCount;
        return true;
    }
    if (pass < 0 || pass >= passCount)
    {
        const core::string message =
            Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount);
        LogBlitError(message.c_str(), __LINE__);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// The immediate blit's source under "_MainTex": its colour, or for the
// depth kinds its depth buffer (the second texture of a render texture that
// keeps its depth apart; a depth texture's own texels are its depth).
void BindImmediateSource(Material& material, Texture& source, int32_t kind)
{
    const ShaderPropertyID mainTex = BlitNames().mainTex;
    const RenderTexture* renderTexture = AsBlitRenderTexture(&source);
    // The range test relies on the depth kinds being numbered in a row from kBlitToDepth to
    // kBlitTexArraySliceToDepthMSAA; a colour kind placed between them would be bound as depth.
    const bool depthKind = kind >= kBlitToDepth && kind <= kBlitTexArraySliceToDepthMSAA;
    if (!depthKind || !renderTexture || !renderTexture->DepthUsesSecondaryID())
    {
        material.SetTexture(mainTex, &source);
        return;
    }
    ShaderTextureBinding binding;
    binding.textureID = int32_t(renderTexture->GetSecondaryTextureID());
    binding.dimension = source.GetTextureDimension();
    const Vector2f texel = source.GetTexelSize();
    binding.texelSize = Vector4f(texel.x, texel.y, float(source.GetDataWidth()), float(source.GetDataHeight()));
    binding.hdrDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    FastTexturePropertyName names(mainTex);
    // The binding is written straight into the material's properties because it carries the
    // secondary id, whereas the other branch hands over the source texture itself.
    material.GetPropertiesForWriting().SetTextureBinding(names, &binding);
}
} // namespace

// ---- Materials ---------------------------------------------------------------------------

Material* GetBlitMaterial(int32_t kind)
{
    if (kind < 0 || kind >= kBlitMaterialKindCount)
        return nullptr;
    // Kept by instance id: the material counts while it still is one of the kind's shader.
    if (Material* kept = gBlitMaterials[kind].Resolve())
    {
        const Shader* shader = kept->GetShader();
        if (shader && std::strcmp(shader->GetName(), kBlitShaderNames[kind]) == 0)
            return kept;
    }
    // A missing or replaced material is built anew and stored for the next call. While the shader
    // cannot be found the result is null, so callers must be ready to give up the blit.
    Shader* shader = FindBuiltinShaderByName(kBlitShaderNames[kind]);
    if (!shader)
    {
        LogBlitError("Unable to blit. Shader is not yet initialized!", __LINE__);
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitKeptMaterialHideFlags);
    gBlitMaterials[kind] = PPtr<Material>(material);
    return material;
}

void ClearBlitMaterials()
{
    // Only the references are cleared, the materials themselves are not destroyed here; the next
    // GetBlitMaterial call makes new ones.
    for (PPtr<Material>& material : gBlitMaterials)
        material = PPtr<Material>();
}

ShaderPassContext& GetBlitPassContext()
{
    // The fallback context is static and keeps its keywords between calls, so code that enables
    // one for a blit must disable it afterwards.
    static ShaderPassContext scratch;
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : scratch;
}

// ---- Flip --------------------------------------------------------------------------------

bool NeedsBlitFlip(const Texture* source, const RenderTexture* destination)
{
    if (!source)
        return false;
    // A negative texel height marks a texture stored upside down.
    const bool flipped = source->GetTexelSize().y < 0.0f;
    const IVRDevice* vr = GetIVRDevice();
    // The special rules below apply only with a VR device and an eye texture on at least one side;
    // otherwise the texel height alone decides.
    if (!vr || !(IsBlitEyeTexture(source) || IsBlitEyeTexture(destination)))
        return flipped;
    if (!DeviceTypeMayFlipEyeTextures(GetGfxDevice().GetRenderer()) || !source->IsRenderTexture() || !vr->FlipsEyeTextures())
        return flipped;
    // An eye texture copied into an ordinary one is not flipped here. UpdateBlitFlip passes its
    // orientation on to the destination instead, so that a later blit can act on it.
    if (destination && !IsBlitEyeTexture(destination) && IsBlitEyeTexture(source))
        return false;
    // With no destination, the eye texture found above must be the source, and going to the back
    // buffer it is flipped.
    if (!destination)
        return true;
    // The orientation byte: bound last without the projection flip.
    return AsBlitRenderTexture(source)->IsNotFlipped();
}

// Besides returning the flip, this records an orientation on the destination, which NeedsBlitFlip
// reads when that texture is later the source of a blit to an eye texture.
bool UpdateBlitFlip(const Texture* source, RenderTexture* destination)
{
    const bool flip = NeedsBlitFlip(source, destination);
    if (destination && !IsBlitEyeTexture(destination))
    {
        const RenderTexture* sourceTexture = AsBlitRenderTexture(source);
        // An eye source hands on its own orientation; any other source stores the flip just
        // decided. Eye destinations are left as they are.
        destination->SetNotFlipped(sourceTexture && IsBlitEyeTexture(sourceTexture) ? sourceTexture->IsNotFlipped() : flip);
    }
    return flip;
}

// ---- Per-eye values ----------------------------------------------------------------------

void SetBlitPassProperties(ShaderPropertySheet& sheet, const Texture* source, uint32_t flags, const Vector2f& scale, const Vector2f& offset,
                           int32_t eye)
{
    // An active VR device narrows each eye to its viewport (its half of a
    // double-wide target); without one the whole texture is each eye's.
    Vector4f eyeST(1.0f, 1.0f, 0.0f, 0.0f);
    if (const IVRDevice* vr = GetIVRDevice(); vr && vr->GetActive() && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        const int32_t mode = device.GetRenderFlags().singlePassStereoMode;
        const Rectf viewport = vr->GetViewportRect(false);
        Rectf adjusted = viewport;
        // When no adjustment is made, the plain viewport is used for this eye.
        if (!vr->AdjustViewportForDoubleWide(eye, mode, &viewport, &adjusted))
            adjusted = viewport;
        // The vector holds the scale in x and y and the offset in z and w, the layout of the _ST
        // shader values set below.
        eyeST = Vector4f(adjusted.width, adjusted.height, adjusted.x, adjusted.y);
        if (mode == 1)
            device.SetStereoActiveEye(eye == 0 ? 1 : 2);
    }
    const BlitPropertyNames& names = BlitNames();
    if (flags & kBlitBindSource)
    {
        Vector2f s = scale;
        Vector2f o = offset;
        if (source && source->GetXRUsage() != 0)
        {
            // The caller's scale and offset are applied inside the eye's part. For an eye on the
            // right half, (0.5, 1, 0.5, 0), a scale of 1 and an x offset of 0.25 give a scale of
            // 0.5 and an offset of 0.5 × 0.25 + 0.5 = 0.625. A source without XR usage keeps the
            // caller's values.
            s = Vector2f(eyeST.x * scale.x, eyeST.y * scale.y);
            o = Vector2f(eyeST.x * offset.x + eyeST.z, eyeST.y * offset.y + eyeST.w);
        }
        FastTexturePropertyName texture(names.mainTex);
        sheet.SetTextureScaleOffset(texture, s.x, s.y, o.x, o.y);
    }
    // The depth textures get the eye's part on each call, even when the source is not bound.
    for (ShaderPropertyID name : names.depthTextureST)
        sheet.SetVector(name, eyeST);
}

// ---- Material blit -----------------------------------------------------------------------

void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                      int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const ShaderPropertyID mainTex = BlitNames().mainTex;
    // A material that has _MainTex gets the source even if the caller did not ask for it.
    if (!(flags & kBlitBindSource) && material.HasProperty(mainTex))
        flags |= kBlitBindSource;
    // The devices here read textures from the material's values only (the
    // blit's own values reach instanced constants), so the source goes there too.
    if ((flags & kBlitBindSource) && source)
    {
        // The source must be set before the shared data is acquired below, because the draw works
        // from that snapshot and not from the material.
        material.SetTexture(mainTex, source);
        material.SetTextureScaleAndOffset(mainTex, scale.x, scale.y, offset.x, offset.y);
    }
    // Built and hashed now, held for the blit as a render job would hold it.
    SharedMaterialData* data = material.AcquireSharedData();
    if (!data)
        return;
    Shader* shader = material.GetShaderOrDefault();
    if (shader)
    {
        BlitWithMaterialData(context, source, destination, destinationSlice, *data, material.GetName(), *shader, pass, flags, cubeFace, scale,
                             offset);
    }
    // The reference is dropped whether or not a shader was found, since it was acquired before
    // that test.
    data->Release();
}

void BlitWithMaterialData(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t destinationSlice,
                          const SharedMaterialData& data, const char* materialName, Shader& shader, int32_t pass, uint32_t flags,
                          int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const SubShader* subShader = BlitActiveSubShader(shader);
    int32_t firstPass = 0;
    int32_t endPass = 0;
    // The pass is checked before any device state is touched, so an invalid one returns with
    // nothing to restore.
    if (!subShader || !BlitPassRange(*subShader, materialName, pass, firstPass, endPass))
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState matrices(device);
    const bool wireframe = device.GetWireframe();
    // The quad has to be filled even when the scene is drawn as wireframe; the previous setting
    // comes back at the end.
    device.SetWireframe(false);
    {
        BlitStereoScope stereo(device, context, source, destination);
        SetBlitTarget(device, destination, flags, cubeFace, destinationSlice);
        const bool flip = UpdateBlitFlip(source, destination);
        const Rectf uv = BlitSourceRect(source);

        // The context outlives this call, so its keywords are saved here and put back after the
        // draw; otherwise the material's keywords would affect whatever is drawn next.
        const ShaderKeywordSet keywords = context.keywords;
        context.keywords.Or(data.keywords);
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.Reserve(8);
        sheet.ReserveValues(160);
        if ((flags & kBlitBindSource) && source)
            BindBlitSource(sheet, *source);

        // If the quad cannot be set up, only the drawing is skipped; the keywords and wireframe
        // setting are still restored.
        if (DrawBlitQuad(device, flip, uv))
        {
            const int32_t stereoMode = device.GetRenderFlags().singlePassStereoMode;
            // Modes 2 and 3 go through the loop once even in stereo. Any other mode draws twice in
            // stereo, once per eye, and once otherwise.
            const int32_t eyes = stereoMode == 2 || stereoMode == 3 ? 1 : (stereo.IsStereo() ? 2 : 1);
            for (int32_t eye = 0; eye < eyes; ++eye)
            {
                if (stereo.IsStereo() && stereoMode == 1)
                    device.SetStereoActiveEyeMask(eye == 0 ? 1 : 2);
                // The sheet is refilled for each eye before its passes, because the scale and
                // offset depend on the eye.
                SetBlitPassProperties(sheet, source, flags, scale, offset, eye);
                for (int32_t index = firstPass; index < endPass; ++index)
                {
                    Pass* applied = subShader->GetPass(index);
                    if (!applied)
                        continue;
                    const uint32_t channels =
                        SharedMaterialData::ApplyPass(data, context, &shader, *applied, index, nullptr, nullptr, nullptr);
                    if (channels == kBlitNoChannels)
                        continue;
                    // The blit's own values are handed over after the pass has been applied and
                    // just before its draw, so each pass is drawn with the current eye's sheet.
                    device.SetInstanceProperties(sheet);
                    DrawBlitChunk(device, channels);
                }
            }
        }
        context.keywords = keywords;
    }
    device.SetWireframe(wireframe);
}

// ---- Built-in blit -----------------------------------------------------------------------

void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice,
                 const Vector2f& scale, const Vector2f& offset, uint32_t flags)
{
    // A null source with a destination means grabbing pixels: the current view's screen rectangle
    // while that view is rendering, otherwise an area the size of the destination.
    if (!source && destination)
    {
        const Camera* camera = GetCurrentViewCamera();
        const Rectf rect = camera && IsCurrentViewRendering(*camera)
                               ? GetCurrentViewScreenRect(*camera)
                               : Rectf(0.0f, 0.0f, float(destination->GetDataWidth()), float(destination->GetDataHeight()));
        const RectInt grab = RoundRectfToRectInt(rect);
        destination->GrabPixels(grab.x, grab.y, grab.width, grab.height);
        return;
    }
    // A texture cannot be drawn into itself; this also ends the call when both are null.
    if (source == destination)
        return;
    const bool sourceArray = source && source->GetTextureDimension() == kTexDim2DArray && sourceSlice >= 0;
    // Destination slice 0 does not count as an array blit, only slice 1 and up. A null destination
    // passes the test, so there the slice alone decides.
    const bool destinationArray = destinationSlice >= 1 && (!destination || destination->GetTextureDimension() == kTexDim2DArray);
    const RenderTexture* sourceTexture = AsBlitRenderTexture(source);
    int32_t kind = kBlitCopy;
    // The order of the tests matters: a depth texture is copied as depth even when slices are
    // involved. A 2D source going to slice 3 of an array takes the second case, and an array
    // source going to a plain 2D target the third.
    if (sourceTexture && sourceTexture->IsDepthTexture())
        kind = kBlitCopyDepth;
    else if (source && source->GetTextureDimension() == kTexDim2D && destinationArray)
        kind = kBlitFromTex2DToTexArraySlice;
    else if (sourceArray || destinationArray)
        kind = kBlitTexArraySlice;
    Material* material = GetBlitMaterial(kind);
    if (!material)
        return;
    // The slice must be written before BlitWithMaterial takes its snapshot of the material.
    if (kind == kBlitFromTex2DToTexArraySlice || kind == kBlitTexArraySlice)
        material->SetFloat(BlitNames().arraySliceIndex, float(sourceSlice));
    // The first -1 draws all passes of the material, the second names no cube face.
    BlitWithMaterial(context, source, destination, destinationSlice, *material, -1, flags, -1, scale, offset);
}

// ---- Immediate-mode blit -----------------------------------------------------------------

void BlitTextureImmediate(Texture* source, const Vector2f& uvMin, const Vector2f& uvMax, RenderTexture* destination,
                          const Vector2f& positionMin, const Vector2f& positionMax, int32_t kind, float slice, float depthSlice)
{
    Material* material = GetBlitMaterial(kind);
    if (!material || !IsGfxDeviceCreated())
        return;
    const ShaderPropertyID mainTex = BlitNames().mainTex;
    if (kind == kBlitTexArraySlice || kind == kBlitTexArraySliceToDepth || kind == kBlitTexArraySliceToDepthMSAA)
        material->SetFloat(BlitNames().arraySliceIndex, slice);
    // The slice is cut to a whole number, so 2.0 selects slice 2 and -1.0 stays -1, which the code
    // below takes as every slice.
    RenderTexture::SetActive(destination, 0, -1, int32_t(depthSlice), 0);
    const bool bound = source && material->HasProperty(mainTex);
    if (bound)
    {
        BindImmediateSource(*material, *source, kind);
        // The material is shared with BlitWithMaterial, which may have left another scale and
        // offset in it, so they are reset before the draw.
        material->SetTextureScaleAndOffset(mainTex, 1.0f, 1.0f, 0.0f, 0.0f);
    }
    const bool flip = UpdateBlitFlip(source, destination);
    // A flip exchanges the two v values while the positions stay put: 0 to 1 becomes 1 to 0, which
    // turns the picture over without changing the winding of the quad.
    const float vLow = flip ? uvMax.y : uvMin.y;
    const float vHigh = flip ? uvMin.y : uvMax.y;

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetBlitPassContext();
    {
        DeviceMVPMatricesState matrices(device);
        StereoStateScope stereo(device);
        // Every slice at once: the instanced-stereo draw reaches both layers.
        const bool everySlice = depthSlice < 0.0f;
        const int32_t instancedKeyword = GetStereoModeKeyword(2);
        if (everySlice)
        {
            // The stereo mode and the keyword must be on before the passes are set, so that
            // SetPass sees the keyword, and both are undone after the last pass.
            device.SetSinglePassStereo(2);
            context.keywords.Enable(instancedKeyword);
            LoadFullScreenOrthoMatrixStereo(device, -1.0f, 100.0f);
        }
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        constexpr float kQuadDepth = 0.1f;
        for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        {
            const uint32_t channels = material->SetPass(pass, context, 0);
            if (channels == kBlitNoChannels)
                continue;
            device.ImmediateBegin(kPrimitiveQuads, channels);
            device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
            // Colour and texture coordinates are current state that the next vertex picks up, so
            // each coordinate call must come before its vertex. The corners run round the
            // rectangle from positionMin, as a quad primitive needs; a crossed order would fold
            // it.
            device.ImmediateTexCoordAll(uvMin.x, vLow, 0.0f);
            device.ImmediateVertex(positionMin.x, positionMin.y, kQuadDepth);
            device.ImmediateTexCoordAll(uvMin.x, vHigh, 0.0f);
            device.ImmediateVertex(positionMin.x, positionMax.y, kQuadDepth);
            device.ImmediateTexCoordAll(uvMax.x, vHigh, 0.0f);
            device.ImmediateVertex(positionMax.x, positionMax.y, kQuadDepth);
            device.ImmediateTexCoordAll(uvMax.x, vLow, 0.0f);
            device.ImmediateVertex(positionMax.x, positionMin.y, kQuadDepth);
            device.ImmediateEnd();
        }
        if (everySlice)
        {
            // The context can be the global one, so a keyword left on here would carry over into
            // unrelated draws.
            context.keywords.Disable(instancedKeyword);
            device.SetSinglePassStereo(0);
        }
    }
    // The material keeps no source that may be gone by its next use.
    if (bound)
        material->SetTexture(mainTex, nullptr);
}
