// Compute on an OpenGL ES 3.1 device over Mesa's software rasteriser:
// kernels that write buffers read back, constant buffers and loose
// uniforms, counters sharing one slot, the barriers between an image write
// and later sampling, random-write targets, CPU access outside a buffer,
// and the ES 3.0 device that has no compute.
#include <gtest/gtest.h>
#include <GLES3/gl31.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeProgramGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The barriers the device issues, in order, while a test counts them.
std::vector<uint32_t> gIssuedBarriers;
// The driver's own entry point, kept while the counting one stands in. Being non-null also tells
// TearDown that SetUp got as far as the swap.
decltype(GLEntryPoints::glMemoryBarrier) gDriverMemoryBarrier = nullptr;

// The call is recorded and then passed on, so the kernels still get the ordering they depend on.
// It has to be a plain function to fit the entry point table, which is why its state is global.
void GL_APIENTRY CountingMemoryBarrier(GLbitfield bits)
{
    gIssuedBarriers.push_back(bits);
    gDriverMemoryBarrier(bits);
}

// Programs and buffers made through the helpers are remembered and released in TearDown. Textures
// and constant buffers are made by the tests, which put them in m_Textures and m_ConstantBuffers
// for the same cleanup.
class GLESComputeTest : public GLESDeviceTest
{
protected:
    int32_t ShellRenderingAPI() const override { return 4; }

    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        GLEntryPoints& gl = device().GetApi().gl;
        ASSERT_NE(gl.glMemoryBarrier, nullptr);
        gDriverMemoryBarrier = gl.glMemoryBarrier;
        // The swap is made in the device's own table, so only barriers issued through that table
        // are counted.
        gl.glMemoryBarrier = &CountingMemoryBarrier;
        // The list is global and outlives a test, so each one starts by emptying it.
        gIssuedBarriers.clear();
    }
    void TearDown() override
    {
        // Without the swap the test body never ran, so there is nothing to release and no entry
        // point to put back.
        if (gDriverMemoryBarrier)
        {
            for (ComputeProgramHandle& program : m_Programs)
                device().DestroyComputeProgram(program);
            for (GfxBuffer* buffer : m_Buffers)
                device().DeleteBuffer(buffer);
            // Called for every test; where no constant buffer was made the array still holds null.
            device().DestroyComputeConstantBuffers(1, m_ConstantBuffers);
            for (TextureID texture : m_Textures)
                device().DeleteTexture(texture);
            device().GetApi().gl.glMemoryBarrier = gDriverMemoryBarrier;
            // Cleared so that a later test whose SetUp stops early doesn't take this one's pointer
            // for its own.
            gDriverMemoryBarrier = nullptr;
        }
        GLESDeviceTest::TearDown();
    }

    // Returns the handle even when creation failed, with a null object, so tests can check for
    // failure. Only a real program is resolved and kept for TearDown.
    ComputeProgramHandle Program(const char* source, const char* name = "Test")
    {
        ComputeProgramHandle program = device().CreateComputeProgram(source, std::strlen(source), name);
        if (program.object)
        {
            device().ResolveComputeProgramResources(program);
            m_Programs.push_back(program);
        }
        return program;
    }
    // A compute buffer as the engine makes one: an id, then storage.
    GfxBuffer* Buffer(uint64_t size, uint32_t target = kGfxBufferTargetCompute)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = 4;
        // The compute bit is added whatever the caller passes, so a counter buffer needs to name
        // only its extra target.
        desc.target = target | kGfxBufferTargetCompute;
        desc.id = static_cast<uint32_t>(device().CreateBufferID());
        GfxBuffer* buffer = device().CreateBuffer(desc);
        // No data is given, so a test should not count on what a new buffer holds.
        device().UpdateBuffer(buffer, nullptr, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Needs a handle whose object is not null, since it reads the GL program name through it. GL
    // answers -1 for a name that is not an active uniform.
    static GLint Location(ComputeProgramHandle program, const char* name)
    {
        return glGetUniformLocation(static_cast<const ComputeProgramGLES*>(program.object)->program, name);
    }
    template <class T>
    std::vector<T> Read(GfxBuffer* buffer, size_t count)
    {
        // The values start at zero, so a refused read would come back as zeros and not as
        // leftovers.
        std::vector<T> values(count);
        device().GetComputeBufferData(buffer, values.data(), count * sizeof(T), 0);
        return values;
    }
    // Binds the buffers as the kernel's outputs 0, 1, ... then dispatches one group.
    void DispatchWriting(ComputeProgramHandle program, std::initializer_list<GfxBuffer*> outputs)
    {
        ComputeShaderKernelState state{};
        for (GfxBuffer* output : outputs)
        {
            // outCount serves as array index and binding number at once, so it is raised last: for
            // {a, b}, a goes to binding 0 and b to binding 1.
            state.outBindPoint[state.outCount] = state.outCount;
            state.outBufferID[state.outCount] = static_cast<int32_t>(output->desc.id);
            ++state.outCount;
        }
        device().UpdateComputeResources(program, &state);
        device().DispatchComputeProgram(program, 1, 1, 1);
    }

    std::vector<ComputeProgramHandle> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<TextureID> m_Textures;
    void* m_ConstantBuffers[1] = {};
};

