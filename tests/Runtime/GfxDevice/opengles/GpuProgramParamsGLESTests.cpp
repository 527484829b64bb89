// A small program linked on Mesa's software rasteriser, reflected into the
// engine's parameters: locations, block offsets and bindings, matrices kept
// as vec4 rows, instancing blocks and sampler units.
#include <gtest/gtest.h>
#include <GLES3/gl31.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace
{
const char kReflectVertexSource[] = R"(#version 300 es
uniform vec4 hlslcc_mtx4x4_MyMatrix[4];
uniform vec4 hlslcc_mtx4x4_Bones[8];
uniform Globals { vec4 _Tint; float _Scale; };
uniform QuarnInstancing_PerDraw0 { vec4 _Inst; };
uniform vec3 _Plain;
in vec4 pos;
void main()
{
    gl_Position = hlslcc_mtx4x4_MyMatrix[0] * pos.x + hlslcc_mtx4x4_MyMatrix[1] * pos.y + hlslcc_mtx4x4_MyMatrix[2] * pos.z +
                  hlslcc_mtx4x4_MyMatrix[3] + hlslcc_mtx4x4_Bones[7] + _Tint * _Scale + _Inst + vec4(_Plain, 0.0);
}
)";
const char kReflectFragmentSource[] = R"(#version 300 es
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _Second;
uniform mediump sampler3D _Volume;
out vec4 color;
void main()
{
    color = texture(_MainTex, vec2(0.5)) + texture(_Second, vec2(0.5)) + texture(_Volume, vec3(0.5));
}
)";

const GpuValueParameter* FindReflectedValue(const dynamic_array<GpuValueParameter>& values, const char* name)
{
    const int32_t id = PropertyNameFromString(name);
    for (const GpuValueParameter& value : values)
        if (value.name == id)
            return &value;
    return nullptr;
}

class GLESProgramReflectionTest : public GLESDeviceTest
{
};

TEST_F(GLESProgramReflectionTest, UniformsBlocksMatricesAndSamplersBecomeParameters)
{
    ApiGLES& api = device().GetApi();
    uint32_t vertex = api.CreateShader(GL_VERTEX_SHADER, kReflectVertexSource);
    uint32_t fragment = api.CreateShader(GL_FRAGMENT_SHADER, kReflectFragmentSource);
    ASSERT_TRUE(api.CheckShader(vertex));
    ASSERT_TRUE(api.CheckShader(fragment));
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    ASSERT_TRUE(api.CheckProgram(program));
    api.UseProgram(program);

    GpuProgramParameters params;
    ReflectProgram(api, program, params, nullptr);

    // A plain uniform by its location.
    const GpuValueParameter* plain = FindReflectedValue(params.GetValueParams(), "_Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->index, glGetUniformLocation(program, "_Plain"));
    EXPECT_EQ(plain->arraySize, 0);
    EXPECT_EQ(plain->columns, 3);

    // vec4 rows: 4 make one matrix, 8 an array of two.
    const GpuValueParameter* matrix = FindReflectedValue(params.GetValueParams(), "_MyMatrix");
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->rows, 4);
    EXPECT_EQ(matrix->columns, 4);
    EXPECT_EQ(matrix->arraySize, 0);
    EXPECT_EQ(matrix->flags, 3);
    const GpuValueParameter* bones = FindReflectedValue(params.GetValueParams(), "_Bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->arraySize, 2);

    // Block members by offset, each block bound to its own index.
    const dynamic_array<GpuConstantBuffer>& buffers = params.GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    bool sawGlobals = false, sawInstancing = false;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        GLint binding = -1;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_BINDING, &binding);
        EXPECT_EQ(binding, static_cast<GLint>(i));
        EXPECT_EQ(buffers[i].bindIndex, static_cast<int32_t>(i));
        if (buffers[i].name == PropertyNameFromString("Globals"))
        {
            sawGlobals = true;
            EXPECT_EQ(buffers[i].size, 32);
            const GpuValueParameter* tint = FindReflectedValue(buffers[i].values, "_Tint");
            const GpuValueParameter* scale = FindReflectedValue(buffers[i].values, "_Scale");
            ASSERT_NE(tint, nullptr);
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(tint->index, 0);
            EXPECT_EQ(scale->index, 16);
            EXPECT_EQ(buffers[i].kind, GpuProgramParameters::kConstantBufferOrdinary);
        }
        if (buffers[i].name == PropertyNameFromString("QuarnInstancing_PerDraw0"))
        {
            sawInstancing = true;
            EXPECT_EQ(buffers[i].kind, GpuProgramParameters::kConstantBufferInstancing);
        }
    }
    EXPECT_TRUE(sawGlobals);
    EXPECT_TRUE(sawInstancing);

    // Samplers take units 0, 1, 2 and are set to them.
    const auto& textures = params.GetTextureParams();
    ASSERT_EQ(textures.size(), 3u);
    int32_t units = 0;
    for (const GpuProgramParameters::TextureParameter& texture : textures)
    {
        units |= 1 << texture.index;
        if (texture.name == PropertyNameFromString("_Volume"))
        {
            EXPECT_EQ(texture.dimension, 3);
        }
    }
    EXPECT_EQ(units, 7);
    GLint mainUnit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "_MainTex"), &mainUnit);
    for (const GpuProgramParameters::TextureParameter& texture : textures)
        if (texture.name == PropertyNameFromString("_MainTex"))
        {
            EXPECT_EQ(texture.index, mainUnit);
        }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    api.UseProgram(0);
    api.DeleteProgram(program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
}
// On OpenGL ES 3.1 shaders bind blocks themselves.
class GLESProgramReflectionES31Test : public GLESDeviceTest
{
protected:
    int32_t ShellRenderingAPI() const override { return 4; }

