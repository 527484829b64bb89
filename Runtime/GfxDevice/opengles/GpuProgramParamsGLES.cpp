/*
 * Walks the active resources of one linked GL program and files each where the engine looks for
 * it. Uniform blocks and atomic counter buffers are read first, because the uniforms name them by
 * GL index and that index has to be turned into a binding. Each uniform then passes through steps
 * that may rewrite its name, size and position, or finish it, before it is sorted by GL type.
 * Counters met on the way are held back until the storage blocks are read. The uniform indices for
 * instancing variants are taken last, from the parameter lists after MakeReady.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include <GLES3/gl32.h>
#include <algorithm>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderSourceHelpers.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGpuProgramParamsGLESFile = "Runtime/GfxDevice/opengles/GpuProgramParamsGLES";
// Size of the name buffers including the terminator, so GL cuts a name longer than 1023
// characters.
constexpr int32_t kMaxUniformName = 1024;
const char kVectorizedMatrixPrefix[] = "hlslcc_mtx";
const char kComparisonSamplerPrefix[] = "hlslcc_zcmp";
const char kCounterSuffix[] = "_counter";
// Bit 30, set on top of the image unit of a buffer image; the low bits still hold the unit.
constexpr int32_t kBufferImageBit = 0x40000000;
// Bit 31, set on top of the texture unit of a buffer texture. It makes the stored index negative,
// so such an index must not be tested with a plain "below zero means none".
constexpr int32_t kBufferTextureBit = static_cast<int32_t>(0x80000000u);

// One table row. The type code is 0 for float, 1 for int, 2 for bool and 5 for unsigned. GL names
// a matrix columns first while the row stores rows first: GL_FLOAT_MAT2x3 has 2 columns of 3, so
// it is listed as 3, 2. Vectors count as one row.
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

// The three buffer kinds in this list must match IsBufferImageType, which decides whether the unit
// gets kBufferImageBit.
const uint32_t kImageTypes[] = {GL_IMAGE_2D,     GL_IMAGE_3D,     GL_IMAGE_CUBE,     GL_IMAGE_BUFFER,     GL_IMAGE_2D_ARRAY,
                                GL_INT_IMAGE_2D, GL_INT_IMAGE_3D, GL_INT_IMAGE_CUBE, GL_INT_IMAGE_BUFFER, GL_INT_IMAGE_2D_ARRAY,
                                GL_UNSIGNED_INT_IMAGE_2D,         GL_UNSIGNED_INT_IMAGE_3D,              GL_UNSIGNED_INT_IMAGE_CUBE,
                                GL_UNSIGNED_INT_IMAGE_BUFFER,     GL_UNSIGNED_INT_IMAGE_2D_ARRAY};

// Null means the type is no plain value, which is what sends AddParameter on to samplers, images
// and counters.
const GLValueType* FindValueType(uint32_t glType)
{
    for (const GLValueType& entry : kGLValueTypes)
        if (entry.glType == glType)
            return &entry;
    return nullptr;
}

bool IsImageType(uint32_t glType)
{
    return std::find(std::begin(kImageTypes), std::end(kImageTypes), glType) != std::end(kImageTypes);
}

bool IsBufferImageType(uint32_t glType)
{
    return glType == GL_IMAGE_BUFFER || glType == GL_INT_IMAGE_BUFFER || glType == GL_UNSIGNED_INT_IMAGE_BUFFER;
}

void LogReflectError(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kGpuProgramParamsGLESFile, __LINE__));
}

// A text shorter than the prefix does not match, since its terminator already differs.
bool StartsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// One active uniform as the steps below see it.
struct ActiveUniform
{
    core::string name;
    // The element count from GL, 1 for a single value. TakeArray turns that 1 into 0, while a
    // uniform named with "[0]" keeps its count.
    GLint size = 0;
    GLenum glType = 0;
    GLuint uniformIndex = 0;
    // Location, or offset inside its block (relative to its struct for struct members).
    int32_t index = -1;
    // The constant buffer (its binding), or the atomic counter buffer of a counter; -1 none.
    int32_t block = -1;
    // Position in the constant buffer's list of structs, -1 outside a struct. It is a position and
    // not a pointer because that list can grow while uniforms are still being read.
    int32_t structIndex = -1;
};

// An atomic counter waiting for its storage block. The name is stored without "_counter", so it
// can be compared directly with a block's name.
struct KeptCounter
{
    core::string name;
    int32_t binding;
    int32_t offset;
};

struct StorageBlock
{
    core::string name;
    int32_t binding;
};
} // namespace

// A specialization has to stand in the namespace of its template, hence the break in the unnamed
// namespace. It also has to come before the first use that would instantiate the general template
// for this type.
template <>
struct IsTriviallyRelocatable<KeptCounter> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<StorageBlock> : std::true_type
{
};

namespace
{

// Serves a single pass over one program: the sampler count, the kept counters and the bindings are
// never reset. It holds references to the api and the parameter set, which must outlive it.
class ProgramReflector
{
public:
    ProgramReflector(ApiGLES& api, uint32_t program, GpuProgramParameters& params, dynamic_array<int32_t>* names,
                     GLESVariantUniformIndices* variant)
        : m_Api(api), m_GL(api.gl), m_Program(program), m_Params(params), m_Names(names), m_Variant(variant),
          m_Blocks(api.capsGLES->hasUniformBuffer), m_Compute((api.caps->shaderCaps & kShaderCapsCompute) != 0),
          m_ExplicitLocations(HasExplicitUniformLocationsGLES(api.capsGLES->level))
    {
    }

    void Run()
    {
        // Must run before the uniforms, whose GL block index is turned into a binding through
        // m_Bindings.
        if (m_Blocks)
            ReflectBlocks();
        // Must also run before the uniforms: AddParameter looks up a counter's binding in the list
        // filled here.
        if (m_Compute)
            ReflectAtomicCounterBuffers();
        GLint uniforms = 0;
        // This count covers block members as well as plain uniforms, so one loop reaches both.
        m_GL.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &uniforms);
        for (GLint uniform = 0; uniform < uniforms; ++uniform)
            ReflectUniform(static_cast<GLuint>(uniform));
        // Has to follow the loop, since m_Counters is complete only once all uniforms have been
        // seen.
        if (m_Compute)
            ReflectStorageBlocks();
        // FillVariantIndices records values by their place in the lists, so it has to come after
        // this call.
        m_Params.MakeReady();
        if (m_Variant)
            FillVariantIndices();
    }

private:
    // The constant buffers, one per uniform block: a block keeps the binding
    // the shader gave it when no two blocks share one, else each block is
    // bound to its own index.
    void ReflectBlocks()
    {
        GLint blocks = 0;
        m_GL.glGetProgramiv(m_Program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // Left unset here: either the first loop fills every entry, or the second one overwrites
        // them all.
        m_Bindings.resize_uninitialized(static_cast<size_t>(blocks));
        // Without explicit locations the first loop is skipped and every block is bound to its own
        // index.
        bool keep = m_ExplicitLocations;
        for (GLint block = 0; block < blocks && keep; ++block)
        {
            GLint binding = -1;
            m_GL.glGetActiveUniformBlockiv(m_Program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_BINDING, &binding);
            // A binding past the blocks has no constant buffer to name: handled as a repeat.
            keep = binding >= 0 && binding < blocks;
            // Blocks bound to 2, 0, 1 are kept as they are. With 0, 0, 1 the second block repeats
            // a binding, the loop stops, and all three are rebound to 0, 1, 2.
            for (GLint earlier = 0; earlier < block && keep; ++earlier)
                keep = m_Bindings[static_cast<size_t>(earlier)] != binding;
            m_Bindings[static_cast<size_t>(block)] = binding;
        }
        for (GLint block = 0; block < blocks && !keep; ++block)
        {
            m_GL.glUniformBlockBinding(m_Program, static_cast<GLuint>(block), static_cast<GLuint>(block));
            m_Bindings[static_cast<size_t>(block)] = block;
        }
        dynamic_array<GpuConstantBuffer>& buffers = m_Params.GetConstantBuffers();
        // On both paths the bindings are the numbers 0 to blocks - 1 without repeats, so indexing
        // by binding below stays in range and fills each entry once.
        buffers.resize(static_cast<size_t>(blocks), true);
        for (GLint block = 0; block < blocks; ++block)
        {
            char name[kMaxUniformName] = {};
            m_GL.glGetActiveUniformBlockName(m_Program, static_cast<GLuint>(block), kMaxUniformName, nullptr, name);
            GLint size = 0;
            m_GL.glGetActiveUniformBlockiv(m_Program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const int32_t binding = m_Bindings[static_cast<size_t>(block)];
            GpuConstantBuffer& buffer = buffers[static_cast<size_t>(binding)];
            buffer.name = PropertyNameFromString(name);
            // Rounded up to whole 16-byte units: 20 becomes 32, and 32 stays 32.
            buffer.size = (size + 15) & ~15;
            buffer.bindIndex = binding;
            // Compares just the 15 characters of the prefix, so whatever follows it in the block's
            // name does not matter.
            buffer.kind = std::strncmp(name, "QuarnInstancing", 15) == 0 ? GpuProgramParameters::kConstantBufferInstancing
                                                                          : GpuProgramParameters::kConstantBufferOrdinary;
        }
    }

    // Reads a single property. The -1 stays when GL writes nothing, and callers take a negative
    // value as "none".
    GLint ResourceProperty(GLenum interface, GLuint resource, GLenum property) const
    {
        GLint value = -1;
        m_GL.glGetProgramResourceiv(m_Program, interface, resource, 1, &property, 1, nullptr, &value);
        return value;
    }

    // The bindings are appended in GL's buffer order, so an entry's position equals the buffer
    // index that a counter uniform reports. This needs the list to be empty at the start.
    void ReflectAtomicCounterBuffers()
    {
        GLint buffers = 0;
        m_GL.glGetProgramInterfaceiv(m_Program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        for (GLint buffer = 0; buffer < buffers; ++buffer)
            m_Params.GetAtomicCounterBindings().push_back(ResourceProperty(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(buffer), GL_BUFFER_BINDING));
    }

    // Like ResourceProperty, but through the older query, which does not need program interface
    // queries and so also serves contexts without compute.
    GLint UniformProperty(GLuint uniformIndex, GLenum property) const
    {
        GLint value = -1;
        m_GL.glGetActiveUniformsiv(m_Program, 1, &uniformIndex, property, &value);
        return value;
    }

    void ReflectUniform(GLuint uniformIndex)
    {
        char buffer[kMaxUniformName] = {};
        GLsizei length = 0;
        ActiveUniform uniform;
        uniform.uniformIndex = uniformIndex;
        m_GL.glGetActiveUniform(m_Program, uniformIndex, kMaxUniformName, &length, &uniform.size, &uniform.glType, buffer);
        // GL's built-in uniforms are fed by the driver and have no place in the parameter set.
        if (std::strncmp(buffer, "gl_", 3) == 0)
            return;
        uniform.name.assign(buffer, static_cast<size_t>(length < 0 ? 0 : length));
        uniform.index = m_GL.glGetUniformLocation(m_Program, buffer);
        // Block members and atomic counters have no location, so -1 leads here and the offset
        // takes its place. A counter has no uniform block either; its block stays -1 for the next
        // step.
        if (uniform.index == -1 && m_Blocks)
        {
            uniform.index = UniformProperty(uniformIndex, GL_UNIFORM_OFFSET);
            const GLint block = UniformProperty(uniformIndex, GL_UNIFORM_BLOCK_INDEX);
            if (block >= 0 && static_cast<size_t>(block) < m_Bindings.size())
                uniform.block = m_Bindings[static_cast<size_t>(block)];
        }
        // For a counter this gives the index of its counter buffer, not yet a binding. Other
        // uniforms outside a block report -1 and stay plain.
        if (uniform.block < 0 && m_Compute)
            uniform.block = ResourceProperty(GL_UNIFORM, uniformIndex, GL_ATOMIC_COUNTER_BUFFER_INDEX);
        // Counters are found again through their buffers, not by index.
        if (m_Variant && uniform.glType != GL_UNSIGNED_INT_ATOMIC_COUNTER)
            m_UniformIndices.push_back({uniform.block, uniform.index, uniformIndex});
        // The order matters. The struct step goes first because it swaps the full name for the
        // member's own, which may itself be a vectorized matrix or an array. The matrix step adds
        // its parameter itself and also returns true after logging an error, so a malformed matrix
        // is dropped and does not go on as an array.
        if (!TakeStructMember(uniform) || TakeVectorizedMatrix(uniform) || !TakeArray(uniform))
            return;
        AddParameter(uniform);
    }

    // Struct members inside a block: the struct is recorded with its start,
    // stride and element count, the member continues with its own name and
    // offset. False when nothing more is to be added for the uniform.
    bool TakeStructMember(ActiveUniform& uniform)
    {
        core::string structName, memberName, error;
        int32_t element = 0;
        // A name that is no struct array member passes through unchanged.
        if (!ParseStructArrayMemberName(uniform.name.c_str(), structName, memberName, element, error))
            return true;
        // Checked before the lookup below, which uses the block as an index into the constant
        // buffers. A counter's block number belongs to a different list.
        if (uniform.block < 0 || uniform.glType == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            LogReflectError(Format("GLSL: struct parameter '%s' resides outside of a uniform block.", uniform.name.c_str()));
            return false;
        }
        if (!error.empty())
        {
            LogReflectError(Format("GLSL: %s. Ignoring.", error.c_str()));
            return false;
        }
        dynamic_array<GpuStructParameter>& structs = m_Params.GetConstantBuffers()[static_cast<size_t>(uniform.block)].structs;
        const int32_t nameId = PropertyNameFromString(structName.c_str());
        GpuStructParameter* found = nullptr;
        for (GpuStructParameter& record : structs)
            if (record.name == nameId)
                found = &record;
        // Elements after the first add no members; they only raise the element count, so "[3]"
        // makes it at least 4. The struct must already be on record from element 0.
        if (element > 0)
        {
            if (!found)
                LogReflectError(Format("GLSL: unexpected struct parameter '%s'.", uniform.name.c_str()));
            else
                found->arraySize = std::max(found->arraySize, element + 1);
            return false;
        }
        // The same member of the next element tells the stride.
        const core::string nextName = structName + "[1]." + memberName;
        const char* nextNames[] = {nextName.c_str()};
        GLuint next = GL_INVALID_INDEX;
        m_GL.glGetUniformIndices(m_Program, 1, nextNames, &next);
        // A struct array whose second element is not active gives no stride, and its member is
        // refused.
        if (next == GL_INVALID_INDEX)
        {
            LogReflectError(Format("GLSL: Cannot determine the struct size for '%s'.", uniform.name.c_str()));
            return false;
        }
        // With the member at offset 16 in element 0 and at 80 in element 1, the stride is 64.
        const int32_t stride = UniformProperty(next, GL_UNIFORM_OFFSET) - uniform.index;
        if (!found)
        {
            found = &structs.emplace_back();
            found->name = nameId;
            found->index = uniform.index;
            found->arraySize = 1;
            found->structSize = stride;
        }
        else if (uniform.index < found->index)
        {
            // The struct starts earlier than its members so far: theirs grow by the difference.
            const int32_t lower = found->index - uniform.index;
            // If the struct was recorded at 16 and a member now turns up at 0, a member stored at
            // 0 relative to the old start moves to 16, which is the same absolute offset.
            for (GpuStructMember& member : found->members)
                member.index += lower;
            found->index = uniform.index;
        }
        uniform.structIndex = static_cast<int32_t>(found - structs.begin());
        // From here on the offset counts from the struct's start: 24 in the block becomes 8 for a
        // struct that starts at 16.
        uniform.index -= found->index;
        uniform.name = memberName;
        return true;
    }

    // "hlslcc_mtx" R "x" C name: C vec4 rows per matrix, added here. False
    // when the uniform is not one (it continues as an array or a single value).
    bool TakeVectorizedMatrix(ActiveUniform& uniform)
    {
        if (!StartsWith(uniform.name, kVectorizedMatrixPrefix))
            return false;
        if (uniform.glType != GL_FLOAT_VEC4)
        {
            LogReflectError("GLSL: Invalid type in hlslcc vectorized matrix");
            return true;
        }
        const core::string& name = uniform.name;
        // The prefix takes 10 characters, so in "hlslcc_mtx4x3Name" the digits are at 10 and 12
        // and the name starts at 13. For a shorter name both digits become 0, which fails the next
        // test before name[11] is read.
        const char rows = name.size() > 13 ? name[10] : 0;
        const char columns = name.size() > 13 ? name[12] : 0;
        if (rows < '2' || rows > '4' || columns < '2' || columns > '4' || name[11] != 'x')
        {
            LogReflectError("GLSL: Invalid matrix dimensions in shader!");
            return true;
        }
        const int32_t c = columns - '0';
        const int32_t r = rows - '0';
        core::string stripped = name.substr(13);
        bool firstIndex = false;
        IsArrayUniformName(stripped.c_str(), stripped.size(), 0, &firstIndex);
        if (firstIndex)
            stripped = stripped.substr(0, stripped.size() - 3);
        // Eight vec4 with C = 4 are two matrices. Four vec4 are one, and that is passed on as 0,
        // the same mark TakeArray gives a single value.
        const int32_t count = uniform.size / c;
        m_Params.AddValueParam(stripped.c_str(), uniform.index, count > 1 ? count : 0, 0, r, c, uniform.block, uniform.structIndex, 3,
                               m_Names);
        return true;
    }

    // Arrays lose their "[0]"; a single value's size becomes 0. False when refused.
    bool TakeArray(ActiveUniform& uniform)
    {
        // The test for "[0]" comes before the size test, so an array of one element keeps its size
        // 1 and stays distinct from a single value.
        bool firstIndex = false;
        IsArrayUniformName(uniform.name.c_str(), uniform.name.size(), uniform.size, &firstIndex);
        if (firstIndex)
        {
            uniform.name = uniform.name.substr(0, uniform.name.size() - 3);
            return true;
        }
        if (uniform.size > 1)
        {
            LogReflectError(Format("GLSL: unsupported array parameter '%s'", uniform.name.c_str()));
            return false;
        }
        uniform.size = 0;
        // Drops the 11 characters of the prefix, so "hlslcc_zcmpShadow" is filed as "Shadow".
        if (StartsWith(uniform.name, kComparisonSamplerPrefix))
            uniform.name = uniform.name.substr(sizeof(kComparisonSamplerPrefix) - 1);
        return true;
    }

    // Tries the kinds in turn: plain value, sampler, image, counter. A uniform that fits none of
    // them adds nothing.
    void AddParameter(const ActiveUniform& uniform)
    {
        if (const GLValueType* value = FindValueType(uniform.glType))
        {
            m_Params.AddValueParam(uniform.name.c_str(), uniform.index, uniform.size, value->type, value->rows, value->columns, uniform.block,
                                   uniform.structIndex, value->rows > 1 ? 1 : 0, m_Names);
            return;
        }
        const int32_t dimension = m_Api.translate.GetTextureDimensionFromGLTarget(uniform.glType);
        if (dimension >= 0)
        {
            // With explicit locations the location doubles as the texture unit; otherwise units
            // are given in the order met. The third sampler, at location 7, gets unit 7 in the
            // first case and unit 2 in the second. ResolveVariantUniforms repeats this rule and
            // must stay in step with it.
            const int32_t unit = m_ExplicitLocations ? uniform.index : m_Samplers;
            ++m_Samplers;
            // Writes to the current program, which is why the caller must have made this one
            // current.
            m_GL.glUniform1i(uniform.index, unit);
            // One entry per sampler in the order met, so its position equals the counted unit that
            // a variant has to set again.
            if (m_Variant)
                m_Variant->samplers.push_back(uniform.uniformIndex);
            if (dimension == 7)
                m_Params.AddBufferParam(uniform.name.c_str(), unit | kBufferTextureBit, -1, -1, m_Names);
            else
                m_Params.AddTextureParam(uniform.name.c_str(), unit, -1, uniform.glType == GL_SAMPLER_2D_MULTISAMPLE, dimension, m_Names);
            return;
        }
        if (IsImageType(uniform.glType))
        {
            // In GLSL ES the shader's layout fixes an image's unit, so it is read back here and
            // not assigned.
            GLint unit = 0;
            m_GL.glGetUniformiv(m_Program, uniform.index, &unit);
            const int32_t index = IsBufferImageType(uniform.glType) ? (unit | kBufferImageBit) : unit;
            m_Params.AddUAVParam(uniform.name.c_str(), index, unit, m_Names);
            return;
        }
        if (uniform.glType == GL_UNSIGNED_INT_ATOMIC_COUNTER && m_Compute)
        {
            const size_t suffix = sizeof(kCounterSuffix) - 1;
            const core::string& name = uniform.name;
            // A counter is kept only when something precedes "_counter" in its name; others are
            // passed over without a message.
            if (name.size() <= suffix || std::strcmp(name.c_str() + name.size() - suffix, kCounterSuffix) != 0)
                return;
            const dynamic_array<int32_t>& bindings = m_Params.GetAtomicCounterBindings();
            // The block field still holds GL's buffer index here; the list turns it into the
            // binding, or -1 when out of range.
            const int32_t binding =
                uniform.block >= 0 && static_cast<size_t>(uniform.block) < bindings.size() ? bindings[static_cast<size_t>(uniform.block)] : -1;
            m_Counters.push_back(KeptCounter{name.substr(0, name.size() - suffix), binding, uniform.index});
        }
    }

    // Storage blocks in binding order, each with the counter of its name;
    // counters without a block on their own.
    void ReflectStorageBlocks()
    {
        GLint blocks = 0;
        m_GL.glGetProgramInterfaceiv(m_Program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        dynamic_array<StorageBlock> found(kMemTempAlloc);
        for (GLint block = 0; block < blocks; ++block)
        {
            char name[kMaxUniformName] = {};
            m_GL.glGetProgramResourceName(m_Program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), kMaxUniformName, nullptr, name);
            found.push_back(StorageBlock{core::string(name), ResourceProperty(GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(block), GL_BUFFER_BINDING)});
        }
        // The sort is stable, so blocks with equal bindings stay in GL's order.
        std::stable_sort(found.begin(), found.end(), [](const StorageBlock& a, const StorageBlock& b) { return a.binding < b.binding; });
        for (const StorageBlock& block : found)
        {
            int32_t counterBinding = -1, counterOffset = -1;
            for (KeptCounter* counter = m_Counters.begin(); counter != m_Counters.end(); ++counter)
            {
                if (counter->name != block.name)
                    continue;
                counterBinding = counter->binding;
                counterOffset = counter->offset;
                // Removing the counter claims it, so that the last loop sees just those without a
                // block. The erase also invalidates the loop's pointer, which makes the break
                // necessary.
                m_Counters.erase(counter, counter + 1);
                break;
            }
            m_Params.AddBufferParam(block.name.c_str(), block.binding, counterBinding, counterOffset, m_Names);
        }
        for (const KeptCounter& counter : m_Counters)
            m_Params.AddBufferParam(counter.name.c_str(), -1, counter.binding, counter.offset, m_Names);
    }

    // The result 0xFFFFFFFF means no such uniform was recorded; LocationOfUniform turns it into
    // location -1.
    uint32_t FindUniformIndex(int32_t constantBuffer, int32_t index) const
    {
        for (const GLESVariantUniformIndices::Value& entry : m_UniformIndices)
            if (entry.constantBuffer == constantBuffer && entry.index == index)
                return entry.uniformIndex;
        return 0xFFFFFFFFu;
    }

    void FillVariantIndices()
    {
        auto record = [&](int32_t constantBuffer, int32_t index) {
            return GLESVariantUniformIndices::Value{constantBuffer, index, FindUniformIndex(constantBuffer, index)};
        };
        // Plain values must come first: ResolveVariantUniforms reads this list by the plain
        // value's own position.
        for (const GpuValueParameter& value : m_Params.GetValueParams())
            m_Variant->values.push_back(record(-1, value.index));
        const dynamic_array<GpuConstantBuffer>& buffers = m_Params.GetConstantBuffers();
        // ReflectBlocks placed each buffer at its binding, so the loop counter equals the block
        // number recorded with the uniforms.
        for (size_t buffer = 0; buffer < buffers.size(); ++buffer)
            for (const GpuValueParameter& value : buffers[buffer].values)
                m_Variant->values.push_back(record(static_cast<int32_t>(buffer), value.index));
        for (int32_t slot = 0; slot < GpuProgramParameters::kBuiltinMatrixSlotCount; ++slot)
        {
            const GpuProgramParameters::BuiltinMatrixParam& builtin = m_Params.GetBuiltinMatrixParam(slot);
            // Unused slots keep their default value.
            if (builtin.offset >= 0)
                m_Variant->builtinMatrices[slot] = record(builtin.constantBufferIndex, builtin.offset);
        }
    }

    ApiGLES& m_Api;
    const GLEntryPoints& m_GL;
    uint32_t m_Program;
    GpuProgramParameters& m_Params;
    dynamic_array<int32_t>* m_Names;
    GLESVariantUniformIndices* m_Variant;
    const bool m_Blocks;
    const bool m_Compute;
    const bool m_ExplicitLocations;
    // The binding of each uniform block.
    dynamic_array<int32_t> m_Bindings{kMemGfxDevice};
    // Samplers seen so far, which is also the next unit to give out when locations are not
    // explicit.
    int32_t m_Samplers = 0;
    dynamic_array<KeptCounter> m_Counters{kMemTempAlloc};
    // Where each uniform was found: location, or block and offset.
    dynamic_array<GLESVariantUniformIndices::Value> m_UniformIndices{kMemTempAlloc};
};
} // namespace

void ReflectProgram(ApiGLES& api, uint32_t program, GpuProgramParameters& params, dynamic_array<int32_t>* names,
                    GLESVariantUniformIndices* variant)
{
    ProgramReflector(api, program, params, names, variant).Run();
}
