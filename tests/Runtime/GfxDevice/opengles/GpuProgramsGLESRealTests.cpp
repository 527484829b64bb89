// GLSL programs and draws on Mesa's software rasteriser: attribute
// locations, values from a packed stream reaching the pixels, stored lists
// in another order, instancing variants and the texture-unit limit.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A triangle covering the whole target in clip space, its colour a value.
const char kRealColorProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];
in highp vec4 in_POSITION0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +
        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _Tint;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color + _Tint;
}
#endif
)";

// The long edge runs through (1, 1), so the whole square from -1 to 1 lies inside and one triangle
// without a seam covers each pixel.
const float kRealTriangle[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};

class GpuProgramsGLESRealTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // The return in the base SetUp does not end this one. Without a device the calls below
        // could not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        GfxBufferDesc desc;
        desc.size = sizeof(kRealTriangle);
        desc.target = kGfxBufferTargetVertex;
        // Three floats of 4 bytes; the channel dimension below and the stride in Draw have to
        // match it.
        desc.stride = 12;
        m_Vertices = device().CreateBuffer(desc);
        device().UpdateBuffer(m_Vertices, kRealTriangle, 0);
        VertexChannelsInfo channels;
        channels.channels[0].dimension = 3;
        m_Declaration = device().GetVertexDeclaration(channels);
        DepthStateDesc depth;
        depth.depthFunc = 8;
        // All triangles lie at z = 0, so with depth writes off no draw leaves a depth behind that
        // a later one would be tested against.
        depth.depthWrite = false;
        device().SetDepthState(device().CreateDepthState(depth));
        device().SetRasterState(device().CreateRasterState(RasterStateDesc()));
        device().SetViewport(RectInt(0, 0, kDefaultFramebufferSize, kDefaultFramebufferSize));
        // With identity matrices the vertex positions are clip coordinates already.
        Matrix4x4f identity;
        identity.SetIdentity();
        device().SetViewMatrix(identity);
        device().SetProjectionMatrix(identity);
        device().SetWorldMatrix(identity);
        glBindFramebuffer(GL_FRAMEBUFFER, DefaultFramebuffer());
        // Opaque black is the value a pixel keeps when nothing is drawn on it, 0xFF000000 when
        // read back.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // Make sets the flag, so after a skipped or failed SetUp no device call is made here.
        // Programs and buffer go before the base class tears down.
        if (m_Installed)
        {
            for (GpuProgram* program : m_Programs)
                device().DestroyGpuProgram(program);
            device().DeleteBuffer(m_Vertices);
        }
        GLESDeviceTest::TearDown();
    }

    // The args work both ways: the shader name is set here, and the caller can read the channel
    // mask and the reflected parameters afterwards. The fixture destroys the program, so a test
    // must not. The cast is unchecked and relies on the GLES3 program type.
    GlslGpuProgramGLES* Make(const char* text, GpuProgramCreateArgs& args)
    {
        args.shaderName = "Test/Real";
        GpuProgram* program = device().CreateGpuProgram(kGpuProgramTypeGLES3, text, &args);
        m_Programs.push_back(program);
        m_Installed = true;
        return static_cast<GlslGpuProgramGLES*>(program);
    }
    // The program's values from the sheet, written from `stored` (its own list by default).
    void Set(GlslGpuProgramGLES* program, const ShaderPropertySheet& sheet, const GpuProgramParameters* stored = nullptr)
    {
        const GpuProgramParameters* parameters = stored ? stored : &program->GetParameters();
        dynamic_array<uint8_t> values(kMemTempAlloc);
        // Packs the sheet's values in the order of this parameter list. The same list goes to the
        // device below, since the bytes carry no names and can be read only with the list that
        // laid them out.
        parameters->PrepareValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        programs[1] = program;
        params[1] = parameters;
        // The packed bytes are freed when this function returns, before any Draw, so the device
        // may not keep a pointer to them.
        device().SetShadersThreadable(programs, params, values.data());
    }
    void Draw()
    {
        DrawBuffersRange range;
        range.vertexCount = 3;
        const int32_t stride = 12;
        device().DrawBuffers(nullptr, 0, &m_Vertices, &stride, 1, &range, 1, m_Declaration);
    }
    static ShaderPropertyID Id(const char* name) { return ShaderPropertyID{PropertyNameFromString(name)}; }
    // There is room for four floats, and GL writes as many as the uniform has, so this is for
    // uniforms up to a vec4 and not for matrices.
    std::vector<float> Uniform(uint32_t program, const char* name)
    {
        std::vector<float> values(4);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        return values;
    }

    std::vector<GpuProgram*> m_Programs;
    GfxBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    bool m_Installed = false;
};

