#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include <GLES3/gl32.h>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGpuProgramParamsGLESFile = "Runtime/GfxDevice/opengles/GpuProgramParamsGLES";
constexpr int32_t kMaxUniformName = 1024;
const char kVectorizedMatrixPrefix[] = "hlslcc_mtx";

struct GLValueType
{
    uint32_t glType;
    int32_t type, rows, columns;
};
// Rows x columns of each GL value type.
const GLValueType kGLValueTypes[] = {
    {GL_FLOAT, 0, 1, 1},        {GL_FLOAT_VEC2, 0, 1, 2},   {GL_FLOAT_VEC3, 0, 1, 3},   {GL_FLOAT_VEC4, 0, 1, 4},
    {GL_INT, 1, 1, 1},          {GL_INT_VEC2, 1, 1, 2},     {GL_INT_VEC3, 1, 1, 3},     {GL_INT_VEC4, 1, 1, 4},
    {GL_UNSIGNED_INT, 5, 1, 1}, {GL_UNSIGNED_INT_VEC2, 5, 1, 2}, {GL_UNSIGNED_INT_VEC3, 5, 1, 3}, {GL_UNSIGNED_INT_VEC4, 5, 1, 4},
    {GL_BOOL, 2, 1, 1},         {GL_BOOL_VEC2, 2, 1, 2},    {GL_BOOL_VEC3, 2, 1, 3},    {GL_BOOL_VEC4, 2, 1, 4},
    {GL_FLOAT_MAT2, 0, 2, 2},   {GL_FLOAT_MAT3, 0, 3, 3},   {GL_FLOAT_MAT4, 0, 4, 4},   {GL_FLOAT_MAT2x3, 0, 3, 2},
    {GL_FLOAT_MAT2x4, 0, 4, 2}, {GL_FLOAT_MAT3x2, 0, 2, 3}, {GL_FLOAT_MAT3x4, 0, 4, 3}, {GL_FLOAT_MAT4x2, 0, 2, 4},
    {GL_FLOAT_MAT4x3, 0, 3, 4},
};

const GLValueType* FindValueType(uint32_t glType)
{
    for (const GLValueType& entry : kGLValueTypes)
        if (entry.glType == glType)
            return &entry;
    return nullptr;
}

void LogReflectError(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kGpuProgramParamsGLESFile, __LINE__));
}

bool EndsWithFirstIndex(const char* name, size_t length)
{
    return length >= 4 && std::strcmp(name + length - 3, "[0]") == 0;
}

// Shaders may set block bindings and uniform locations themselves.
bool HasExplicitLocations(int32_t level)
{
    return (level >= kGLESLevelES31 && level <= kGLESLevelES32) || level >= kGLESLevelGL43;
}

// The constant buffers, one per uniform block: a block keeps the binding the
// shader gave it when no two blocks share one, else each block is bound to
// its own index. Answers the binding of each block.
dynamic_array<int32_t> ReflectBlocks(ApiGLES& api, uint32_t program, GpuProgramParameters& params, bool explicitLocations)
{
    GLint blocks = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    dynamic_array<int32_t> bindings(static_cast<size_t>(blocks), kMemGfxDevice);
    bool keep = explicitLocations;
    for (GLint block = 0; block < blocks && keep; ++block)
    {
        GLint binding = -1;
        api.gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_BINDING, &binding);
        // A binding past the blocks has no constant buffer to name: handled as a repeat.
        keep = binding >= 0 && binding < blocks;
        for (GLint earlier = 0; earlier < block && keep; ++earlier)
            keep = bindings[static_cast<size_t>(earlier)] != binding;
        bindings[static_cast<size_t>(block)] = binding;
    }
    for (GLint block = 0; block < blocks && !keep; ++block)
    {
        api.gl.glUniformBlockBinding(program, static_cast<GLuint>(block), static_cast<GLuint>(block));
        bindings[static_cast<size_t>(block)] = block;
    }
    dynamic_array<GpuConstantBuffer>& buffers = params.GetConstantBuffers();
    buffers.resize(static_cast<size_t>(blocks), true);
    for (GLint block = 0; block < blocks; ++block)
    {
        char name[kMaxUniformName] = {};
        api.gl.glGetActiveUniformBlockName(program, static_cast<GLuint>(block), kMaxUniformName, nullptr, name);
        GLint size = 0;
        api.gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        const int32_t binding = bindings[static_cast<size_t>(block)];
        GpuConstantBuffer& buffer = buffers[static_cast<size_t>(binding)];
        buffer.name = PropertyNameFromString(name);
        buffer.size = (size + 15) & ~15;
        buffer.bindIndex = binding;
        buffer.kind = std::strncmp(name, "QuarnInstancing", 15) == 0 ? GpuProgramParameters::kConstantBufferInstancing
                                                                      : GpuProgramParameters::kConstantBufferOrdinary;
    }
    return bindings;
}
} // namespace

