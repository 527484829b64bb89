// A small program linked on Mesa's software rasteriser, reflected into the
// engine's parameters: locations, block offsets and bindings, matrices kept
// as vec4 rows, instancing blocks and sampler units.
#include <gtest/gtest.h>
#include <GLES3/gl31.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Each uniform feeds gl_Position, since a linker may drop unused ones. The highest rows, 3 and 7,
// are read because GL may report an array only up to the last element in use; a shorter _Bones
// would no longer make two matrices.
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
// All three samplers are sampled so that they stay active. GLSL ES gives sampler3D no default
// precision, so _Volume has to name one.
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

// Returns the first entry whose interned name matches, or null when there is none. The pointer
// leads into the given array, so it can also be turned into an index, and it is good only while
// that array is unchanged.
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
    // The zeros are stages this program does not have.
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    ASSERT_TRUE(api.CheckProgram(program));
    // glUniform calls write to the current program, so the program is made current before
    // reflection assigns the sampler units.
    api.UseProgram(program);

    GpuProgramParameters params;
    ReflectProgram(api, program, params, nullptr);

    // A plain uniform by its location.
    const GpuValueParameter* plain = FindReflectedValue(params.GetValueParams(), "_Plain");
    ASSERT_NE(plain, nullptr);
    // Outside a block the index of a value is its GL location; inside a block, further down, it is
    // a byte offset.
    EXPECT_EQ(plain->index, glGetUniformLocation(program, "_Plain"));
    // An array size of 0 marks a single value, not an empty array.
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
    // GL is free to number the two blocks either way, so the loop finds them by name. The flags
    // prove that both were met, as a missing name would otherwise just skip its checks.
    bool sawGlobals = false, sawInstancing = false;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // Starts at -1, which is no valid binding, so a query that writes nothing cannot pass for
        // block 0.
        GLint binding = -1;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_BINDING, &binding);
        EXPECT_EQ(binding, static_cast<GLint>(i));
        EXPECT_EQ(buffers[i].bindIndex, static_cast<int32_t>(i));
        if (buffers[i].name == PropertyNameFromString("Globals"))
        {
            sawGlobals = true;
            // The vec4 takes bytes 0 to 15 and the float bytes 16 to 19; the 20 bytes are rounded
            // up to a multiple of 16, which is 32.
            EXPECT_EQ(buffers[i].size, 32);
            const GpuValueParameter* tint = FindReflectedValue(buffers[i].values, "_Tint");
            const GpuValueParameter* scale = FindReflectedValue(buffers[i].values, "_Scale");
            ASSERT_NE(tint, nullptr);
            ASSERT_NE(scale, nullptr);
            EXPECT_EQ(tint->index, 0);
            EXPECT_EQ(scale->index, 16);
            EXPECT_EQ(buffers[i].kind, GpuProgramParameters::kConstantBufferOrdinary);
        }
        // This block holds a plain vec4 much like the other one; its name is what sets it apart as
        // an instancing block.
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
    // Collects the units as bits, since the order of the textures is left open. Units 0, 1 and 2
    // give 1 + 2 + 4 = 7; with exactly three textures, a repeated unit such as 0, 1, 1 would give
    // 3.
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
    // Asks GL for the unit stored in the sampler uniform, so that the parameter list and the
    // program are shown to agree, not just the list with itself.
    GLint mainUnit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "_MainTex"), &mainUnit);
    for (const GpuProgramParameters::TextureParameter& texture : textures)
        if (texture.name == PropertyNameFromString("_MainTex"))
        {
            EXPECT_EQ(texture.index, mainUnit);
        }
    // GL keeps an error flag until it is read, so this one check also covers the calls made before
    // it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A program that is still current is only flagged for deletion, so it is released first.
    api.UseProgram(0);
    api.DeleteProgram(program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
}
// On OpenGL ES 3.1 shaders bind blocks themselves.
class GLESProgramReflectionES31Test : public GLESDeviceTest
{
protected:
    // The sources of this suite begin with #version 310 es, which a 3.0 context does not accept.
    int32_t ShellRenderingAPI() const override { return 4; }

