/*
 * Asks the current GL context what it can do and writes the answers into two records: the GLES one
 * that the api points at and the engine-wide GraphicsCaps. Init settles the version and level
 * first, then the driver's strings and the flags drawn from them, and last the single
 * capabilities, which it derives from level, extensions, renderer name, command line and queried
 * limits. Later values read earlier ones, so the order of the statements is part of the logic. The
 * GL calls need the context current on the calling thread and the api's functions loaded.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GraphicsCapsGLES gGraphicsCapsGLES;

// Desktop and extension enums the ES headers do not name.
constexpr uint32_t kGLMaxSamplesIMG = 0x9135;
// Also the value the anisotropy extension uses, so it is only queried once that extension was
// found.
constexpr uint32_t kGLMaxTextureMaxAnisotropy = 0x84FF;
constexpr uint32_t kGLStereo = 0x0C33;
constexpr uint32_t kGLMaxVertexUniformVectors = 0x8DFB;
constexpr uint32_t kGLMaxTransformFeedbackBuffers = 0x8E70;

// Cut to the target's size.
template <size_t N>
void CopyText(char (&target)[N], const char* text)
{
    // The precision stops the read after N - 1 characters and snprintf adds the terminator, so a
    // longer text is cut. A null text gives an empty string.
    std::snprintf(target, N, "%.*s", static_cast<int>(N - 1), text ? text : "");
}

// Null when the function is not loaded or the driver has no answer; CopyText turns that into an
// empty string.
const char* GetGLString(ApiGLES& api, uint32_t name)
{
    return api.gl.glGetString ? reinterpret_cast<const char*>(api.gl.glGetString(name)) : nullptr;
}

// The highest level the driver's version allows for the kind of level asked.
int32_t AllowedLevel(int32_t requested, int32_t major, int32_t minor)
{
    // The kinds are told apart by order: every ES level must sort at or below kGLESLevelES32 and
    // every desktop level above it. The result is only an upper bound, which Init combines with
    // the request by taking the smaller.
    if (requested <= kGLESLevelES32)
    {
        if (major == 3 && minor == 1)
            return kGLESLevelES31;
        if (major == 3 && minor == 0)
            return kGLESLevelES30;
        if (major == 2)
            return kGLESLevelES20;
        // Any other version, such as 3.2, sets no bound: the top desktop level lies above every ES
        // request, so the request stands.
        return kGLESLevelGL45;
    }
    // The desktop levels from 4.0 on must stay consecutive, as the minor version is added to the
    // first: 4.3 gives kGLESLevelGL40 + 3. A minor version beyond the last level does no harm,
    // since the caller keeps the smaller of this and the request.
    if (major == 4)
        return kGLESLevelGL40 + minor;
    // Versions 3.0 to 3.2 all give the 3.2 level; 3.3 gives its own.
    if (major == 3)
        return minor > 2 ? kGLESLevelGL33 : kGLESLevelGL32;
    return kGLESLevelGL45;
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// The version string: "OpenGL ES <n> <fixed-function version>..." on ES drivers.
void ReadVersionWords(GraphicsCapsGLES& gles, const char* version)
{
    // The defaults come first because a version string without the ES prefix never reaches the
    // code that sets these two.
    gles.esVersion = 0;
    CopyText(gles.fixedFunctionVersion, "n/a");
    std::string_view words[4];
    size_t count = 0;
    const std::string_view text(version);
    for (size_t at = 0; at < text.size() && count < 4;)
    {
        // Without a further space, find returns npos and the minimum turns it into the end of the
        // text. Repeated spaces make end equal to at, which adds no word.
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words[count++] = text.substr(at, end - at);
        at = end + 1;
    }
    // "OpenGL ES 3.2 build7" gives the words OpenGL, ES, 3.2 and build7, so esVersion becomes 3
    // and fixedFunctionVersion "build7". With only three words the latter stays "n/a".
    if (count >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // A string_view carries no terminator and atoi needs one, so the word is copied first, cut
        // to 15 characters. atoi stops at the dot, which leaves the major version.
        char number[16];
        std::snprintf(number, sizeof(number), "%.*s", static_cast<int>(std::min<size_t>(words[2].size(), 15)), words[2].data());
        gles.esVersion = std::atoi(number);
        if (count > 3)
            std::snprintf(gles.fixedFunctionVersion, sizeof(gles.fixedFunctionVersion), "%.*s",
                          static_cast<int>(words[3].size()), words[3].data());
    }
    // Desktop drivers start with the number, so "4.6.0 name" is stored as "OpenGL 4.6.0 name"; a
    // string that already starts with OpenGL is taken as it is.
    if (count >= 1 && words[0] == "OpenGL")
        CopyText(gles.apiVersion, version);
    else
        std::snprintf(gles.apiVersion, sizeof(gles.apiVersion), "OpenGL %s", version);
}

// Reads renderer, vendor and level from the record, so Init has to fill those three first. The
// tests are case-sensitive substring matches, and more than one flag can come out true.
void ReadVendorFlags(GraphicsCapsGLES& gles)
{
    const char* renderer = gles.renderer;
    gles.isVideoCore = Contains(renderer, "VideoCore");
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNvidia = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    // The whole buffer is lowered, its terminator included, so the copy ends where the name does.
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    char lower[kGLESCapsStringSize];
    for (size_t i = 0; i < sizeof(lower); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(renderer[i])));
    gles.isAMDVega = Contains(lower, "vega");
    gles.isVivante = Contains(gles.vendor, "Vivante");
    // Stays false above ES 2.0 whatever the renderer is called. An entry matches anywhere in the
    // name, so one that ends in a series digit covers the whole series.
    gles.isLowEndGPU = false;
    if (gles.level == kGLESLevelES20)
        for (const char* lowEnd : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2",
                                   "Tegra 3", "Tegra 4", "Vivante GC1000", "GC1000 core", "VideoCore IV", "Bluestacks"})
            gles.isLowEndGPU = gles.isLowEndGPU || Contains(renderer, lowEnd);
    // Later decides whether a load that may drop the old contents is done by a clear or by an
    // invalidate.
    gles.isTiledGPU = gles.isPowerVR || gles.isAdreno || gles.isMali || gles.isVivante;
}

// A core desktop profile has no single extension string and answers null, so the failure line can
// appear with a working context.
void PrintCapsSummary(const GraphicsCapsGLES& gles, const char* extensions)
{
    ConsolePrintf("Renderer: %s\n", gles.renderer);
    ConsolePrintf("Vendor:   %s\n", gles.vendor);
    ConsolePrintf("Version:  %s\n", gles.driverVersion);
    ConsolePrintf("GLES:     %d\n", gles.esVersion);
    if (extensions && *extensions)
        PrintLongMessage(extensions, -1);
    else
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
}
} // namespace

GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    return gGraphicsCapsGLES;
}

// Assigns a fresh record over the old one instead of replacing the object, so pointers and
// references to it stay valid.
void ResetGraphicsCapsGLESForTests()
{
    gGraphicsCapsGLES = GraphicsCapsGLES();
}

// The level goes in as the one asked for and comes out as the one granted, never higher.
void GraphicsCapsGLES::Init(ApiGLES& api, GraphicsCaps& caps, int32_t& level)
{
    // The record filled is the one the api already points at, so that pointer must be set before
    // the call.
    GraphicsCapsGLES& g = *api.capsGLES;
    api.capsGLES = &g;

    // Version and level.
    if (level == kGLESLevelES20)
    {
        // ES 2.0 has no queries for the major and minor version, so the numbers are fixed here.
        g.majorVersion = 2;
        g.minorVersion = 0;
    }
    else
    {
        g.majorVersion = api.Get(GL_MAJOR_VERSION);
        g.minorVersion = api.Get(GL_MINOR_VERSION);
    }
    caps.glesMajorVersion = g.majorVersion;
    caps.glesMinorVersion = g.minorVersion;
    // GL clips depth from -1 to 1 and keeps render textures the way up they
    // are drawn: projections are made for that range and never flipped, so
    // depth textures and shadow maps hold the depths receivers compute, where
    // they compute them.
    caps.usesClipDepthMinusOneToOne = true;
    caps.renderTexturesUnflipped = true;
    // Everything below tests the lowered level: a request for 4.5 on a 4.3 driver goes on as 4.3.
    level = std::min(level, AllowedLevel(level, g.majorVersion, g.minorVersion));
    g.level = level;
    g.isES = IsGLESLevelES(level);
    g.isES2 = level == kGLESLevelES20;
    // The bits are only ever added further down, so a second Init would keep old ones without
    // this.
    g.shaderCaps = 0;

    // Strings.
    CopyText(g.vendor, GetGLString(api, GL_VENDOR));
    // Copied before ReadVendorFlags, which searches the record's text and not the driver's.
    CopyText(g.renderer, GetGLString(api, GL_RENDERER));
    CopyText(g.driverVersion, GetGLString(api, GL_VERSION));
    SetGraphicsCapsRendererString(caps, g.renderer);
    g.forceClamped = HasCommandLineArgument("force-clamped");
    ReadVersionWords(g, g.driverVersion);
    // The engine-wide record names the driver as the context does.
    CopyText(caps.vendorString, g.vendor);
    CopyText(caps.driverVersionString, g.driverVersion);
    CopyText(caps.apiVersionString, g.apiVersion);
    CopyText(caps.fixedVersionString, g.fixedFunctionVersion);
    ReadVendorFlags(g);
    caps.hasHiddenSurfaceRemovalGPU = g.isPowerVR;

    // With force-clamped, E and W answer false for every extension, leaving what the level itself
    // guarantees. Tests that call HasExtension or HasWebGLExtension directly still count the
    // extension, so the choice between the two forms matters.
    const bool ext = !g.forceClamped;
    auto E = [ext](GLESExtension e) { return ext && HasExtension(e); };
    auto W = [ext](WebGLExtension e) { return ext && HasWebGLExtension(e); };
    const bool es2 = g.isES2;
    const bool es3 = level >= kGLESLevelES30 && level <= kGLESLevelES32;
    const bool es31 = level >= kGLESLevelES31 && level <= kGLESLevelES32;
    const bool aep = level == kGLESLevelES31AEP || level == kGLESLevelES32;
    const bool desktop = IsGLESLevelDesktop(level);
    // Desktop levels sort above all ES ones, so a desktop argument is never met by an ES level.
    auto gl = [level](int32_t atLeast) { return level >= atLeast; };

    // Multisampling.
    g.hasMultiSampleAutoResolve = E(kGL_EXT_multisampled_render_to_texture) || E(kGL_IMG_multisampled_render_to_texture);
    // The two NV extensions count only together: multisampled storage is of no use without the
    // blit that resolves it.
    g.hasMultisample = desktop || es3 ||
                       (E(kGL_EXT_multisampled_render_to_texture) || E(kGL_IMG_multisampled_render_to_texture) ||
                        E(kGL_ARB_framebuffer_object) || E(kGL_APPLE_framebuffer_multisample)) ||
                       (E(kGL_NV_framebuffer_multisample) && E(kGL_NV_framebuffer_blit));
    // The limit is queried only when some form of multisampling was found, because plain ES 2.0
    // does not know the enum.
    if (!g.hasMultisample && !g.hasMultiSampleAutoResolve)
        g.maxAASamples = 1;
    else
    {
        g.maxAASamples = api.Get(HasExtension(kGL_IMG_multisampled_render_to_texture) ? kGLMaxSamplesIMG : GL_MAX_SAMPLES);
        // A reported limit of 0 withdraws both flags, so the shared record never holds a count
        // below 1.
        if (g.maxAASamples == 0)
        {
            g.hasMultisample = g.hasMultiSampleAutoResolve = false;
            g.maxAASamples = 1;
        }
    }
    caps.hasMultiSample = g.hasMultisample;
    caps.hasMultiSampleAutoResolve = g.hasMultiSampleAutoResolve;
    caps.maxAASamples = g.maxAASamples;

    caps.has32BitIndexBuffer = desktop || es3 || E(kGL_OES_element_index_uint);
    g.hasDrawBaseVertex = desktop || level == kGLESLevelES32 || E(kGL_EXT_draw_elements_base_vertex) ||
                          E(kGL_OES_draw_elements_base_vertex) || E(kGL_ARB_draw_elements_base_vertex);
    g.hasIndirectDraw = gl(kGLESLevelGL40) || es31 || E(kGL_ARB_draw_indirect);
    caps.hasIndirectDraw = g.hasIndirectDraw;

    // Below desktop 4.3 compute counts only with image access and storage buffers as well, since
    // the limits read next belong to those.
    g.hasCompute = gl(kGLESLevelGL43) || es31 ||
                   (E(kGL_ARB_compute_shader) && E(kGL_ARB_shader_image_load_store) && E(kGL_ARB_shader_storage_buffer_object));
    if (g.hasCompute)
    {
        g.shaderCaps |= kGLESShaderCapCompute;
        // Cut to the engine's own slot count, so a driver that offers more cannot lead to an index
        // past it.
        g.maxShaderStorageBindings = std::min(api.Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), kGLESShaderStorageSlots);
        g.maxAtomicCounterBindings = std::min(api.Get(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), kGLESAtomicCounterSlots);
        // A target's index has to be valid both as a storage binding and as an image unit, so the
        // smaller limit wins: 8 bindings left after the cut and 4 image units give 4.
        g.maxRandomWriteTargets = std::min(g.maxShaderStorageBindings, api.Get(GL_MAX_IMAGE_UNITS));
        if (g.maxRandomWriteTargets >= 1)
            g.shaderCaps |= kGLESShaderCapRandomWrite;
    }

    g.hasBufferCopy = es3 || desktop || E(kGL_ARB_copy_buffer);
    // The copy-write target is used by no draw, so binding a buffer there for an upload leaves the
    // vertex and index bindings alone.
    g.bufferUploadKind = g.hasBufferCopy ? kGLESBufferCopyWrite : kGLESBufferArray;
    g.hasBufferTargets = g.isMali;
    g.hasSRGBDecode = aep || E(kGL_EXT_texture_sRGB_decode);
    g.hasSRGBWriteControl = false;
    caps.hasSRGBReadWrite = !es2 || (HasExtension(kGL_EXT_sRGB) && HasExtension(kGL_EXT_pvrtc_sRGB));
    g.hasTextureView = gl(kGLESLevelGL43) || E(kGL_ARB_texture_view) || E(kGL_OES_texture_view) || E(kGL_EXT_texture_view);
    g.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = !es2 || E(kGL_APPLE_texture_max_level);
    // Streamed mips are whole new uploads of the remaining levels: every version can take them.
    caps.hasMipStreaming = true;
    g.hasTextureMaxLevel = caps.hasMipMaxLevel;
    g.hasTextureBaseLevel = !es2;
    // ES 2.0 itself takes such sizes only clamped and without mips, so 2 needs the extension
    // there. The renderer test comes before it and keeps the value at 1 even when the extension is
    // listed.
    caps.npotSupport = !es2 ? 2 : g.isVideoCore ? 1 : E(kGL_OES_texture_npot) ? 2 : 1;
    g.hasMirrorOnce = gl(kGLESLevelGL44) || E(kGL_EXT_texture_mirror_clamp_to_edge) || E(kGL_ARB_texture_mirror_clamp_to_edge) ||
                      E(kGL_EXT_texture_mirror_clamp) || E(kGL_ATI_texture_mirror_once);
    g.hasSparseTexture = E(kGL_ARB_sparse_texture) || E(kGL_EXT_sparse_texture);
    g.hasTextureBuffer = gl(kGLESLevelGL43) || aep || (level == kGLESLevelES31 && HasExtension(kGL_EXT_texture_buffer));
    // These renderers are refused by name before the level is looked at, so even a 3.3 context
    // gets no swizzle on them.
    if (Contains(g.renderer, "Radeon HD 2") || Contains(g.renderer, "Radeon HD 3") || Contains(g.renderer, "Radeon HD 4"))
        g.hasTextureSwizzle = false;
    else
        g.hasTextureSwizzle = gl(kGLESLevelGL33) || es3 || E(kGL_ARB_texture_swizzle) || E(kGL_EXT_texture_swizzle);
    g.hasTextureRG = es3 || desktop || E(kGL_EXT_texture_rg);
    // 3D textures at ES 2.0 count their extension even when clamped.
    g.has3DTexture = !es2 || HasExtension(kGL_OES_texture_3D);
    // Without this bit the slice limit below becomes 1 and the driver is not asked for it.
    if (!es2 && !g.isVivante)
        g.shaderCaps |= kGLESShaderCap2DArray;
    if (level == kGLESLevelES31AEP || level == kGLESLevelES32 || gl(kGLESLevelGL40) ||
        (!es2 && (E(kGL_ARB_texture_cube_map_array) || E(kGL_OES_texture_cube_map_array) || E(kGL_EXT_texture_cube_map_array))))
        g.shaderCaps |= kGLESShaderCapCubeArray;
    if (aep || desktop || E(kGL_ARB_geometry_shader4) || E(kGL_OES_geometry_shader) || E(kGL_EXT_geometry_shader))
        g.shaderCaps |= kGLESShaderCapGeometry;
    if (level == kGLESLevelES31AEP || level == kGLESLevelES32 || gl(kGLESLevelGL40) || E(kGL_ARB_tessellation_shader) ||
        E(kGL_OES_tessellation_shader) || E(kGL_EXT_tessellation_shader))
        g.shaderCaps |= kGLESShaderCapTessellation;
    g.hasTextureParameterQuery = level == kGLESLevelGL45 || E(kGL_EXT_direct_state_access) || E(kGL_ARB_direct_state_access);
    // All or nothing: the conditions are joined before the choice, so any one of them sets all
    // five low bits.
    g.copyTextureSupport =
        gl(kGLESLevelGL43) || aep || E(kGL_ARB_copy_image) || E(kGL_OES_copy_image) || E(kGL_EXT_copy_image) ? 31u : 0u;
    // The engine's copies and conversions read the shared record.
    caps.copyTextureSupport = static_cast<int32_t>(g.copyTextureSupport);
    g.hasSeamlessCubemap = desktop || HasCommandLineArgument("force-desktop-glcontext");
    g.hasSamplerObjects = gl(kGLESLevelGL33) || es3 || E(kGL_ARB_sampler_objects);
    g.hasInternalFormatQuery2 = gl(kGLESLevelGL43) || E(kGL_ARB_internalformat_query2);
    g.maxTextureUnits = std::min(api.Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), kGLESTextureUnits);
    caps.maxTexUnits = g.maxTextureUnits;
    g.hasVertexTextures = api.Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.Get(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = api.Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    g.maxRenderTextureSize = api.Get(GL_MAX_RENDERBUFFER_SIZE);
    caps.maxTextureArraySlices = (g.shaderCaps & kGLESShaderCap2DArray) ? api.Get(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    if (g.has3DTexture && !es2)
        caps.maxTexture3DSize = api.Get(GL_MAX_3D_TEXTURE_SIZE);
    // The limit is asked for only when one of the extensions is there, as the enum comes from
    // them; otherwise 1 leaves hasAnisoFilter false.
    g.maxAnisoLevel = E(kGL_EXT_texture_filter_anisotropic) || W(kWEBKIT_EXT_texture_filter_anisotropic)
                          ? api.Get(kGLMaxTextureMaxAnisotropy)
                          : 1;
    g.hasAnisoFilter = g.maxAnisoLevel > 1;
    g.hasDepthTexture = !es2 || HasExtension(kGL_OES_depth_texture) || HasExtension(kGL_GOOGLE_depth_texture) ||
                        HasWebGLExtension(kWEBGL_depth_texture) || HasExtension(kGL_WEBGL_depth_texture) ||
                        HasExtension(kGL_ARB_depth_texture);
    // The comparison also takes in every desktop level, since those sort above ES 3.0.
    g.hasPackedDepthStencil = level >= kGLESLevelES30 || HasExtension(kGL_OES_packed_depth_stencil) ||
                              HasExtension(kGL_EXT_packed_depth_stencil);
    // With packed depth-stencil the stencil lives in the depth storage: ES 3
    // takes depth and stencil attachments only as one image.
    g.noStencilWithDepthSurfaces = g.hasPackedDepthStencil;
    g.isLowEndAdreno = es2 && g.isAdreno && g.isLowEndGPU;
    // Needs a readable depth texture and packed stencil together; both flags and isLowEndAdreno
    // must be settled before this line.
    g.hasRenderToDepthTexture = g.hasDepthTexture && g.hasPackedDepthStencil && !g.isLowEndAdreno;
    // Render textures keep their depth in a texture the shaders can read (the eyes' depth copies do).
    caps.hasRenderToDepthTexture = g.hasRenderToDepthTexture;
    g.hasBlitFramebuffer = desktop || es3 || (E(kGL_NV_framebuffer_blit) && E(kGL_NV_read_buffer)) || E(kGL_ARB_framebuffer_blit);
    // One extension brings separate read and draw targets without a general blit, so this can be
    // true while hasBlitFramebuffer is false.
    g.hasReadDrawFramebuffer = g.hasBlitFramebuffer || E(kGL_APPLE_framebuffer_multisample);
    g.hasScaledResolveBlit = E(kGL_EXT_framebuffer_multisample_blit_scaled);
    // The entry point must be loaded too; a context whose level promises the call still gets false
    // when the pointer is null.
    g.hasInvalidateFramebuffer = (es3 || gl(kGLESLevelGL43) || E(kGL_ARB_invalidate_subdata) || E(kGL_EXT_discard_framebuffer)) &&
                                 api.gl.glInvalidateFramebuffer != nullptr;
    // At most one of this and the next flag is set: tiled GPUs clear, which spares them reading
    // the old contents back into tile memory, and others invalidate if they can. A GPU that is not
    // tiled and cannot invalidate gets neither.
    g.clearOnDontCareLoad = g.isTiledGPU;
    g.invalidateOnDontCareLoad = g.hasInvalidateFramebuffer && !g.isTiledGPU;
    g.hasDepth24 = !es2 || HasExtension(kGL_OES_depth24);

    const bool hasMRT = es2 ? (HasWebGLExtension(kWEBGL_draw_buffers) ||
                               (HasExtension(kGL_NV_draw_buffers) && HasExtension(kGL_NV_fbo_color_attachments)))
                            : true;
    // The clamp turns a reported 0 into 1 and 16 into 8. Without multiple targets the query is
    // skipped, as plain ES 2.0 does not know it.
    g.maxMRTs = hasMRT ? std::clamp(api.Get(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    g.hasDrawBuffers = !es2 || hasMRT;
    g.drawBufferNoneWithoutColor = g.hasDrawBuffers;
    // A limit of 8 sets both this bit and the next, so a test for four targets also passes there.
    if (g.maxMRTs >= 4)
        g.shaderCaps |= kGLESShaderCapMRT4;
    if (g.maxMRTs >= 8)
        g.shaderCaps |= kGLESShaderCapMRT8;

    g.hasES2Compatibility = g.isES || (!g.isIntel && (gl(kGLESLevelGL41) || E(kGL_ARB_ES2_compatibility)));
    // Unlike the flag above, this one makes no exception by renderer, so the two can differ on
    // desktop.
    g.hasClearDepthf = g.isES || gl(kGLESLevelGL41) || E(kGL_ARB_ES2_compatibility);
    g.blitReadTarget = g.isVivante && g.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.hasNativeShadowMap = HasExtension(kGL_EXT_shadow_samplers);
    g.hasMapBuffer = desktop || E(kGL_OES_mapbuffer) || E(kGL_ARB_vertex_buffer_object);
    g.hasMapBufferRange = desktop || es3 || E(kGL_EXT_map_buffer_range) || E(kGL_ARB_map_buffer_range);
    // Persistent mapping goes through a range map, so hasMapBufferRange has to be known first, and
    // the entry point must be loaded as well.
    g.hasBufferStorage = g.hasMapBufferRange && E(kGL_EXT_buffer_storage) && api.gl.glBufferStorageEXT != nullptr;
    g.hasVertexArrayObject = level >= kGLESLevelES31;
    g.hasES3Compatibility = desktop && HasExtension(kGL_ARB_ES3_compatibility);
    g.hasES31Compatibility = desktop && HasExtension(kGL_ARB_ES3_1_compatibility);
    g.hasES32Compatibility = desktop && HasExtension(kGL_ARB_ES3_2_compatibility);
    g.hasHighpFragment = !es2;
    // High precision in fragment shaders is optional in ES 2.0, and a driver without it reports
    // zero for range and precision. The variables start at zero, so a call that writes nothing
    // also counts as no support.
    if (es2 && api.gl.glGetShaderPrecisionFormat)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        g.hasHighpFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    g.hasShaderTextureLod = !es2 || HasExtension(kGL_EXT_shader_texture_lod);
    g.hasViewportLayer = HasExtension(kGL_NV_viewport_array2) || HasExtension(kGL_AMD_vertex_shader_layer) ||
                         HasExtension(kGL_ARB_shader_viewport_layer_array);
    g.hasMultiview = es3 && E(kGL_OVR_multiview);
    g.hasMultiviewMultisample = es3 && E(kGL_OVR_multiview_multisampled_render_to_texture);
    g.maxVertexAttribs = std::min(api.Get(GL_MAX_VERTEX_ATTRIBS), kGLESVertexAttributes);
    // ES 2.0 counts vectors of four components and later versions count components, so 128 vectors
    // become 512 and both end in one unit.
    g.maxVertexUniforms = es2 ? 4 * api.Get(kGLMaxVertexUniformVectors) : api.Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    g.hasUniformBuffer = desktop || es3 || E(kGL_ARB_uniform_buffer_object);
    // Set to true only inside the block below, so a context without uniform buffers gets no
    // instancing even when it lists a draw-instanced extension.
    caps.hasInstancing = false;
    if (g.hasUniformBuffer)
    {
        g.maxUniformBlockSize = api.Get(GL_MAX_UNIFORM_BLOCK_SIZE);
        caps.maxConstantBufferSize = static_cast<uint32_t>(g.maxUniformBlockSize);
        // A block of 16384 bytes gives 128 elements and one of 65536 gives 512. The lower bound of
        // 1 keeps an array size from ever being 0.
        g.maxInstancingArraySize = std::max(g.maxUniformBlockSize / 128, 1);
        g.maxUniformBufferBindings = std::min(api.Get(GL_MAX_UNIFORM_BUFFER_BINDINGS), kGLESUniformBufferSlots);
        // The offset of each bound uniform range must be a multiple of this, or GL rejects the
        // bind.
        g.uniformBufferOffsetAlignment = api.Get(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
        caps.hasInstancing = desktop || es3 || HasExtension(kGL_NV_draw_instanced) || HasExtension(kGL_EXT_draw_instanced) ||
                             HasExtension(kGL_ARB_draw_instanced) || HasWebGLExtension(kANGLE_instanced_arrays);
        if (caps.hasInstancing)
            g.shaderCaps |= kGLESShaderCapInstancing;
    }
    // The limit can be queried only from desktop 4.0 on; the levels between that and ES 2.0 get a
    // fixed 1.
    g.maxTransformFeedbackBuffers =
        es2 ? 0 : gl(kGLESLevelGL40) ? std::min(api.Get(kGLMaxTransformFeedbackBuffers), kGLESTransformFeedbackSlots) : 1;
    g.hasTransformFeedback = g.maxTransformFeedbackBuffers > 0;
    g.hasIndependentBlend = level == kGLESLevelES32 || gl(kGLESLevelGL40) ||
                            ((level == kGLESLevelGL32 || level == kGLESLevelGL33) && HasExtension(kGL_ARB_draw_buffers_blend));
    g.hasBlendMinMax = !es2 || HasExtension(kGL_EXT_blend_minmax);
    g.hasBlendAdvanced = aep || E(kGL_KHR_blend_equation_advanced) || E(kGL_NV_blend_equation_advanced);
    // Without the coherent form, overlapping advanced blends need a barrier between them to give
    // defined results.
    g.hasBlendAdvancedCoherent = E(kGL_KHR_blend_equation_advanced_coherent) || E(kGL_NV_blend_equation_advanced_coherent);
    g.hasPolygonMode = desktop;
    // Three renderer families are refused even when they list the extension. The next line reads
    // this result, so hasTimerQuery does not count the extension for them either.
    g.hasDisjointTimerQuery = HasExtension(kGL_EXT_disjoint_timer_query) && !g.isTegra && !g.isNvidia && !g.isAdreno;
    g.hasTimerQuery = gl(kGLESLevelGL33) || E(kGL_ARB_timer_query) || E(kGL_NV_timer_query) || g.hasDisjointTimerQuery;
    g.hasClipDistance = desktop || E(kGL_EXT_clip_cull_distance);
    g.hasDepthClamp = desktop || E(kGL_ARB_depth_clamp);
    g.hasMultisampleTexture = (level >= kGLESLevelES31 && level <= kGLESLevelES32) || gl(kGLESLevelGL43);
    g.hasProgramPointSize = desktop;
    g.hasRenderToMipLevel = !es2 || HasExtension(kGL_OES_fbo_render_mipmap);
    g.hasStereo = desktop && api.Get(kGLStereo) == 1;
    g.hasDebugLabel = HasExtension(kGL_EXT_debug_label);
    g.hasCoverageSample = E(kGL_NV_coverage_sample);
    g.hasDepthNonLinear = E(kGL_NV_depth_nonlinear);
    g.hasFenceSync = level >= kGLESLevelES30;
    // The first match wins: desktop comes before multiview, and multiview before the viewport
    // extensions, so a context with both of the latter gets 3.
    g.singlePassStereo = desktop ? 1 : g.hasMultiview ? 3 : g.hasViewportLayer ? 2 : 0;
    g.gpuProgramTypes = es3 ? 1u << kGpuProgramTypeGLES3 : 0u;

    PrintCapsSummary(g, GetGLString(api, GL_EXTENSIONS));
    // Comes last because it is handed both records and so finds the level, flags and limits
    // settled.
    FillFormatUsagesGLES(g, caps);
}
