/*
 * Builds a one-triangle GL program and draws textures with it through the device's state layer.
 * The shader text is assembled from templates by context level, alpha variant and the way sRGB
 * conversion is done, then compiled and linked once into a BlitProgramGLES. The public draws look
 * up the texture or work out the source region, and all end in DrawTexture, which does nothing
 * while the program is 0. CreateBlitProgram must therefore succeed before a draw has any effect.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// DECLARE_FRAG_COLOR is left out here: gl_FragColor is built in, so the fragment template's #ifdef
// skips the output declaration.
const char* const kES2Defines = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
                                "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char* const kES3Defines = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
                                "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
                                "#define SAMPLE_TEXTURE_2D texture\n";
// The version line must stay first, because GLSL allows only blanks and comments before #version.
// Each vertex packs its position in xy and its texture coordinate in zw.
const char* const kVertexTemplate = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                                    "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                                    "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The slots are, in order, the version line, the defines, the optional conversion function and the
// output expression. Format's arguments must keep that order.
const char* const kFragmentTemplate = "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                                      "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                                      "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// step picks the branch per channel: 0.002 lies under the threshold and becomes 0.002 * 12.92 =
// 0.026, while 0.5 takes the power curve to about 0.735.
const char* const kLinearToSRGB = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                                  "step(vec3(0.003130), c));\n}\n";
// Both tables are indexed by the variant, opaque alpha at 0 and kept alpha at 1. Alpha is not
// converted in either.
const char* const kPlainExpressions[] = {"vec4(c.rgb, 1.0)", "c"};
const char* const kConvertingExpressions[] = {"vec4(LinearToSRGB(c.rgb), 1.0)", "vec4(LinearToSRGB(c.rgb), c.a)"};

// One triangle over the whole viewport: (x, y, u, v) per vertex.
const float kCoveringTriangle[] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const uint16_t kTriangleIndices[] = {0, 1, 2};
constexpr int32_t kFloatVertexFormat = 0;

// Shader text without a version line is read as GLSL ES 1.00, which is what the ES 2.0 defines are
// written for.
const char* VersionLine(int32_t level)
{
    if (level == kGLESLevelES20)
        return "";
    return IsGLESLevelES(level) ? "#version 300 es" : "#version 150";
}

// Makes states under which the triangle simply replaces the target's colour: no depth write,
// stencil always passing, source times one plus destination times zero, and no culling.
void MakeBlitStates(GfxDeviceGLES& device, BlitProgramGLES& blit)
{
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    blit.depthState = device.CreateDepthState(depth);
    StencilStateDesc stencil;
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncAlways;
    blit.stencilState = device.CreateStencilState(stencil);
    BlendStateDesc blend;
    for (BlendTargetDesc& target : blend.renderTarget)
        target = BlendTargetDesc{kColorWriteAll, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd};
    blit.blendState = device.CreateBlendState(blend);
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    blit.rasterState = device.CreateRasterState(raster);
}
} // namespace

BlitProgramSource BuildBlitProgramSource(int32_t level, int32_t variant, bool sRGBConversion, bool hasSRGBDecode)
{
    // A variant other than kBlitKeepAlpha falls back to opaque alpha, so the table index stays 0
    // or 1.
    const int32_t index = variant == kBlitKeepAlpha ? kBlitKeepAlpha : kBlitOpaqueAlpha;
    // Conversion happens in one place at most. With decode control the sampler returns the stored,
    // still encoded values and the shader must not encode them again; without it the shader does
    // the encoding.
    const bool convertInShader = sRGBConversion && !hasSRGBDecode;
    const char* defines = level == kGLESLevelES20 ? kES2Defines : kES3Defines;
    BlitProgramSource source;
    source.vertex = Format(kVertexTemplate, VersionLine(level), defines);
    source.fragment = Format(kFragmentTemplate, VersionLine(level), defines, convertInShader ? kLinearToSRGB : "",
                             convertInShader ? kConvertingExpressions[index] : kPlainExpressions[index]);
    source.needsDecodeSampler = sRGBConversion && hasSRGBDecode;
    return source;
}

bool CreateBlitProgram(GfxDeviceGLES& device, BlitProgramGLES& blit, int32_t variant, bool sRGBConversion)
{
    // A program of 0 marks a blit that isn't built. After a failure it stays 0, so the next call
    // compiles again.
    if (blit.program != 0)
        return true;
    ApiGLES& api = device.GetApi();
    const BlitProgramSource source = BuildBlitProgramSource(api.capsGLES->level, variant, sRGBConversion, api.capsGLES->hasSRGBDecode);
    if (source.needsDecodeSampler)
        blit.sampler = api.CreateSampler(GL_TEXTURE_2D, 1, 1, 1, 1, 0, false);

    uint32_t vertex = api.CreateShader(GL_VERTEX_SHADER, source.vertex.c_str());
    uint32_t fragment = api.CreateShader(GL_FRAGMENT_SHADER, source.fragment.c_str());
    // Both are checked: each failure is reported and its shader deleted.
    const bool vertexCompiled = api.CheckShader(vertex);
    const bool fragmentCompiled = api.CheckShader(fragment);
    const bool compiled = vertexCompiled && fragmentCompiled;
    uint32_t program = 0;
    if (compiled)
    {
        program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        // An attribute location takes effect at link time, so it is bound before LinkProgram.
        // DrawTexture feeds its vertices to location 0.
        api.gl.glBindAttribLocation(program, 0, "vertex");
        api.LinkProgram(program);
        // CheckProgram has already deleted a program that failed, so its name is dropped here.
        if (!api.CheckProgram(program))
            program = 0;
    }
    // The linked program keeps its own executable, so the shader objects aren't needed after this.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (program == 0)
    {
        // The sampler was made before compiling, so the failure path has to give it back.
        api.DeleteSampler(blit.sampler);
        blit.sampler = 0;
        return false;
    }
    blit.program = program;
    // Uniform locations exist only once the program has linked.
    blit.textureLocation = api.gl.glGetUniformLocation(program, "tex");
    blit.uvOffsetAndScaleLocation = api.gl.glGetUniformLocation(program, "uvOffsetAndScale");
    blit.vertexBuffer = api.CreateBuffer(kGLESBufferArray, sizeof(kCoveringTriangle), kCoveringTriangle, GL_STATIC_DRAW);
    blit.indexBuffer = api.CreateBuffer(kGLESBufferElementArray, sizeof(kTriangleIndices), kTriangleIndices, GL_STATIC_DRAW);
    MakeBlitStates(device, blit);
    return true;
}

void DestroyBlitProgram(ApiGLES& api, BlitProgramGLES& blit)
{
    if (blit.program != 0)
        api.DeleteProgram(blit.program);
    api.DeleteBuffer(blit.vertexBuffer);
    api.DeleteBuffer(blit.indexBuffer);
    api.DeleteSampler(blit.sampler);
    // Clearing the fields sets program to 0, so later draws do nothing and CreateBlitProgram can
    // build again.
    blit = BlitProgramGLES();
}

namespace
{
// Leaves the blit's program and its blend, depth, stencil and raster states set on the device;
// whoever draws next must set their own.
void DrawTexture(BlitProgramGLES& blit, GfxDeviceGLES& device, uint32_t textureName, uint32_t target, const float uvOffsetAndScale[4])
{
    if (blit.program == 0)
        return;
    // The target set last is bound first, as for any draw.
    if (FrameBufferGLES* frameBuffer = device.GetFrameBuffer())
        frameBuffer->PrepareForRender(false);
    ApiGLES& api = device.GetApi();
    DeviceStateGLES& state = device.GetDeviceState();
    state.SetProgram(blit.program, false, 0, 0);
    // Four floats per vertex, 16 bytes apart. The triangle reaches twice past the viewport, and so
    // do its coordinates: at the right edge, x = 1, u is exactly 1.
    api.EnableVertexAttrib(0, blit.vertexBuffer, kFloatVertexFormat, 4, 4 * sizeof(float), 0);
    api.BindElementArrayBuffer(blit.indexBuffer);
    state.SetTexture(textureName, target, 0, MakeGLESSamplerCode(1, 1, 1, 1));
    // A sampler object overrides the texture's own settings. It is bound after SetTexture, which
    // is given sampler settings for the same unit.
    if (blit.sampler != 0)
        api.BindSampler(0, blit.sampler);
    // Uniform calls act on the current program, so they must follow SetProgram. The value 0 is the
    // unit the texture was just set on.
    api.gl.glUniform1i(blit.textureLocation, 0);
    api.gl.glUniform4fv(blit.uvOffsetAndScaleLocation, 1, uvOffsetAndScale);
    device.SetBlendState(blit.blendState);
    device.SetDepthState(blit.depthState);
    device.SetStencilState(blit.stencilState, 0);
    device.SetRasterState(blit.rasterState);
    // Three indices of 2 bytes, matching kTriangleIndices, so no 32-bit index support is needed.
    api.DrawElements(kGLESTopologyTriangles, 0, 3, 0, 1, 2);
    api.BindElementArrayBuffer(0);
    if (blit.sampler != 0)
    {
        api.BindSampler(0, 0);
        // The unit's cached sampler went with it: the next bind sends one again.
        state.ForgetUnitSampler(0);
    }
}
} // namespace

void DrawBlit(BlitProgramGLES& blit, GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    // An id without a record draws with texture name 0 as a 2D texture; the draw itself still
    // happens.
    const GLESTexture* record = TextureIdMapGLES::Find(texture);
    DrawTexture(blit, device, record ? record->name : 0, record ? record->target : GL_TEXTURE_2D, uvOffsetAndScale);
}

void DrawBlitFull(BlitProgramGLES& blit, GfxDeviceGLES& device, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    DrawBlit(blit, device, texture, whole);
}

void DrawBlitRegion(BlitProgramGLES& blit, GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, TextureID texture,
                    int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    const GLESTexture* record = TextureIdMapGLES::Find(texture);
    DrawBlitRegionOfTexture(blit, device, sourceWidth, sourceHeight, record ? record->name : 0, record ? record->target : GL_TEXTURE_2D, x,
                            y, width, height, destinationWidth, destinationHeight);
}

void DrawBlitRegionOfTexture(BlitProgramGLES& blit, GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, uint32_t textureName,
                             uint32_t target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationWidth,
                             int32_t destinationHeight)
{
    // Guards the divisions below, and returns before the viewport or scissor is touched.
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const float w = static_cast<float>(sourceWidth);
    const float h = static_cast<float>(sourceHeight);
    // For a 256 x 128 source, the rectangle at (64, 32) of 128 x 64 gives offsets 0.25, 0.25 and
    // scales 0.5, 0.5.
    const float region[4] = {static_cast<float>(x) / w, static_cast<float>(y) / h, static_cast<float>(width) / w,
                             static_cast<float>(height) / h};
    const RectInt viewport = device.GetViewport();
    const bool scissored = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    device.SetViewport(RectInt(0, 0, destinationWidth, destinationHeight));
    // An active scissor would cut the copy. It is set again afterwards only if it was on before.
    device.DisableScissor();
    DrawTexture(blit, device, textureName, target, region);
    device.SetViewport(viewport);
    if (scissored)
        device.SetScissorRect(scissor);
}
