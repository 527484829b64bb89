/*
 * Checks how a ComputeShader records calls, picks a variant, fills constant buffers, binds
 * resources and decides whether a dispatch may reach the device. The first test looks at the list
 * of recorded calls alone; the others share a fixture on a null device whose log shows what was
 * really submitted. Those tests mostly follow one path: build a variant by hand, let AwakeFromLoad
 * turn it into runtime state, set values or resources, dispatch, then read back the constant
 * block, the kernel state, the captured messages or the device log. Variant data and device limits
 * have to be in place before AwakeFromLoad, which works from them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// AddKernel runs once, so 0 is the one valid kernel index, and both 1 and -1 are refused. A
// refused call logs an error with the shader's instance ID and leaves no record, which is why six
// calls end up as four entries.
TEST_F(ShaderObjectsTest, ComputeShaderRecordsItsCallsInOrderAndRefusesKernelsOutOfRange)
{
    ComputeShader* compute = NewRegisteredObject<ComputeShader>();
    compute->AddKernel("CSMain");
    compute->SetInt(Id("g_Count"), 3);
    compute->SetFloat(Id("g_Scale"), 0.5f);
    compute->SetBuffer(0, Id("data"), 17);
    compute->Dispatch(0, 4, 2, 1);
    // The capture starts after the accepted calls, so its count of 2 stands for the refused ones
    // alone.
    ScopedLogCapture capture;
    compute->SetBuffer(1, Id("data"), 17);
    compute->Dispatch(-1, 1, 1, 1);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Kernel index (1) out of range");
    EXPECT_EQ(capture.Entry(1).message, "Kernel index (-1) out of range");
    EXPECT_EQ(capture.Entry(0).instanceID, compute->GetInstanceID());

    const auto& calls = compute->GetRecordedCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, ComputeShader::CallKind::kSetInt);
    // A value set applies to the whole shader and not to one kernel, so its record holds -1 here.
    EXPECT_EQ(calls[0].kernel, -1);
    EXPECT_EQ(calls[0].intValue, 3);
    EXPECT_EQ(calls[1].kind, ComputeShader::CallKind::kSetFloat);
    EXPECT_EQ(calls[1].floatValue, 0.5f);
    EXPECT_EQ(calls[2].kind, ComputeShader::CallKind::kSetBuffer);
    EXPECT_EQ(calls[2].name, Id("data"));
    EXPECT_EQ(calls[2].bufferID, 17u);
    EXPECT_EQ(calls[3].kind, ComputeShader::CallKind::kDispatch);
    EXPECT_EQ(calls[3].groups[0], 4);
    EXPECT_EQ(calls[3].groups[1], 2);
    compute->ClearRecordedCalls();
    EXPECT_TRUE(compute->GetRecordedCalls().empty());
}
} // namespace

namespace ComputeShaderTesting
{
constexpr uint8_t kComputeTestCode[] = {0xC5};

// A compute shader on the null device with compute switched on, built from
// records the tests fill.
class ComputeShaderTest : public ShaderObjectsTest
{
protected:
    // Without the compute capability a dispatch is refused with a platform message. Clearing the
    // once-only messages lets a test expect one that an earlier test has already logged, and
    // TakeComputeLines finds lines only while device logging is on.
    void SetUp() override
    {
        ShaderObjectsTest::SetUp();
        GetGraphicsCaps().shaderCaps |= kShaderCapsCompute;
        CreateShaderPassContext();
        ClearLoggedOnceMessages();
        m_Scope.Device().SetLogging(true);
    }
    // The pass context was created after the base set-up, so it is destroyed before the base
    // teardown.
    void TearDown() override
    {
        DestroyShaderPassContext();
        ShaderObjectsTest::TearDown();
    }

    // Offsets are bytes from the start of the constant buffer, and an arraySize of 0 describes a
    // single value. The tests read type 0 back as float, 1 and 4 as signed integers and 5 as an
    // unsigned one.
    static ComputeShaderParam Param(const char* name, int32_t type, int32_t offset, int32_t arraySize, int32_t rows, int32_t columns)
    {
        ComputeShaderParam param;
        param.name.Init(name);
        param.type = type;
        param.offset = offset;
        param.arraySize = arraySize;
        param.rowCount = rows;
        param.colCount = columns;
        return param;
    }
    // Serves constant buffers, plain buffers and textures alike. The default dimension of -1 is
    // for resources that are not textures; a texture passes the dimension that a dispatch later
    // compares with that of the bound texture.
    static ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t dimension = -1)
    {
        ComputeShaderResource resource;
        resource.name.Init(name);
        resource.bindPoint = bindPoint;
        resource.texDimension = dimension;
        return resource;
    }
    // The variant for the null device: one kernel "CSMain" reading the
    // constant buffer "Params" (256 bytes) with the given parameters.
    ComputeShaderVariant& AddNullVariant(ComputeShader& shader, std::initializer_list<ComputeShaderParam> params)
    {
        // The returned reference points into the shader's own variant list. Tests that need more
        // buffers or resources add them through it before AwakeFromLoad builds the runtime state.
        ComputeShaderVariant& variant = shader.GetVariants().emplace_back();
        variant.targetRenderer = kGfxRendererNull;
        variant.resourcesResolved = true;
        ComputeShaderCB& cb = variant.constantBuffers.emplace_back();
        cb.name.Init("Params");
        cb.byteSize = 256;
        for (const ComputeShaderParam& param : params)
            cb.params.push_back(param);
        ComputeShaderKernel& kernel = variant.kernels.emplace_back();
        kernel.name.Init("CSMain");
        // One byte of code is enough for the kernel to get a program on the null device. A kernel
        // made by AddKernel has none, and its dispatches are recorded without reaching the device.
        kernel.code.push_back(kComputeTestCode[0]);
        kernel.cbs.push_back(Resource("Params", 0));
        return variant;
    }
    // Returns the logged lines that start with the prefix, oldest first, and then empties the
    // whole log, including lines that did not match. A second call with another prefix therefore
    // sees only what was logged in between, and an empty prefix serves to discard everything so
    // far. "DispatchComputeProgram" also matches the indirect lines, as it is a prefix of their
    // name.
    std::vector<std::string> TakeComputeLines(const char* prefix)
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test that does not scan the rest of the line.
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        m_Scope.Device().ClearLog();
        return lines;
    }
    // Reads from the CPU copy of the first constant buffer, with the offset counted from that
    // buffer's start and not from the start of the block. The bytes are copied out because the
    // block has no type of its own; T must be trivially copyable.
    template <class T>
    T BlockValue(const ComputeShader& shader, int32_t offset)
    {
        T value;
        std::memcpy(&value, shader.GetConstantBufferBlock() + shader.GetConstantBufferOffset(0) + offset, sizeof(value));
        return value;
    }

    // Constructed before SetUp runs and destroyed after TearDown, so both can rely on the device.
    ScopedNullGfxDevice m_Scope;
};

// The highest target level that does not exceed the device's level wins, whatever the order in the
// list: with variants for 2 and 3, level 4 takes 3 and level 2 takes 2. Level 1 is below both and
// renderer 16 matches neither, so those cases fall back to a new variant.
TEST_F(ComputeShaderTest, TheVariantFollowsTheRendererAndTheGLLevel)
{
    GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    // The level is shared by the whole process and has to be put back. The loop uses EXPECT and
    // not ASSERT, so a failed case still reaches the line that restores it.
    const int32_t previousLevel = gles.level;
    struct VariantCase
    {
        int32_t renderer;
        int32_t level;
        int32_t chosenLevel; // -1: a new empty variant
    };
    const VariantCase cases[] = {{11, 4, 3}, {11, 3, 3}, {11, 2, 2}, {11, 1, -1}, {16, 0, -1}};
    for (const VariantCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << " level " << c.level);
        GfxDeviceNull device(c.renderer);
        SetGfxDevice(&device);
        gles.level = c.level;
        ComputeShader* shader = NewRegisteredObject<ComputeShader>();
        for (int32_t level : {2, 3})
        {
            ComputeShaderVariant& variant = shader->GetVariants().emplace_back();
            variant.targetRenderer = 11;
            variant.targetLevel = level;
            variant.kernels.emplace_back().name.Init(level == 3 ? "Level3" : "Level2");
        }
        ComputeShaderVariant& chosen = shader->GetCompatibleVariant(ComputeShader::kCurrentRenderer, 0);
        if (c.chosenLevel < 0)
        {
            // Two variants were added above; the third is the empty one appended by the lookup
            // itself.
            EXPECT_EQ(shader->GetVariants().size(), 3u);
            EXPECT_TRUE(chosen.kernels.empty());
            shader->AwakeFromLoad(0);
            // An empty variant still loads, but it has no kernels, so a lookup by name gives -1
            // and logs one message. Whatever AwakeFromLoad logs is left out of the count.
            ScopedLogCapture capture;
            EXPECT_EQ(shader->FindKernel(Id("Level3")), -1);
            EXPECT_EQ(capture.Count(), 1u);
        }
        else
            EXPECT_EQ(chosen.targetLevel, c.chosenLevel);
        // The local device dies at the end of this iteration, so the fixture's device must be
        // current again before then.
        SetGfxDevice(&m_Scope.Device());
        DestroySingleObject(shader);
    }
    gles.level = previousLevel;
}

// A kernel can use 16 constant buffers. The seventeenth brings a message but no failure: the first
// 16 keep their bind points and the kernel still dispatches.
TEST_F(ComputeShaderTest, MoreThanSixteenConstantBuffersAreSaidOnceAndTheFirstSixteenUsed)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    shader->SetName("Wide");
    ComputeShaderVariant& variant = AddNullVariant(*shader, {});
    // "Params" already sits at bind point 0, so Extra1 to Extra16 bring the total to 17, one over
    // the limit.
    for (int32_t i = 1; i < 17; ++i)
    {
        const std::string name = "Extra" + std::to_string(i);
        ComputeShaderCB& cb = variant.constantBuffers.emplace_back();
        cb.name.Init(name.c_str());
        cb.byteSize = 16;
        variant.kernels[0].cbs.push_back(Resource(name.c_str(), i));
    }
    ScopedLogCapture capture;
    shader->AwakeFromLoad(0);
    // The text is searched for among all entries because loading may log other messages too.
    bool kernelMessage = false;
    for (size_t i = 0; i < capture.Count(); ++i)
        kernelMessage |= capture.Entry(i).message ==
                         "There are more constant buffers (17) than the maximum supported (16) in ComputeShader 'Wide' kernel 'CSMain'.";
    EXPECT_TRUE(kernelMessage);
    const ComputeShaderKernelState* state = shader->GetKernelState(0);
    ASSERT_NE(state, nullptr);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(state->cbBindPoint[i], i);
    EXPECT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
}

// The 256-byte "Params" buffer exceeds a limit of 128. The limit must be lowered before
// AwakeFromLoad, which compares the sizes and logs the message.
TEST_F(ComputeShaderTest, ABufferLargerThanTheDeviceTakesGetsNoRoom)
{
    GetGraphicsCaps().maxConstantBufferSize = 128;
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    shader->SetName("Huge");
    AddNullVariant(*shader, {Param("_Scale", 0, 16, 0, 1, 1)});
    ScopedLogCapture capture;
    shader->AwakeFromLoad(0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Constant buffer 'Params' (256 bytes) of ComputeShader 'Huge' is larger than the device supports (128 bytes).");
    const float scale = 2.0f;
    // A parameter whose buffer got no room is accepted and ignored, so callers see success and the
    // dispatch goes ahead.
    EXPECT_TRUE(shader->SetValueParam(Id("_Scale"), 4, &scale, false)) << "nothing to write into";
    EXPECT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
}

// A dispatch clears the dirty mask, and a later set raises the buffer's bit only if the stored
// bytes differ. Here 2.0 written twice leaves the mask at 0, while 3.0 sets bit 0, the bit of the
// first buffer.
TEST_F(ComputeShaderTest, OnlyChangedBytesMakeABufferDirty)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    AddNullVariant(*shader, {Param("_Scale", 0, 16, 0, 1, 1)});
    shader->AwakeFromLoad(0);
    const float scale = 2.0f;
    shader->SetValueParam(Id("_Scale"), 4, &scale, false);
    EXPECT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    shader->SetValueParam(Id("_Scale"), 4, &scale, false);
    EXPECT_EQ(shader->GetDirtyMask(), 0u) << "the same bytes";
    const float other = 3.0f;
    shader->SetValueParam(Id("_Scale"), 4, &other, false);
    EXPECT_EQ(shader->GetDirtyMask(), 1u);
    EXPECT_EQ(BlockValue<float>(*shader, 16), 3.0f);
    // A name the variant does not have still counts as success; the return value does not tell
    // whether a value was stored.
    EXPECT_TRUE(shader->SetValueParam(Id("_Unknown"), 4, &other, false));
}

// Covers the layout of arrays taken from a property sheet. Each scalar element is widened to a
// 16-byte slot, and a matrix fills four consecutive vector elements.
TEST_F(ComputeShaderTest, SheetValuesAreSpreadAndMatricesFeedVectors)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    // _Weights holds four scalars in bytes 0 to 63. _Rows holds eight 16-byte vectors in bytes 64
    // to 191, which is room for exactly two matrices of 64 bytes.
    AddNullVariant(*shader, {Param("_Weights", 0, 0, 4, 1, 1), Param("_Rows", 0, 64, 8, 1, 4)});
    shader->AwakeFromLoad(0);
    ShaderPassContext context;
    const float weights[2] = {0.25f, 0.5f};
    context.properties.SetArray(Id("_Weights"), kShaderPropertyFloat, weights, 2);
    Matrix4x4f rows[2];
    rows[0].SetIdentity();
    rows[1].SetIdentity();
    rows[1].m_Data[0] = 7.0f;
    context.properties.SetArray(Id("_Rows"), kShaderPropertyMatrix, rows, 2);
    ASSERT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, &context));
    EXPECT_EQ(BlockValue<float>(*shader, 0), 0.25f);
    EXPECT_EQ(BlockValue<float>(*shader, 4), 0.0f) << "zero-filled spread";
    // The second weight lands at 1 * 16 and not at 4, where tightly packed floats would put it.
    EXPECT_EQ(BlockValue<float>(*shader, 16), 0.5f);
    EXPECT_EQ(BlockValue<float>(*shader, 32), 0.0f) << "32 bytes written for two elements";
    EXPECT_EQ(BlockValue<float>(*shader, 64), 1.0f) << "the matrix's first element";
    // The second matrix begins 64 bytes after the first, at 128, so its changed first element
    // shows up there.
    EXPECT_EQ(BlockValue<float>(*shader, 64 + 64), 7.0f) << "64 bytes per element";
}

// With the last argument of SetValueParam true, floats are converted to the parameter's integer
// type. Conversion cuts towards zero, clamps to the target's range and turns NaN into 0; a plain
// C++ cast would be undefined for NaN and for values out of range.
TEST_F(ComputeShaderTest, SheetFloatsSaturateIntoIntegerParameters)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    AddNullVariant(*shader, {Param("_Signed", 1, 0, 0, 1, 1), Param("_Unsigned", 5, 16, 0, 1, 1), Param("_Pair", 4, 32, 0, 1, 2)});
    shader->AwakeFromLoad(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3.9 becomes 3, while -3.9 becomes -3 signed and 0 unsigned. 2147483520 is the largest float
    // below 2^31, so it must come through unclamped in both forms.
    struct SaturateCase
    {
        float value;
        int32_t asSigned;
        uint32_t asUnsigned;
    } const cases[] = {{3.9f, 3, 3u},          {-3.9f, -3, 0u}, {1e10f, INT32_MAX, 4294967295u}, {-1e10f, INT32_MIN, 0u},
                       {nan, 0, 0u},           {2147483520.0f, 2147483520, 2147483520u}};
    for (const SaturateCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        shader->SetValueParam(Id("_Signed"), 4, &c.value, true);
        shader->SetValueParam(Id("_Unsigned"), 4, &c.value, true);
        const float pair[2] = {c.value, c.value};
        // The pair starts at 32, so its second component is at 36. Reading that one shows the
        // conversion does not stop after the first.
        shader->SetValueParam(Id("_Pair"), 8, pair, true);
        EXPECT_EQ(BlockValue<int32_t>(*shader, 0), c.asSigned);
        EXPECT_EQ(BlockValue<uint32_t>(*shader, 16), c.asUnsigned);
        EXPECT_EQ(BlockValue<int32_t>(*shader, 36), c.asSigned) << "every component alike";
    }
}

// A dispatch needs each declared buffer to be set, except the counter buffer. The failure repeats
// with every attempt, but its message is logged once.
TEST_F(ComputeShaderTest, UnsetInputsStopTheDispatchOnceSaid)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    shader->SetName("Particles");
    ComputeShaderVariant& variant = AddNullVariant(*shader, {});
    variant.kernels[0].outBuffers.push_back(Resource("_counterBuf0", 1));
    variant.kernels[0].outBuffers.push_back(Resource("_Output", 2));
    variant.kernels[0].inBuffers.push_back(Resource("_Input", 3));
    shader->AwakeFromLoad(0);
    ComputeBuffer input(4, 4, kComputeBufferStructured, 0);
    // With _Input set, _Output is the one required buffer left. _counterBuf0 comes earlier in the
    // list and is still not the one reported.
    shader->SetBufferParam(0, Id("_Input"), int32_t(input.GetID()), false);
    TakeComputeLines("");
    ScopedLogCapture capture;
    EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Compute shader (Particles): Property (_Output) at kernel index (0) is not set");
    EXPECT_TRUE(TakeComputeLines("DispatchComputeProgram").empty());
    shader->SetBufferParam(0, Id("_Output"), int32_t(input.GetID()), false);
    EXPECT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr)) << "the counter buffer may stay unset";
}

// Group counts from 1 to 65535 are allowed. A count outside that range logs an error with the
// shader's instance ID and sends nothing to the device.
TEST_F(ComputeShaderTest, GroupCountsAndKernelIndicesAreChecked)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    AddNullVariant(*shader, {});
    shader->AwakeFromLoad(0);
    struct GroupCase
    {
        int32_t x;
        bool dispatched;
        const char* message;
    } const cases[] = {{0, false, "Thread group size must be above zero"},
                       {65536, false, "Thread group count is above the maximum allowed limit. Maximum allowed thread group count is 65535."},
                       {65535, true, nullptr}};
    for (const GroupCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        TakeComputeLines("");
        ScopedLogCapture capture;
        EXPECT_EQ(shader->DispatchComputeShader(0, c.x, 1, 1, nullptr), c.dispatched);
        EXPECT_EQ(TakeComputeLines("DispatchComputeProgram").size(), c.dispatched ? 1u : 0u);
        ASSERT_EQ(capture.Count(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            EXPECT_EQ(capture.Entry(0).instanceID, shader->GetInstanceID());
        }
    }
    ScopedLogCapture capture;
    // Both setters return false for an unknown kernel, but the texture setter does so silently and
    // the buffer setter logs.
    EXPECT_FALSE(shader->SetTextureParam(3, Id("_Tex"), 5, 2, 0, false, false));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(shader->SetBufferParam(3, Id("_Buf"), 5, false));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Kernel index (3) out of range");

    // The capability is checked at dispatch time, so switching it off stops a shader that has
    // already been loaded.
    GetGraphicsCaps().shaderCaps &= ~uint32_t(kShaderCapsCompute);
    EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(1).message, "Platform does not support compute shaders");
}

// The three group counts are read from a buffer, and the CPU can check them only while it knows
// the contents. Counts known to be out of range are refused; counts that are unknown, or that a
// kernel may have overwritten, are let through.
TEST_F(ComputeShaderTest, IndirectCountsSetFromTheCpuAreCheckedAndGpuWrittenOnesAreNot)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    ComputeShaderVariant& variant = AddNullVariant(*shader, {});
    variant.kernels[0].outBuffers.push_back(Resource("_Args", 1));
    shader->AwakeFromLoad(0);
    // The buffer holds 32 bytes and one set of counts takes 12, so 20 is the last offset at which
    // a full set fits.
    ComputeBuffer arguments(8, 4, kComputeBufferIndirectArgs, 0);
    shader->SetBufferParam(0, Id("_Args"), int32_t(arguments.GetID()), false);
    struct IndirectCase
    {
        uint32_t counts[3];
        uint64_t offset;
        bool dispatched;
    } const cases[] = {{{0, 1, 1}, 0, false}, {{65536, 1, 1}, 0, false}, {{1, 1, 0x80000000u}, 12, false}, {{65535, 1, 1}, 12, true},
                       {{2, 2, 2}, 16, true}};
    for (const IndirectCase& c : cases)
    {
        SCOPED_TRACE(c.offset);
        // The data is written at the same offset the dispatch reads from, so the check has to
        // honour the offset: at 12 it must see this case's counts and not those left at 0.
        arguments.SetData(m_Scope.Device(), c.counts, sizeof(c.counts), size_t(c.offset));
        TakeComputeLines("");
        ScopedLogCapture capture;
        EXPECT_EQ(shader->DispatchComputeShaderIndirect(0, arguments.GetID(), c.offset, nullptr), c.dispatched);
        EXPECT_EQ(TakeComputeLines("DispatchComputeProgramIndirect").size(), c.dispatched ? 1u : 0u);
        EXPECT_EQ(capture.Count(), c.dispatched ? 0u : 1u);
    }
    // This reads bytes 20 to 31. The writes so far end at byte 27 (16 + 12), so the third count
    // was never set.
    EXPECT_TRUE(shader->DispatchComputeShaderIndirect(0, arguments.GetID(), 20, nullptr)) << "bytes the CPU never set are unknown";
    const uint32_t zeros[3] = {};
    // Writing from the CPU makes the counts known again, and the zeros are refused.
    arguments.SetData(m_Scope.Device(), zeros, sizeof(zeros), 0);
    EXPECT_FALSE(shader->DispatchComputeShaderIndirect(0, arguments.GetID(), 0, nullptr));
    // _Args is bound as an output of this kernel, so after the dispatch the zeros on record no
    // longer count as the contents, and the same indirect call goes through.
    ASSERT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr)) << "the kernel writes the arguments";
    EXPECT_TRUE(shader->DispatchComputeShaderIndirect(0, arguments.GetID(), 0, nullptr));
}

// Setting a texture and dispatching check different things. The setter handles memoryless textures
// and the UAV flag, while a wrong dimension is accepted at first and refused by the dispatch.
TEST_F(ComputeShaderTest, TexturesBindByNameAndMemorylessOnesNot)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    ComputeShaderVariant& variant = AddNullVariant(*shader, {});
    variant.kernels[0].textures.push_back(Resource("_Source", 0, 2));
    variant.kernels[0].outBuffers.push_back(Resource("_Target", 1, 2));
    shader->AwakeFromLoad(0);
    RenderTexture* tiled = NewRegisteredObject<RenderTexture>();
    RenderTextureDesc desc;
    desc.memoryless = 1;
    tiled->SetRenderTextureDesc(desc);
    ASSERT_TRUE(tiled->Create());
    // The call reports success although the memoryless texture is skipped and the slot keeps 0.
    EXPECT_TRUE(shader->SetTextureParam(0, Id("_Source"), tiled->GetTextureID(), 2, 0, false, false));
    EXPECT_EQ(shader->GetKernelState(0)->textureID[0], 0) << "nothing bound";

    ScopedLogCapture capture;
    // Dimension 3 does not match the declared 2, yet nothing is logged here; the count of 1 below
    // belongs to the UAV message.
    EXPECT_TRUE(shader->SetTextureParam(0, Id("_Source"), 77, 3, 0, false, false));
    // The last argument asks for the UAV check. The same binding with false is accepted just
    // below.
    EXPECT_FALSE(shader->SetTextureParam(0, Id("_Target"), 78, 2, 1, false, true));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Attempting to bind Texture ID 78 as UAV, the texture wasn't created with the UAV usage flag set!");
    EXPECT_TRUE(shader->SetTextureParam(0, Id("_Target"), 78, 2, 1, false, false));
    EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(1).message, "Compute shader (): Property (_Source) at kernel index (0) has mismatching texture dimension (expected 2, got 3)");
    // Setting the name again replaces the earlier binding, so the dimension now matches and the
    // dispatch succeeds.
    EXPECT_TRUE(shader->SetTextureParam(0, Id("_Source"), 77, 2, 0, false, false));
    EXPECT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(TakeComputeLines("UpdateComputeResources").back(), "UpdateComputeResources program#1 textures 77 buffers outputs 78");
}

// Values from the pass context are copied into the shader at dispatch, but not over those set on
// the shader itself. The second dispatch uses the same context with 5.0 and 41, and the explicit
// 2.0 and 42 stay.
TEST_F(ComputeShaderTest, ExplicitSetsOutliveSheetValues)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    ComputeShaderVariant& variant = AddNullVariant(*shader, {Param("_Scale", 0, 0, 0, 1, 1)});
    variant.kernels[0].inBuffers.push_back(Resource("_Data", 1));
    shader->AwakeFromLoad(0);
    ShaderPassContext context;
    context.properties.SetFloat(Id("_Scale"), 5.0f);
    context.properties.SetBuffer(Id("_Data"), 41);
    ASSERT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, &context));
    EXPECT_EQ(BlockValue<float>(*shader, 0), 5.0f);
    EXPECT_EQ(shader->GetKernelState(0)->inBufferID[0], 41);

    const float scale = 2.0f;
    shader->SetValueParam(Id("_Scale"), 4, &scale, false);
    shader->SetBufferParam(0, Id("_Data"), 42, false);
    ASSERT_TRUE(shader->DispatchComputeShader(0, 1, 1, 1, &context));
    EXPECT_EQ(BlockValue<float>(*shader, 0), 2.0f);
    EXPECT_EQ(shader->GetKernelState(0)->inBufferID[0], 42);
    EXPECT_EQ(TakeComputeLines("UpdateComputeResources").back(), "UpdateComputeResources program#1 textures buffers 42 outputs");
}

// SetInt and Dispatch both record the call and act on it: the value reaches the constant block,
// and a kernel with a program reaches the device.
TEST_F(ComputeShaderTest, TheEngineCallsDispatchKernelsThatHaveAProgram)
{
    ComputeShader* shader = NewRegisteredObject<ComputeShader>();
    AddNullVariant(*shader, {Param("_Count", 1, 0, 0, 1, 1)});
    shader->AwakeFromLoad(0);
    // "CSMain" from the variant is kernel 0, so this one becomes kernel 1. It is a valid index, so
    // its dispatch is recorded, but with no program it adds no device line.
    shader->AddKernel("Recorded");
    TakeComputeLines("");
    shader->SetInt(Id("_Count"), 12);
    shader->Dispatch(0, 3, 1, 1);
    shader->Dispatch(1, 3, 1, 1);
    EXPECT_EQ(shader->GetRecordedCalls().size(), 3u);
    EXPECT_EQ(BlockValue<int32_t>(*shader, 0), 12);
    EXPECT_EQ(TakeComputeLines("DispatchComputeProgram"), std::vector<std::string>{"DispatchComputeProgram program#2 3 1 1"});
}

// Writes a filled shader to bytes, reads it into a fresh object and compares the fields. The copy
// must also work as a shader, so it is loaded and asked for its kernel.
TEST_F(ComputeShaderTest, TheStoredFormRoundTrips)
{
    ComputeShader* stored = NewRegisteredObject<ComputeShader>();
    stored->SetName("Stored");
    ComputeShaderVariant& variant = AddNullVariant(*stored, {Param("_Scale", 0, 4, 0, 1, 1), Param("_Matrix", 0, 16, 0, 4, 4)});
    variant.targetLevel = 7;
    ComputeShaderKernel& kernel = variant.kernels[0];
    kernel.textures.push_back(Resource("_Source", 2, 2));
    kernel.textures.back().samplerBindPoint = 3;
    kernel.outBuffers.push_back(Resource("_Target", 1));
    kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{0x1234, 5});
    kernel.threadGroupSize[0] = 8;
    kernel.threadGroupSize[1] = 4;
    kernel.threadGroupSize[2] = 1;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));

    ComputeShader* read = NewRegisteredObject<ComputeShader>();
    ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
    EXPECT_STREQ(read->GetName(), "Stored");
    ASSERT_EQ(read->GetVariants().size(), 1u);
    const ComputeShaderVariant& back = read->GetVariants()[0];
    EXPECT_EQ(back.targetRenderer, kGfxRendererNull);
    EXPECT_EQ(back.targetLevel, 7);
    EXPECT_TRUE(back.resourcesResolved);
    ASSERT_EQ(back.constantBuffers.size(), 1u);
    ASSERT_EQ(back.constantBuffers[0].params.size(), 2u);
    // Names are compared by index, which works because both shaders intern their texts in the same
    // process-wide table.
    EXPECT_EQ(back.constantBuffers[0].params[1].name.index, Id("_Matrix").index);
    EXPECT_EQ(back.constantBuffers[0].params[1].rowCount, 4);
    ASSERT_EQ(back.kernels.size(), 1u);
    const ComputeShaderKernel& k = back.kernels[0];
    EXPECT_EQ(k.name.index, Id("CSMain").index);
    ASSERT_EQ(k.textures.size(), 1u);
    EXPECT_EQ(k.textures[0].samplerBindPoint, 3);
    EXPECT_EQ(k.textures[0].texDimension, 2);
    // A field left out of the stored form comes back with its default.
    EXPECT_EQ(k.textures[0].counterBinding, -1) << "never stored";
    ASSERT_EQ(k.builtinSamplers.size(), 1u);
    EXPECT_EQ(k.builtinSamplers[0].sampler, 0x1234u);
    ASSERT_EQ(k.code.size(), 1u);
    EXPECT_EQ(k.code[0], kComputeTestCode[0]);
    EXPECT_EQ(k.threadGroupSize[0], 8u);
    EXPECT_EQ(k.threadGroupSize[1], 4u);
    read->AwakeFromLoad(0);
    EXPECT_EQ(read->FindKernel(Id("CSMain")), 0);

    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(read, 0, tree));
    const TypeTreeData& nodes = *tree.GetData();
    // Nodes hold their names as offsets into the tree's string data, so GetString resolves them
    // first. Both texts must match on the same node, as either could occur elsewhere in the tree.
    bool groupSizeIsStaticVector = false;
    for (const TypeTreeNode& node : nodes.m_Nodes)
        groupSizeIsStaticVector |= std::string(nodes.GetString(node.m_FieldNameOffset)) == "threadGroupSize" &&
                                   std::string(nodes.GetString(node.m_TypeNameOffset)) == "staticvector";
    EXPECT_TRUE(groupSizeIsStaticVector);
}
} // namespace ComputeShaderTesting
