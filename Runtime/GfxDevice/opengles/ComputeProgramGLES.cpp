/*
 * Compiles and links compute shader text into a heap record, reflects the program's parameters
 * when first resolved, and sets its loose uniforms. Creation checks compile and link status before
 * allocating, so a record holds a linked program. Resolving is a separate step that fills in the
 * parameters and the thread-group size. Uniform writes name the program directly and do not depend
 * on which one is current.
 */
#include "Runtime/GfxDevice/opengles/ComputeProgramGLES.h"
#include <GLES3/gl32.h>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kComputeProgramGLESFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
constexpr GLsizei kMaxLinkLog = 1024;

void LogCompute(const core::string& message, int32_t mode)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kComputeProgramGLESFile, __LINE__));
}

using VectorSetter = decltype(GLEntryPoints::glProgramUniform1fv);
using IntVectorSetter = decltype(GLEntryPoints::glProgramUniform1iv);
using UintVectorSetter = decltype(GLEntryPoints::glProgramUniform1uiv);
using MatrixSetter = decltype(GLEntryPoints::glProgramUniformMatrix2fv);

// Matrices by rows and columns (2 to 4 each); GL names them columns x rows.
MatrixSetter MatrixFunction(const GLEntryPoints& gl, int32_t rows, int32_t columns)
{
    // Rows pick the table row and columns the entry within it, each less 2. For 4 rows and 3
    // columns that is table[2][1], glProgramUniformMatrix3x4fv, which GL names by 3 columns and 4
    // rows. A shape outside 2 to 4 gives null and must not reach the index.
    const MatrixSetter table[3][3] = {
        {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix4x2fv},
        {gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix4x3fv},
        {gl.glProgramUniformMatrix2x4fv, gl.glProgramUniformMatrix3x4fv, gl.glProgramUniformMatrix4fv},
    };
    if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
        return nullptr;
    return table[rows - 2][columns - 2];
}
} // namespace

ComputeProgramGLES* CreateComputeProgramGLES(ApiGLES& api, const char* source, size_t length, const char* name)
{
    if (!source || length == 0)
        return nullptr;
    // The text need not end in a terminator.
    const core::string text(source, length);
    uint32_t shader = api.CreateShader(GL_COMPUTE_SHADER, text.c_str());
    if (!api.CheckShader(shader))
        return nullptr;
    uint32_t program = api.CreateComputeProgram(shader);
    // The link has already been attempted and a linked program carries its own executable code, so
    // the shader object is not needed for the status check or for later dispatches.
    api.DeleteShader(shader);
    GLint linked = GL_FALSE;
    api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        // The given name takes precedence; the driver's log is fetched when the name is null or
        // empty. The log starts zeroed, so it reads as an empty string if the driver writes
        // nothing.
        core::string what(name ? name : "");
        if (what.empty())
        {
            char log[kMaxLinkLog] = {};
            api.gl.glGetProgramInfoLog(program, kMaxLinkLog, nullptr, log);
            what = log;
        }
        LogCompute(Format("ERROR: Unable to link compute shader: %s", what.c_str()), kLogModeError);
        api.DeleteProgram(program);
        return nullptr;
    }
    void* memory = AllocateMemory(sizeof(ComputeProgramGLES), alignof(ComputeProgramGLES), kMemGfxDevice, 0, kComputeProgramGLESFile,
                                  __LINE__);
    // Built in place on memory from the engine's allocator, so it must be freed through
    // DestroyComputeProgramGLES, which runs the destructor and returns the memory under the same
    // label.
    ComputeProgramGLES* record = new (memory) ComputeProgramGLES();
    record->program = program;
    return record;
}

void DestroyComputeProgramGLES(ApiGLES& api, ComputeProgramGLES*& program)
{
    if (!program)
        return;
    api.DeleteProgram(program->program);
    program->~ComputeProgramGLES();
    FreeMemory(program, kMemGfxDevice);
    // The caller's pointer is cleared through the reference, so a second call with it returns at
    // the null test.
    program = nullptr;
}

void ResolveComputeProgramGLES(ApiGLES& api, ComputeProgramGLES& program)
{
    if (program.resolved)
        return;
    // The program stays current after this returns, but a program already resolved returns earlier
    // and leaves the current one unchanged. Callers cannot count on either outcome without
    // checking the resolved flag.
    api.UseProgram(program.program);
    ReflectProgram(api, program.program, program.parameters, nullptr);
    GLint size[3] = {};
    api.gl.glGetProgramiv(program.program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int32_t axis = 0; axis < 3; ++axis)
        program.threadGroupSize[axis] = static_cast<uint32_t>(size[axis]);
    program.resolved = true;
}

// Checks the byte size against the uniform's declared shape, then picks the GL setter from its
// rows, columns and type. The count handed to GL comes from the declaration and not from the size,
// which is how excess data gets dropped.
void SetComputeUniformGLES(ApiGLES& api, const ComputeProgramGLES& program, const ComputeShaderParam& uniform, size_t size, const void* data)
{
    const int32_t rows = uniform.rowCount < 1 ? 1 : uniform.rowCount;
    const int32_t columns = uniform.colCount < 1 ? 1 : uniform.colCount;
    const int32_t count = uniform.arraySize < 1 ? 1 : uniform.arraySize;
    // Counted in 4-byte elements, with dimensions below 1 taken as 1. An array of two 4x4 matrices
    // expects 32: 140 bytes make 35 elements and the last 3 are ignored, while 120 bytes make 30
    // and are refused. The division rounds down, so 130 bytes count as exactly 32.
    const int64_t expected = static_cast<int64_t>(rows) * columns * count;
    const int64_t elements = static_cast<int64_t>(size / 4);
    if (elements > expected)
        LogCompute(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is "
                          "being discarded.",
                          static_cast<int>(elements), static_cast<int>(expected)),
                   kLogModeWarningWithFileLine);
    else if (elements < expected)
    {
        LogCompute(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                          static_cast<int>(elements), static_cast<int>(expected)),
                   kLogModeError);
        return;
    }
    // Tested after the size, so a mismatch is reported even when there is no data to set.
    if (!data)
        return;
    const GLEntryPoints& gl = api.gl;
    const GLint location = uniform.offset;
    // More than one row means a matrix whatever the type says, and its data is passed as floats.
    // GL_FALSE has GL read the values column by column.
    if (rows > 1)
    {
        if (MatrixSetter set = MatrixFunction(gl, rows, columns))
            set(program.program, location, count, GL_FALSE, static_cast<const GLfloat*>(data));
        return;
    }
    if (columns > 4)
        return;
    // Types 1 and 4 are signed integers, 5 unsigned, the rest floats.
    if (uniform.type == 1 || uniform.type == 4)
    {
        // Indexed by columns - 1, so 3 columns use the 3iv setter. An entry point that was not
        // loaded is null and the write is dropped.
        const IntVectorSetter setters[] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv, gl.glProgramUniform4iv};
        if (setters[columns - 1])
            setters[columns - 1](program.program, location, count, static_cast<const GLint*>(data));
    }
    else if (uniform.type == 5)
    {
        const UintVectorSetter setters[] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
                                            gl.glProgramUniform4uiv};
        if (setters[columns - 1])
            setters[columns - 1](program.program, location, count, static_cast<const GLuint*>(data));
    }
    else
    {
        const VectorSetter setters[] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv, gl.glProgramUniform4fv};
        if (setters[columns - 1])
            setters[columns - 1](program.program, location, count, static_cast<const GLfloat*>(data));
    }
}
