// Which GPU program types a device runs, the unrecognised-type error, and the
// null device's stub programs with the vertex inputs of their args.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The two literals join into one string, so the space that ends the first piece is part of the
// text. The message is compared whole with the captured log entry, so any change of wording must
// be made here too.
constexpr const char* kUnrecognisedProgramMessage =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old "
    "Quarn version.";

// The null device answering as another renderer, with the OpenGL ES program types 4 and 5.
class GpuProgramRendererDevice : public GfxDeviceNull
{
public:
    // The inherited renderer field is overwritten after the null device's constructor has run, so
    // the value given here is the one that stays.
    explicit GpuProgramRendererDevice(int32_t renderer) { m_Renderer = renderer; }
    bool SupportsGpuProgramType(int32_t programType) const override { return programType == 4 || programType == 5; }
};

using GpuProgramTest = GfxDeviceTest;

TEST_F(GpuProgramTest, UnsupportedTypesByDevice)
{
    // The range runs past both ends on purpose: -1 and types such as 13, which the device cannot
    // create, still give 0 here.
    for (int32_t type = -1; type < 40; ++type)
        EXPECT_EQ(IsGpuProgramTypeUnsupported(type), 0) << "the null device tries every type: " << type;

    struct Case
    {
        int32_t renderer;
        int32_t type;
        int32_t unsupported;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 4, 0}, {kGfxRendererOpenGLES3x, 3, 1}, {kGfxRendererOpenGLCore, 5, 0},
        {kGfxRendererMetal, 4, 1},      {kGfxRendererOpenGLES3x, 23, 1}, {kGfxRendererOpenGLES3x, 24, 1},
        {kGfxRendererMetal, 23, 0},     {kGfxRendererMetal, 24, 0},      {kGfxRendererOpenGLES20, 15, 1},
        {kGfxRendererOpenGLES20, 22, 1}, {kGfxRendererOpenGLES20, 1, 1}, {kGfxRendererOpenGLES20, 9, 1},
        {kGfxRendererOpenGLES20, 13, 1}, {kGfxRendererOpenGLES20, 14, 1}, {kGfxRendererOpenGLES20, 25, 1},
        {kGfxRendererOpenGLES20, 0, 0},  {kGfxRendererOpenGLES20, 26, 0}, {kGfxRendererMetal, 30, 0},
    };
    for (const Case& c : cases)
    {
        // The device lives on the stack for one case, so the previous one must be current again
        // before the scope ends. The checks in between are EXPECTs, which carry on after a failure
        // and so still reach that restore.
        GpuProgramRendererDevice other(c.renderer);
        GfxDevice* previous = &GetGfxDevice();
        SetGfxDevice(&other);
        EXPECT_EQ(IsGpuProgramTypeUnsupported(c.type), c.unsupported) << c.renderer << " " << c.type;
        // Without program back ends other devices make nothing; only
        // unrecognised types say so.
        ScopedLogCapture capture;
        // The qualified name bypasses virtual dispatch, so the base class's creation code runs
        // instead of the null device's stub maker.
        EXPECT_EQ(other.GfxDevice::CreateGpuProgram(c.type, "", nullptr), nullptr);
        EXPECT_EQ(capture.Count(), IsGpuProgramTypeUnrecognised(c.type) ? 1u : 0u) << c.type;
        SetGfxDevice(previous);
    }
}

TEST_F(GpuProgramTest, TheNullDeviceMakesStubsOfRecognisedTypesAndReportsTheRest)
{
    for (const int32_t type : {13, 30, 0})
    {
        ScopedLogCapture capture;
        EXPECT_EQ(device().CreateGpuProgram(type, "code", nullptr), nullptr) << type;
        // ASSERT stops the test here if nothing was logged, before Entry(0) is read.
        ASSERT_EQ(capture.Count(), 1u) << type;
        EXPECT_EQ(capture.Entry(0).message, kUnrecognisedProgramMessage);
        EXPECT_EQ(capture.Entry(0).file, "Runtime/GfxDevice/GpuProgram");
    }

    GpuProgramCreateArgs args;
    // Mask 0x5 sets bits 0 and 2, the same two channels that are given attributes below.
    args.channelMask = 0x5;
    args.channelToAttribute[0] = 0;
    args.channelToAttribute[2] = 3;
    for (const int32_t type : {1, 5, 23, 24, 25})
    {
        ScopedLogCapture capture;
        GpuProgram* program = device().CreateGpuProgram(type, "", &args);
        ASSERT_NE(program, nullptr) << type;
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(program->GetProgramType(), type);
        EXPECT_EQ(program->GetChannelMask(), 0x5u);
        EXPECT_EQ(program->GetChannelAttribute(0), 0);
        EXPECT_EQ(program->GetChannelAttribute(2), 3);
        // Channels 1 and 14 are not in the mask and were given no attribute, so they read as -1.
        EXPECT_EQ(program->GetChannelAttribute(1), -1);
        EXPECT_EQ(program->GetChannelAttribute(14), -1);
        EXPECT_EQ(program->GetProgramKind(), -1);
        EXPECT_TRUE(program->IsSupported());
        program->SetNotSupported(true);
        EXPECT_FALSE(program->IsSupported());
        device().DestroyGpuProgram(program);
    }

    GpuProgram* bare = device().CreateGpuProgram(4, "", nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetChannelMask(), 0xFFFFFFFFu) << "without args the inputs are not known";
    device().DestroyGpuProgram(bare);
}
} // namespace