TEST_F(GpuProgramsGLESRealTest, BothPositionNamesTakeLocations0And1)
{
    // Both attributes are added up because an unused one could be dropped and would then report
    // location -1.
    const char text[] = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nin vec4 in_POSITION0;\n"
                        "void main() { gl_Position = _glesVertex + in_POSITION0; }\n#endif\n"
                        "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    GpuProgramCreateArgs args;
    GlslGpuProgramGLES* program = Make(text, args);
    ASSERT_TRUE(program->IsSupported());
    const uint32_t name = program->GetCurrentVariant().program;
    EXPECT_EQ(glGetAttribLocation(name, "_glesVertex"), 0);
    EXPECT_EQ(glGetAttribLocation(name, "in_POSITION0"), 1);
    // Two locations but a single bit, as both names stand for the same position channel.
    EXPECT_EQ(args.channelMask, 1u);
}

TEST_F(GpuProgramsGLESRealTest, PackedValuesAndBuiltInMatricesReachThePixels)
{
    GpuProgramCreateArgs args;
    GlslGpuProgramGLES* program = Make(kRealColorProgram, args);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(args.parameters, nullptr);
    EXPECT_EQ(args.parameters->GetValueParams().size(), program->GetParameters().GetValueParams().size()) << "the caller gets the reflection";

    ShaderPropertySheet sheet;
    sheet.SetVector(Id("_Color"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    // _Tint is not in the sheet yet, and the pure green pixel shows that it counts as zero.
    Set(program, sheet);
    Draw();
    EXPECT_EQ(ReadDefaultFramebufferPixel(32, 32), 0xFF00FF00u);

    sheet.SetVector(Id("_Tint"), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    Set(program, sheet);
    Draw();
    // (0, 1, 0, 1) + (1, 0, 0, 0) is opaque yellow. Red is the lowest byte of the pixel and alpha
    // the highest, so it reads 0xFF00FFFF.
    EXPECT_EQ(ReadDefaultFramebufferPixel(32, 32), 0xFF00FFFFu);

    // The world matrix moves the triangle off the target: only its corner stays.
    glClear(GL_COLOR_BUFFER_BIT);
    Matrix4x4f moved;
    moved.SetIdentity();
    // Element 12 is the x translation. The leftmost vertices move from -1 to 1.5, past the right
    // edge at 1, so the pixel keeps the clear colour. No Set follows: the draw has to pick up the
    // new matrix by itself.
    moved[12] = 2.5f;
    device().SetWorldMatrix(moved);
    Draw();
    EXPECT_EQ(ReadDefaultFramebufferPixel(1, 1), 0xFF000000u);
}

TEST_F(GpuProgramsGLESRealTest, StoredListsInAnotherOrderReachTheUniformsOfTheirNames)
{
    GpuProgramCreateArgs args;
    GlslGpuProgramGLES* program = Make(kRealColorProgram, args);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters stored;
    // The order and the indices 99 to 97 differ from the reflected list, so the values can arrive
    // only by name. _Unused has no uniform, yet it takes its place in the packed values and must
    // be stepped over for _Color to be read correctly.
    stored.AddVectorParam("_Tint", 99, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
    stored.AddVectorParam("_Unused", 98, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
    stored.AddVectorParam("_Color", 97, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
    stored.MakeReady();
    ShaderPropertySheet sheet;
    // Quarters and halves are exact in a float, so the uniforms can be compared for equality.
    sheet.SetVector(Id("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    sheet.SetVector(Id("_Tint"), Vector4f(0.5f, 0.0f, 0.0f, 0.0f));
    Set(program, sheet, &stored);
    Draw();
    const uint32_t name = program->GetCurrentVariant().program;
    EXPECT_EQ(Uniform(name, "_Color"), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(Uniform(name, "_Tint"), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(GpuProgramsGLESRealTest, AVariantSwitchedBackToReceivesWhatChangedMeanwhile)
{
    std::string text(kRealColorProgram);
    // 19 is the length of the replaced declaration, and 15 below that of the replaced sum. The
    // guard and the default definition are the first two mentions of the macro, which are left
    // alone; the later ones are rewritten for each variant.
    text.replace(text.find("uniform vec4 _Tint;"), 19,
                 "#ifndef QUARN_RUNTIME_INSTANCING_ARRAY_SIZE\n#define QUARN_RUNTIME_INSTANCING_ARRAY_SIZE 1\n#endif\n"
                 "uniform vec4 _Tint[QUARN_RUNTIME_INSTANCING_ARRAY_SIZE];");
    // Reading the last element, [0] for size 1 and [31] for size 32, keeps the whole array in use.
    text.replace(text.find("_Color + _Tint;"), 15, "_Color + _Tint[QUARN_RUNTIME_INSTANCING_ARRAY_SIZE - 1];");
    GpuProgramCreateArgs args;
    args.creationFlags = kGpuProgramFlagInstancingVariants;
    GlslGpuProgramGLES* program = Make(text.c_str(), args);
    ASSERT_TRUE(program->IsSupported());

    ShaderPropertySheet sheet;
    sheet.SetVector(Id("_Color"), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    Set(program, sheet);
    Draw();
    const uint32_t first = program->GetCurrentVariant().program;
    // The 32 asks for another array size, so the next draw needs a second variant; the 0 further
    // down leads back to the first.
    device().RemapConstantBuffers(nullptr, nullptr, 0, 32);
    Draw();
    ASSERT_EQ(program->GetVariantCount(), 2);
    const uint32_t second = program->GetCurrentVariant().program;
    EXPECT_NE(first, second);
    EXPECT_EQ(Uniform(second, "_Color"), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f})) << "a new variant receives everything";
    EXPECT_EQ(ReadDefaultFramebufferPixel(32, 32), 0xFF0000FFu);

    sheet.SetVector(Id("_Color"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    // The second variant is current here, so only that one receives blue with the next draw; the
    // first still holds red.
    Set(program, sheet);
    Draw();
    device().RemapConstantBuffers(nullptr, nullptr, 0, 0);
    // The switch back has to write the value the first variant missed, although no Set comes
    // between. Without that the pixel would stay red, 0xFF0000FF.
    Draw();
    EXPECT_EQ(program->GetCurrentVariant().program, first);
    EXPECT_EQ(Uniform(first, "_Color"), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f})) << "changed while the other was current";
    EXPECT_EQ(ReadDefaultFramebufferPixel(32, 32), 0xFFFF0000u);
}

TEST_F(GpuProgramsGLESRealTest, MoreTexturesThanUnitsMarkTheProgramUnsupported)
{
    const char text[] = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                        "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _A;\nuniform sampler2D _B;\nout vec4 c;\n"
                        "void main() { c = texture(_A, vec2(0.5)) + texture(_B, vec2(0.5)); }\n#endif\n";
    // The limit is read when a program is created, so it is set before each Make. Two samplers on
    // two units still fit; only more than the limit is refused.
    GetGraphicsCaps().maxTexUnits = 2;
    GpuProgramCreateArgs fits;
    EXPECT_TRUE(Make(text, fits)->IsSupported());
    GetGraphicsCaps().maxTexUnits = 1;
    // Begins after the first program, so the warning found below can come only from the second.
    ScopedConsoleCapture console;
    GpuProgramCreateArgs over;
    GlslGpuProgramGLES* program = Make(text, over);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(program->HasVariants()) << "it links but is not used";
    EXPECT_NE(console.Text().find("Warning: Shader 'Test/Real' exceeds the number of texture image units, marking as unsupported.\n"),
              std::string::npos);
}
} // namespace