void ReflectProgram(ApiGLES& api, uint32_t program, GpuProgramParameters& params, dynamic_array<int32_t>* names)
{
    const bool blocks = api.capsGLES->hasUniformBuffer;
    dynamic_array<int32_t> bindings(kMemGfxDevice);
    if (blocks)
        bindings = ReflectBlocks(api, program, params, HasExplicitLocations(api.capsGLES->level));
    GLint uniforms = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int32_t samplers = 0;
    for (GLint uniform = 0; uniform < uniforms; ++uniform)
    {
        char buffer[kMaxUniformName] = {};
        GLint size = 0;
        GLenum glType = 0;
        GLsizei length = 0;
        api.gl.glGetActiveUniform(program, static_cast<GLuint>(uniform), kMaxUniformName, &length, &size, &glType, buffer);
        if (std::strncmp(buffer, "gl_", 3) == 0)
            continue;
        core::string name(buffer, static_cast<size_t>(length));
        int32_t index = api.gl.glGetUniformLocation(program, buffer);
        int32_t block = -1;
        if (index == -1 && blocks)
        {
            const GLuint uniformIndex = static_cast<GLuint>(uniform);
            api.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &index);
            api.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &block);
            if (block >= 0 && static_cast<size_t>(block) < bindings.size())
                block = bindings[static_cast<size_t>(block)];
        }

        int32_t arraySize = size;
        if (std::strncmp(name.c_str(), kVectorizedMatrixPrefix, sizeof(kVectorizedMatrixPrefix) - 1) == 0)
        {
            // "hlslcc_mtx" R "x" C name: C vec4 rows per matrix.
            if (glType != GL_FLOAT_VEC4)
            {
                LogReflectError("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            const char rows = name.size() > 13 ? name[10] : 0;
            const char columns = name.size() > 13 ? name[12] : 0;
            if (rows < '2' || rows > '4' || columns < '2' || columns > '4' || name[11] != 'x')
            {
                LogReflectError("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            const int32_t c = columns - '0';
            const int32_t r = rows - '0';
            arraySize = size / c;
            name = name.substr(13);
            if (EndsWithFirstIndex(name.c_str(), name.size()))
                name = name.substr(0, name.size() - 3);
            params.AddValueParam(name.c_str(), index, arraySize > 1 ? arraySize : 0, 0, r, c, block, -1, 3, names);
            continue;
        }
        const bool isArray = EndsWithFirstIndex(name.c_str(), name.size());
        if (isArray)
            name = name.substr(0, name.size() - 3);
        else if (size > 1)
        {
            LogReflectError(Format("GLSL: unsupported array parameter '%s'", name.c_str()));
            continue;
        }
        else
        {
            arraySize = 0;
            if (std::strncmp(name.c_str(), "hlslcc_zcmp", 11) == 0)
                name = name.substr(11);
        }

        if (const GLValueType* value = FindValueType(glType))
        {
            const uint8_t flags = value->rows > 1 ? 1 : 0;
            params.AddValueParam(name.c_str(), index, arraySize, value->type, value->rows, value->columns, block, -1, flags, names);
            continue;
        }
        const int32_t dimension = api.translate.GetTextureDimensionFromGLTarget(glType);
        if (dimension < 0)
            continue;
        const int32_t unit = samplers++;
        api.gl.glUniform1i(index, unit);
        if (dimension == 7)
            params.AddBufferParam(name.c_str(), unit | static_cast<int32_t>(0x80000000u), -1, -1, names);
        else
            params.AddTextureParam(name.c_str(), unit, -1, glType == GL_SAMPLER_2D_MULTISAMPLE, dimension, names);
    }
    params.MakeReady();
}