    // The constant buffer names by index, after reflecting the program of the two blocks.
    std::vector<int32_t> ReflectTwoBlocks(const char* firstLayout, const char* secondLayout)
    {
        ApiGLES& api = device().GetApi();
        const std::string source = std::string("#version 310 es\n") + firstLayout + " uniform First { vec4 _A; };\n" + secondLayout +
                                   " uniform Second { vec4 _B; };\nvoid main() { gl_Position = _A + _B; }\n";
        const char fragmentSource[] = "#version 310 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
        uint32_t vertex = api.CreateShader(GL_VERTEX_SHADER, source.c_str());
        uint32_t fragment = api.CreateShader(GL_FRAGMENT_SHADER, fragmentSource);
        uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        std::vector<int32_t> names;
        if (!api.CheckProgram(program))
            return names;
        api.UseProgram(program);
        GpuProgramParameters params;
        ReflectProgram(api, program, params, nullptr);
        for (size_t i = 0; i < params.GetConstantBuffers().size(); ++i)
        {
            const GpuConstantBuffer& buffer = params.GetConstantBuffers()[i];
            EXPECT_EQ(buffer.bindIndex, static_cast<int32_t>(i));
            // The member's index names its own buffer's binding.
            EXPECT_EQ(buffer.values.size(), 1u);
            names.push_back(buffer.name);
        }
        for (GLint block = 0; block < 2; ++block)
        {
            GLint binding = -1;
            glGetActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_BINDING, &binding);
            char name[32] = {};
            glGetActiveUniformBlockName(program, static_cast<GLuint>(block), sizeof(name), nullptr, name);
            EXPECT_GE(binding, 0);
            if (binding >= 0 && static_cast<size_t>(binding) < names.size())
            {
                EXPECT_EQ(names[static_cast<size_t>(binding)], PropertyNameFromString(name)) << name;
            }
        }
        api.UseProgram(0);
        api.DeleteProgram(program);
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);
        return names;
    }
};

TEST_F(GLESProgramReflectionES31Test, DistinctExplicitBindingsAreKeptAndARepeatRebindsEveryBlock)
{
    const int32_t first = PropertyNameFromString("First");
    const int32_t second = PropertyNameFromString("Second");
    // Kept: First on 1, Second on 0.
    EXPECT_EQ(ReflectTwoBlocks("layout(std140, binding = 1)", "layout(std140, binding = 0)"), (std::vector<int32_t>{second, first}));
    // Second takes the default binding 0 too: both go to their own index.
    const std::vector<int32_t> repeated = ReflectTwoBlocks("layout(std140, binding = 0)", "layout(std140)");
    ASSERT_EQ(repeated.size(), 2u);
    EXPECT_NE(repeated[0], repeated[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