// One group has four invocations, so a single dispatch fills values[0] to values[3]. The uniform
// block and the storage buffer can both use binding 0 because GL numbers the two kinds separately.
const char kWriterSource[] = R"(#version 310 es
layout(local_size_x = 4) in;
layout(std140, binding = 0) uniform Params { uint scale; };
uniform uint _Add;
layout(std430, binding = 0) buffer Out { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * scale + _Add;
}
)";

TEST_F(GLESComputeTest, AKernelWritesItsBufferFromAConstantBufferAndALooseUniform)
{
    const ComputeProgramHandle program = Program(kWriterSource);
    ASSERT_NE(program.object, nullptr);
    const uint32_t* groupSize = device().GetComputeThreadGroupSize(program);
    ASSERT_NE(groupSize, nullptr);
    EXPECT_EQ(groupSize[0], 4u);
    // The shader gives only local_size_x, and GLSL takes 1 for the sizes left out.
    EXPECT_EQ(groupSize[1], 1u);

    // The block holds one uint, but std140 rounds its size up to 16 bytes; the three zeros in the
    // data below are that padding.
    const uint32_t sizes[] = {16};
    device().CreateComputeConstantBuffers(1, sizes, m_ConstantBuffers);
    ASSERT_NE(m_ConstantBuffers[0], nullptr);
    const uint32_t block[4] = {3, 0, 0, 0};
    const uint32_t offsets[] = {0};
    const int32_t bindings[] = {0};
    ComputeConstantBufferUpdate update;
    update.count = 1;
    update.dirtyMask = 1;
    update.blockSize = sizeof(block);
    update.block = reinterpret_cast<const uint8_t*>(block);
    update.sizes = sizes;
    update.offsets = offsets;
    update.bindPoints = bindings;
    // The update only points at the local arrays, so they must live until this call.
    device().UpdateComputeConstantBuffers(1, m_ConstantBuffers, &update);
    const uint32_t add = 100;
    device().SetComputeUniform(program, static_cast<uint32_t>(Location(program, "_Add")), sizeof(add), &add);

    GfxBuffer* out = Buffer(16);
    DispatchWriting(program, {out});
    // With scale 3 and _Add 100, i = 0 gives 0 * 3 + 100 = 100 and i = 3 gives 3 * 3 + 100 = 109.
    EXPECT_EQ(Read<uint32_t>(out, 4), (std::vector<uint32_t>{100, 103, 106, 109}));
    // A whole copy reads the same.
    GfxBuffer* copy = Buffer(16);
    device().CopyBuffer(out, copy);
    EXPECT_EQ(Read<uint32_t>(copy, 4), (std::vector<uint32_t>{100, 103, 106, 109}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Both elements are used in the sum, since a uniform that takes no part in the result may be
// dropped by the compiler.
const char kVectorsSource[] = R"(#version 310 es
layout(local_size_x = 1) in;
uniform vec4 _Pair[2];
layout(std430, binding = 0) buffer Out { vec4 values[]; };
void main() { values[0] = _Pair[0] + _Pair[1]; }
)";

TEST_F(GLESComputeTest, AUniformTakesExactlyItsElementsCutsMoreAndRefusesFewer)
{
    const ComputeProgramHandle program = Program(kVectorsSource);
    ASSERT_NE(program.object, nullptr);
    const uint32_t name = static_cast<const ComputeProgramGLES*>(program.object)->program;
    const GLint location = Location(program, "_Pair");
    ComputeShaderParam pair;
    pair.type = 0;
    pair.offset = location;
    // 2 array elements of 1 row by 4 columns make 8 floats, the number the log messages call
    // expected.
    pair.arraySize = 2;
    pair.rowCount = 1;
    pair.colCount = 4;
    // Reads the first component of _Pair[1] back from GL, so the checks see what reached the
    // program and not just what was logged.
    auto second = [&]() {
        float value[4] = {};
        glGetUniformfv(name, location + 1, value);
        return value[0];
    };
    const float exact[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    const float more[10] = {3, 3, 3, 3, 4, 4, 4, 4, 5, 5};
    const float fewer[4] = {6, 6, 6, 6};
    ScopedLogCapture log;
    device().SetComputeUniform(program, pair, sizeof(exact), exact);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(second(), 2.0f);
    // Sizes are passed in bytes: 40 bytes are 10 floats. The first 8 are set, so _Pair[1] becomes
    // 4, and the two fives are dropped.
    device().SetComputeUniform(program, pair, sizeof(more), more);
    EXPECT_EQ(log.CountContaining("ComputeShader: Trying to set uniform with 10 elements whereas only 8 were expected. The excess data "
                                  "is being discarded."),
              1u);
    EXPECT_EQ(second(), 4.0f);
    device().SetComputeUniform(program, pair, sizeof(fewer), fewer);
    EXPECT_EQ(log.CountContaining("ComputeShader: Trying to set uniform with 4 elements whereas 8 were expected. Could not set uniform."),
              1u);
    EXPECT_EQ(second(), 4.0f);
    // One message for the long array, one for the short, none for the exact one.
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(GLESComputeTest, ALinkFailureIsReportedWithTheNameAndGivesNoProgram)
{
    // Compiles, but nothing defines the function it calls.
    const char unresolved[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid Missing();\nvoid main() { Missing(); }\n";
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    EXPECT_EQ(Program(unresolved, "Broken").object, nullptr);
    EXPECT_EQ(log.CountContaining("ERROR: Unable to link compute shader: Broken"), 1u);
    // A text that does not compile gives none either.
    EXPECT_EQ(Program("#version 310 es\nnot glsl\n").object, nullptr);
}

// Stores opaque red in texel (0, 0). ES 3.1 demands readonly or writeonly on an rgba8 image, so
// the qualifier can't be left out.
const char kImageWriterSource[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D _Target;
void main() { imageStore(_Target, ivec2(0), vec4(1.0, 0.0, 0.0, 1.0)); }
)";
// texelFetch reads one exact texel without filtering, so the result can be compared for equality.
const char kSamplerReaderSource[] = R"(#version 310 es
layout(local_size_x = 1) in;
uniform highp sampler2D _Source;
layout(std430, binding = 0) buffer Out { vec4 values[]; };
void main() { values[0] = texelFetch(_Source, ivec2(0), 0); }
)";

TEST_F(GLESComputeTest, AnImageWrittenThenSampledGetsOneTextureFetchBarrier)
{
    const ComputeProgramHandle writer = Program(kImageWriterSource);
    const ComputeProgramHandle reader = Program(kSamplerReaderSource);
    ASSERT_NE(writer.object, nullptr);
    ASSERT_NE(reader.object, nullptr);
    const TextureID texture = 78001;
    m_Textures.push_back(texture);
    // The texture starts black, so the red read later can only come from the kernel.
    const std::vector<uint32_t> black(16, 0xFF000000u);
    device().UploadTexture2D(texture, 2, reinterpret_cast<const uint8_t*>(black.data()), black.size() * 4, 4, 4, 8, 1, 0);

    ComputeShaderKernelState write{};
    write.outCount = 1;
    // The bit marks the output as a texture; a buffer output, as in the reads below, passes the
    // plain binding number.
    write.outBindPoint[0] = 0 | kComputeBindTextureBit;
    write.outTextureID[0] = static_cast<int32_t>(texture);
    device().UpdateComputeResources(writer, &write);
    device().DispatchComputeProgram(writer, 1, 1, 1);
    // The write alone issues no barrier. It is left until something uses the texture, when the
    // kind of access is known.
    EXPECT_TRUE(gIssuedBarriers.empty());

    // Two reads of the texture, each into a buffer of its own.
    GfxBuffer* outputs[2] = {Buffer(16), Buffer(16)};
    std::vector<std::vector<uint32_t>> barriersBefore;
    for (GfxBuffer* output : outputs)
    {
        ComputeShaderKernelState read{};
        read.textureCount = 1;
        // For a sampled texture the bind point is the sampler's uniform location, unlike the
        // binding number used for outputs.
        read.textureBindPoint[0] = Location(reader, "_Source");
        read.textureID[0] = static_cast<int32_t>(texture);
        read.outCount = 1;
        read.outBindPoint[0] = 0;
        read.outBufferID[0] = static_cast<int32_t>(output->desc.id);
        gIssuedBarriers.clear();
        device().UpdateComputeResources(reader, &read);
        device().DispatchComputeProgram(reader, 1, 1, 1);
        // Copied before any buffer is read back, so barriers from the readback can't get into the
        // list.
        barriersBefore.push_back(gIssuedBarriers);
    }
    EXPECT_EQ(barriersBefore[0], (std::vector<uint32_t>{kGLESBarrierTextureFetch}));
    // The first read's barrier already covers the image write, and nothing has written the texture
    // since.
    EXPECT_TRUE(barriersBefore[1].empty());
    // What the writer stored is what the reader saw.
    for (GfxBuffer* output : outputs)
        EXPECT_EQ(Read<float>(output, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));

    // An upload after the image write waits for it at once, and only once.
    device().UpdateComputeResources(writer, &write);
    device().DispatchComputeProgram(writer, 1, 1, 1);
    gIssuedBarriers.clear();
    // The first upload issues the barrier and settles the pending write, so the second finds none
    // and the list ends with one entry.
    for (int32_t upload = 0; upload < 2; ++upload)
        device().UploadTextureSubData2D(texture, 2, reinterpret_cast<const uint8_t*>(black.data()), 4, 1, 1, 1, 1, 8, 0);
    EXPECT_EQ(gIssuedBarriers, (std::vector<uint32_t>{kGLESBarrierTextureUpdate}));
}

// One invocation per group, so each dispatch of one group adds exactly 1.
const char kCounterSource[] = R"(#version 310 es
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint Items_counter;
void main() { atomicCounterIncrement(Items_counter); }
)";

TEST_F(GLESComputeTest, TwoBuffersTakingOneCounterSlotInTurnKeepTheirCounters)
{
    const ComputeProgramHandle program = Program(kCounterSource);
    ASSERT_NE(program.object, nullptr);
    GfxBuffer* first = Buffer(16, kGLESBufferTargetCounter);
    GfxBuffer* second = Buffer(16, kGLESBufferTargetCounter);
    GfxBuffer* readback = Buffer(8);
    device().SetComputeBufferCounterValue(first, 5);
    device().SetComputeBufferCounterValue(second, 9);
    // The turns make the shared slot change hands, so each count must be saved when the other
    // buffer moves in; the last two stay on the same buffer. first runs twice, 5 + 2 = 7, and
    // second three times, 9 + 3 = 12.
    for (GfxBuffer* buffer : {first, second, first, second, second})
    {
        ComputeShaderKernelState state{};
        state.inBufferCount = 1;
        state.inBindPoint[0] = 0;
        state.inBufferID[0] = static_cast<int32_t>(buffer->desc.id);
        state.inCounter[0] = ComputeCounterPair{0, 0};
        device().UpdateComputeResources(program, &state);
        device().DispatchComputeProgram(program, 1, 1, 1);
    }
    device().CopyComputeBufferCount(first, readback, 0);
    device().CopyComputeBufferCount(second, readback, 4);
    EXPECT_EQ(Read<uint32_t>(readback, 2), (std::vector<uint32_t>{7, 12}));
    // A value set while the counter sits in the shared slot is the one counted from.
    device().SetComputeBufferCounterValue(second, 20);
    // Only the second count is copied again, so only index 1 of the readback is of interest.
    device().CopyComputeBufferCount(second, readback, 4);
    EXPECT_EQ(Read<uint32_t>(readback, 2)[1], 20u);
}

TEST_F(GLESComputeTest, CPUAccessOutsideABufferIsRefusedWithOneError)
{
    GfxBuffer* buffer = Buffer(16);
    const uint32_t values[4] = {1, 2, 3, 4};
    device().SetComputeBufferData(buffer, values, sizeof(values), 0);
    struct Access
    {
        size_t size, offset;
    };
    // Four ways to miss 16 bytes: starting inside but ending at 20, starting right at the end,
    // being too long, and an offset whose sum wraps. SIZE_MAX - 2 + 4 comes out as 1, so a plain
    // offset + size <= 16 test would let it pass.
    const Access outside[] = {{8, 12}, {4, 16}, {20, 0}, {4, SIZE_MAX - 2}};
    for (const Access& access : outside)
    {
        ScopedLogCapture log;
        uint32_t read[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        device().GetComputeBufferData(buffer, read, access.size, access.offset);
        // The marker 7 must survive, so a refused read leaves the caller's memory alone.
        EXPECT_EQ(read[0], 7u);
        const uint32_t write[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        device().SetComputeBufferData(buffer, write, access.size, access.offset);
        // One error for the read and one for the write.
        EXPECT_EQ(log.Count(), 2u) << access.size << " at " << access.offset;
    }
    EXPECT_EQ(Read<uint32_t>(buffer, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
    // The last four bytes are inside.
    device().SetComputeBufferData(buffer, &values[3], 4, 12);
    // 12 + 4 is exactly 16, so an access ending at the buffer's end is allowed. It stores the 4
    // that is already there.
    EXPECT_EQ(Read<uint32_t>(buffer, 4)[0], 1u);
}

TEST_F(GLESComputeTest, RandomWriteTargetsTakeEightIndicesEachATextureOrABuffer)
{
    ScopedLogCapture log;
    // Valid indices are 0 to 7, so 8 and -1 are the nearest ones on either side. A refused call
    // must not leave a target active.
    device().SetRandomWriteTargetTexture(8, 5);
    device().SetRandomWriteTargetBuffer(-1, 5);
    EXPECT_EQ(log.CountContaining("Random write target index out of bounds"), 2u);
    EXPECT_FALSE(device().HasActiveRandomWriteTarget());
    // No texture 5 or buffer 6 is created; the test looks only at what the device records and
    // never dispatches.
    device().SetRandomWriteTargetTexture(7, 5);
    EXPECT_TRUE(device().HasActiveRandomWriteTarget());
    device().SetRandomWriteTargetBuffer(7, 6);
    // An index holds one kind of target at a time: setting the buffer drops the texture, and 0
    // means none.
    EXPECT_EQ(device().GetRandomWriteTargetTexture(7), 0u);
    EXPECT_EQ(device().GetRandomWriteTargetBuffer(7), 6);
    device().ClearRandomWriteTargets();
    EXPECT_FALSE(device().HasActiveRandomWriteTarget());
    EXPECT_EQ(device().GetRandomWriteTargetBuffer(7), 0);
    EXPECT_EQ(log.Count(), 2u);
}

// OpenGL ES 3.0, the level the player's device has: no compute.
using GLESComputeES30Test = GLESDeviceTest;

TEST_F(GLESComputeES30Test, CreationAnswersNullAndIdsZero)
{
    EXPECT_EQ(device().CreateComputeProgram(kWriterSource, std::strlen(kWriterSource), "Writer").object, nullptr);
    // The handles start out non-null, so finding null afterwards proves that the call wrote both.
    void* handles[2] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
    const uint32_t sizes[] = {16, 32};
    device().CreateComputeConstantBuffers(2, sizes, handles);
    EXPECT_EQ(handles[0], nullptr);
    EXPECT_EQ(handles[1], nullptr);
    // Nothing to dispatch, nothing done.
    device().DispatchComputeProgram(ComputeProgramHandle{}, 1, 1, 1);
    // Dispatching an empty handle must return without raising a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