    // The constant buffer names by index, after reflecting the program of the two blocks.
    std::vector<int32_t> ReflectTwoBlocks(const char* firstLayout, const char* secondLayout)
    {
        ApiGLES& api = device().GetApi();
        // Both members are added into gl_Position to keep both blocks active; the loops below
        // count on two of them.
        const std::string source = std::string("#version 310 es\n") + firstLayout + " uniform First { vec4 _A; };\n" + secondLayout +
                                   " uniform Second { vec4 _B; };\nvoid main() { gl_Position = _A + _B; }\n";
        const char fragmentSource[] = "#version 310 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
        uint32_t vertex = api.CreateShader(GL_VERTEX_SHADER, source.c_str());
        uint32_t fragment = api.CreateShader(GL_FRAGMENT_SHADER, fragmentSource);
        uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        std::vector<int32_t> names;
        // The empty list fails the comparison or the size check in the calling test.
        if (!api.CheckProgram(program))
            return names;
        api.UseProgram(program);
        GpuProgramParameters params;
        ReflectProgram(api, program, params, nullptr);
        for (size_t i = 0; i < params.GetConstantBuffers().size(); ++i)
        {
            const GpuConstantBuffer& buffer = params.GetConstantBuffers()[i];
            // The list has to be ordered by binding, whatever order GL numbers the blocks in.
            EXPECT_EQ(buffer.bindIndex, static_cast<int32_t>(i));
            // The member's index names its own buffer's binding.
            EXPECT_EQ(buffer.values.size(), 1u);
            names.push_back(buffer.name);
        }
        // Checks the other direction, from GL to the list: the binding of each block must lead to
        // the entry with that block's name. If First is on binding 1, names[1] has to be First.
        for (GLint block = 0; block < 2; ++block)
        {
            GLint binding = -1;
            glGetActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_BINDING, &binding);
            // 32 characters are ample for the two block names, and GL ends the name with a zero.
            char name[32] = {};
            glGetActiveUniformBlockName(program, static_cast<GLuint>(block), sizeof(name), nullptr, name);
            EXPECT_GE(binding, 0);
            // EXPECT_GE reports a failure but does not stop, so the range is tested again before
            // the binding is used as an index.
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
    // A binding past the two blocks names no constant buffer: handled as a repeat.
    const std::vector<int32_t> beyond = ReflectTwoBlocks("layout(std140, binding = 5)", "layout(std140, binding = 0)");
    ASSERT_EQ(beyond.size(), 2u);
    EXPECT_NE(beyond[0], beyond[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Links the stages (a compute stage alone makes a compute program) and makes
// the program current; 0 when it does not link.
uint32_t LinkReflectionProgram(ApiGLES& api, const char* vertexSource, const char* fragmentSource, const char* computeSource = nullptr)
{
    // With a compute source the other two sources are not read and may be null.
    if (computeSource)
    {
        uint32_t compute = api.CreateShader(GL_COMPUTE_SHADER, computeSource);
        if (!api.CheckShader(compute))
            return 0;
        // This path goes straight from creation to the check, whereas the graphics path below
        // calls LinkProgram in between.
        uint32_t program = api.CreateComputeProgram(compute);
        api.DeleteShader(compute);
        if (!api.CheckProgram(program))
            return 0;
        api.UseProgram(program);
        return program;
    }
    uint32_t vertex = api.CreateShader(GL_VERTEX_SHADER, vertexSource);
    uint32_t fragment = api.CreateShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!api.CheckShader(vertex) || !api.CheckShader(fragment))
        return 0;
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    // GL only flags a shader for deletion while it is attached to a program, so the linked program
    // is not harmed and the shaders go when it goes.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (!api.CheckProgram(program))
        return 0;
    api.UseProgram(program);
    return program;
}

// A program linked from the stages and reflected into its parameters; the
// program goes with it.
struct ReflectedProgram
{
    // The optional variant is filled during construction, so it has to be declared before this
    // object and outlive the constructor call.
    ReflectedProgram(ApiGLES& glApi, const char* vertexSource, const char* fragmentSource, const char* computeSource = nullptr,
                     GLESVariantUniformIndices* variant = nullptr)
        : api(glApi), program(LinkReflectionProgram(glApi, vertexSource, fragmentSource, computeSource))
    {
        // After a failed link the program is 0 and params stays empty, so a test has to assert on
        // program before it looks at the parameters.
        if (program != 0)
            ReflectProgram(api, program, params, nullptr, variant);
    }
    // Runs as well when a failed ASSERT leaves the test early, so no program stays current for the
    // next one.
    ~ReflectedProgram()
    {
        api.UseProgram(0);
        api.DeleteProgram(program);
    }
    // A copy would delete the same program a second time.
    ReflectedProgram(const ReflectedProgram&) = delete;
    ReflectedProgram& operator=(const ReflectedProgram&) = delete;

    // Only a reference: the device that owns the API object has to outlive this one.
    ApiGLES& api;
    uint32_t program;
    GpuProgramParameters params;
};

// Declares no uniforms, so whatever is reflected comes from the vertex stage or, in a compute
// test, from the compute source.
const char kPlainFragmentSource[] = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Under std140 _Before lies at 0, _Lights at 16 with a stride of 32, and _One at 16 + 3 * 32 =
// 112. Members of a std140 block stay active even when the shader does not read them, such as
// _Lights[0].dir.
const char kStructVertexSource[] = R"(#version 300 es
struct Light { vec4 color; vec4 dir; };
layout(std140) uniform Lights { vec4 _Before; Light _Lights[3]; Light _One[1]; };
uniform Light _Loose[2];
void main()
{
    gl_Position = _Before + _Lights[0].color + _Lights[1].dir + _Lights[2].color + _One[0].dir + _Loose[1].color;
}
)";

TEST_F(GLESProgramReflectionTest, StructArraysInBlocksKeepStartStrideCountAndMembers)
{
    // Has to exist before the program is reflected, as the messages are logged inside the
    // constructor on the next line.
    ScopedLogCapture log;
    const ReflectedProgram reflected(device().GetApi(), kStructVertexSource, kPlainFragmentSource);
    ASSERT_NE(reflected.program, 0u);
    const GpuProgramParameters& params = reflected.params;

    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    const GpuConstantBuffer& lights = params.GetConstantBuffers()[0];
    // Only _Lights makes a record; _One and _Loose are reported in the log instead.
    ASSERT_EQ(lights.structs.size(), 1u);
    const GpuStructParameter& record = lights.structs[0];
    EXPECT_EQ(record.name, PropertyNameFromString("_Lights"));
    EXPECT_EQ(record.index, 16);
    // The size is the distance between two elements: _Lights[1].color at 48 less _Lights[0].color
    // at 16 gives 32.
    EXPECT_EQ(record.structSize, 32);
    EXPECT_EQ(record.arraySize, 3);
    ASSERT_EQ(record.members.size(), 2u);
    // Member offsets count from the start of the element, not of the block: color is 16 - 16 = 0
    // and dir is 32 - 16 = 16. The members may come in either order.
    for (const GpuStructMember& member : record.members)
        EXPECT_EQ(member.index, member.name == PropertyNameFromString("color") ? 0 : 16);
    // The lone value stays a value of the block.
    ASSERT_EQ(lights.values.size(), 1u);
    EXPECT_EQ(lights.values[0].name, PropertyNameFromString("_Before"));

    // A one-element array has no second element to measure; a struct array outside a block has no buffer.
    EXPECT_EQ(log.CountContaining("GLSL: Cannot determine the struct size for '_One[0]."), 2u);
    EXPECT_EQ(log.CountContaining("GLSL: struct parameter '_Loose[0]."), 2u);
    // Two elements with two members each make 4; the check above counts the two of element 0
    // alone.
    EXPECT_EQ(log.CountContaining("resides outside of a uniform block."), 4u);
}

// Covers both forms of a matrix, a real mat4 outside a block and four vec4 rows inside one, next
// to an ordinary value of each kind.
const char kBuiltinVertexSource[] = R"(#version 300 es
uniform mat4 quarn_ObjectToWorld;
uniform mat4 quarn_MatrixV;
uniform vec4 _Plain;
layout(std140) uniform PerDraw { vec4 hlslcc_mtx4x4quarn_WorldToObject[4]; vec4 _Member; };
uniform sampler2D _Tex;
in vec4 pos;
void main()
{
    gl_Position = quarn_ObjectToWorld * pos + quarn_MatrixV * pos + _Plain + hlslcc_mtx4x4quarn_WorldToObject[3] + _Member +
                  texture(_Tex, pos.xy);
}
)";

// Gives the index in the program's list of active uniforms, which is not the location. A name that
// is not active leaves GL_INVALID_INDEX.
GLuint UniformIndexOf(uint32_t program, const char* name)
{
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    return index;
}

TEST_F(GLESProgramReflectionTest, TheObjectMatricesLiveOnlyInTheirEntriesAndVariantsKeepUniformIndices)
{
    GLESVariantUniformIndices variant;
    const ReflectedProgram reflected(device().GetApi(), kBuiltinVertexSource, kPlainFragmentSource, nullptr, &variant);
    ASSERT_NE(reflected.program, 0u);
    const GpuProgramParameters& params = reflected.params;
    const uint32_t program = reflected.program;

    const GpuProgramParameters::BuiltinMatrixParam& objectToWorld = params.GetBuiltinMatrixParam(0);
    // For a matrix outside a block the offset holds its location, and the buffer index of -1 says
    // so.
    EXPECT_EQ(objectToWorld.offset, glGetUniformLocation(program, "quarn_ObjectToWorld"));
    EXPECT_EQ(objectToWorld.constantBufferIndex, -1);
    EXPECT_EQ(FindReflectedValue(params.GetValueParams(), "quarn_ObjectToWorld"), nullptr);
    // The vectorized one inside its block.
    const GpuProgramParameters::BuiltinMatrixParam& worldToObject = params.GetBuiltinMatrixParam(1);
    // Inside a block the offset is in bytes, and the matrix is the first member of buffer 0. The
    // flag is set for this matrix kept as vec4 rows.
    EXPECT_EQ(worldToObject.offset, 0);
    EXPECT_EQ(worldToObject.constantBufferIndex, 0);
    EXPECT_TRUE(worldToObject.flag);
    EXPECT_EQ(FindReflectedValue(params.GetConstantBuffers()[0].values, "quarn_WorldToObject"), nullptr);
    // The view matrix also stays a value.
    EXPECT_GE(params.GetBuiltinMatrixParam(2).offset, 0);
    EXPECT_NE(FindReflectedValue(params.GetValueParams(), "quarn_MatrixV"), nullptr);

    // Each value, built-in and sampler names the uniform it came from.
    ASSERT_EQ(variant.values.size(), params.GetValueParams().size() + params.GetConstantBuffers()[0].values.size());
    const GpuValueParameter* plain = FindReflectedValue(params.GetValueParams(), "_Plain");
    ASSERT_NE(plain, nullptr);
    // The lookup returns a pointer into this same array, so the difference is the position, which
    // also serves for the variant list.
    const size_t plainAt = static_cast<size_t>(plain - params.GetValueParams().begin());
    EXPECT_EQ(variant.values[plainAt].uniformIndex, UniformIndexOf(program, "_Plain"));
    EXPECT_EQ(variant.values.back().constantBuffer, 0);
    EXPECT_EQ(variant.values.back().uniformIndex, UniformIndexOf(program, "_Member"));
    EXPECT_EQ(variant.builtinMatrices[0].uniformIndex, UniformIndexOf(program, "quarn_ObjectToWorld"));
    // GL lists an array under the name of its first element, so the index belongs to row 0.
    EXPECT_EQ(variant.builtinMatrices[1].uniformIndex, UniformIndexOf(program, "hlslcc_mtx4x4quarn_WorldToObject[0]"));
    // Entry 3 has no uniform in this shader and keeps the value that GL uses for an invalid index.
    EXPECT_EQ(variant.builtinMatrices[3].uniformIndex, 0xFFFFFFFFu);
    ASSERT_EQ(variant.samplers.size(), 1u);
    EXPECT_EQ(variant.samplers[0], UniformIndexOf(program, "_Tex"));
}

// The cases are a block with a counter named after it, a block without one after a gap in the
// bindings, and a counter without a block. The image is writeonly because GLSL ES 3.10 allows both
// reading and writing only for the single-channel 32-bit formats.
const char kComputeResourcesSource[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data { uint values[]; };
layout(std430, binding = 2) buffer Other { uint more[]; };
layout(binding = 0, offset = 4) uniform atomic_uint Data_counter;
layout(binding = 1) uniform atomic_uint Loose_counter;
layout(rgba8, binding = 3) writeonly uniform highp image2D _Output;
uniform highp sampler2D _Input;
void main()
{
    uint a = atomicCounterIncrement(Data_counter) + atomicCounterIncrement(Loose_counter);
    values[0] = a + more[0];
    imageStore(_Output, ivec2(0), texture(_Input, vec2(0.5)));
}
)";

TEST_F(GLESProgramReflectionES31Test, StorageBlocksCountersImagesAndSamplersOfAComputeProgram)
{
    ReflectedProgram reflected(device().GetApi(), nullptr, nullptr, kComputeResourcesSource);
    ASSERT_NE(reflected.program, 0u);
    GpuProgramParameters& params = reflected.params;
    const uint32_t program = reflected.program;

    // Sorts a local copy, so the check does not depend on the order in which the counters were
    // found.
    dynamic_array<int32_t> counterBindings = params.GetAtomicCounterBindings();
    std::sort(counterBindings.begin(), counterBindings.end());
    EXPECT_EQ(std::vector<int32_t>(counterBindings.begin(), counterBindings.end()), (std::vector<int32_t>{0, 1}));
    // Blocks in binding order with the counter of their name (nothing for
    // the gap at binding 1), then the counter without a block.
    const auto& buffers = params.GetBufferParams();
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0].name, PropertyNameFromString("Data"));
    EXPECT_EQ(buffers[0].index, 0);
    // For a buffer with a counter extra1 is the counter's binding and extra2 its byte offset, 0
    // and 4 as in the layout of Data_counter.
    EXPECT_EQ(buffers[0].extra1, 0);
    EXPECT_EQ(buffers[0].extra2, 4);
    EXPECT_EQ(buffers[1].name, PropertyNameFromString("Other"));
    EXPECT_EQ(buffers[1].index, 2);
    // No Other_counter exists, which shows as -1 because 0 would be a real binding.
    EXPECT_EQ(buffers[1].extra1, -1);
    // The name loses its _counter ending, and the index is -1 as there is no storage block to
    // bind.
    EXPECT_EQ(buffers[2].name, PropertyNameFromString("Loose"));
    EXPECT_EQ(buffers[2].index, -1);
    EXPECT_EQ(buffers[2].extra1, 1);
    EXPECT_EQ(buffers[2].extra2, 0);

    ASSERT_EQ(params.GetUAVParams().size(), 1u);
    EXPECT_EQ(params.GetUAVParams()[0].name, PropertyNameFromString("_Output"));
    EXPECT_EQ(params.GetUAVParams()[0].index, 3);
    // With explicit locations a sampler's unit is its location.
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    // The graphics test on ES 3.0 expects units counted from 0; here the location itself is the
    // unit, and GL is asked whether the uniform holds it.
    const GLint location = glGetUniformLocation(program, "_Input");
    EXPECT_EQ(params.GetTextureParams()[0].index, location);
    GLint unit = -1;
    glGetUniformiv(program, location, &unit);
    EXPECT_EQ(unit, location);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
