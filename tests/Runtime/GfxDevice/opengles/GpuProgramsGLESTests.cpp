// GLSL programs on the recording GL: vertex attributes bound from the
// text, the stages a context can run, the precision retry, failures and
// instancing variants made on demand.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
// Both stages share one text, and the guard lets the preprocessor pick this block for the fragment
// stage alone. It carries no #version line because it is joined on behind one, and GLSL accepts
// that directive only at the top.
const char kFakeProgramFragment[] = "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

// The vertex body lands at global scope ahead of an empty main, so it must hold declarations or
// directives, not statements. The extra text comes last, outside both guards, and needs a guard of
// its own unless every stage should see it.
std::string FakeProgramText(const char* vertexBody, const char* extra = "")
{
    return std::string("#version 300 es\n#ifdef VERTEX\n") + vertexBody + "\nvoid main() {}\n#endif\n" + kFakeProgramFragment + extra;
}

// Tests create programs through Make and need not destroy them; a program destroyed by hand must
// also leave m_Programs, or TearDown would destroy it a second time.
class GpuProgramsGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    // The arguments come in by reference because creation writes the channel mask back into them.
    // The fixed shader name is the one the failure notes quote. The cast is unchecked and rests on
    // the GLES3 type giving a GlslGpuProgramGLES.
    GlslGpuProgramGLES* Make(const std::string& text, GpuProgramCreateArgs& args)
    {
        args.shaderName = "Test/Program";
        GpuProgram* program = m_Device->CreateGpuProgram(kGpuProgramTypeGLES3, text.c_str(), &args);
        if (program)
            m_Programs.push_back(program);
        return static_cast<GlslGpuProgramGLES*>(program);
    }
    // Programs are destroyed through m_Device, so this has to run before the base fixture tears
    // down.
    void TearDown() override
    {
        for (GpuProgram* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        GfxDeviceGLESFakeTest::TearDown();
    }
    std::vector<GpuProgram*> m_Programs;
};

TEST_F(GpuProgramsGLESTest, AttributeNamesTakeTheNextLocationsAndTheirChannelBits)
{
    ASSERT_NE(Create(), nullptr);
    // Drops what creating the device recorded, so the calls below belong to the program alone.
    m_Fake.ClearCalls();
    GpuProgramCreateArgs args;
    // in_POSITION0 stands only in a GLSL comment, yet it is bound too: the names are searched for
    // in the raw text. Two declarations therefore give three bindings, at locations 0, 1 and 2.
    GlslGpuProgramGLES* program = Make(FakeProgramText("in vec4 _glesVertex; // in_POSITION0\nin vec4 in_TEXCOORD1;"), args);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindAttribLocation");
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_NE(binds[0].find(", 0, _glesVertex)"), std::string::npos) << binds[0];
    EXPECT_NE(binds[1].find(", 1, in_POSITION0)"), std::string::npos) << binds[1];
    EXPECT_NE(binds[2].find(", 2, in_TEXCOORD1)"), std::string::npos) << binds[2];
    EXPECT_EQ(args.channelMask, (1u << 0) | (1u << 5)) << "both position names set only bit 0";
    // The table is indexed by channel and holds locations. Channel 0 keeps location 0 although the
    // second position name took location 1, and channel 5 points at location 2.
    EXPECT_EQ(program->GetChannelAttributes()[0], 0);
    EXPECT_EQ(program->GetChannelAttributes()[5], 2);
    EXPECT_EQ(program->GetChannelMask(), args.channelMask);
}

TEST_F(GpuProgramsGLESTest, TooManyAttributesAreReportedAndTheLinkStillTried)
{
    // Set ahead of Create, so the lower limit is already there when the device reads what its
    // context can do.
    m_Fake.SetInteger(GL_MAX_VERTEX_ATTRIBS, 2);
    ASSERT_NE(Create(), nullptr);
    m_Fake.ClearCalls();
    ScopedLogCapture log;
    GpuProgramCreateArgs args;
    // Three names meet a limit of two: the first two are bound, the third brings the one log line,
    // and linking goes ahead.
    Make(FakeProgramText("in vec4 in_POSITION0; in vec3 in_NORMAL0; in vec4 in_COLOR0;"), args);
    EXPECT_EQ(log.CountContaining("Shader uses too many vertex attributes for this platform (max is 2)"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glBindAttribLocation"), 2u);
    EXPECT_EQ(m_Fake.CountCalls("glLinkProgram"), 1u);
    EXPECT_EQ(args.channelMask, 0xFFFFFFFFu) << "the mask stays as it was";
}

TEST_F(GpuProgramsGLESTest, GeometryStagesNeedTheCapAndASupportedInputTopology)
{
    ASSERT_NE(Create(), nullptr);
    // The geometry block declares no input layout. The topology is taken from what GL answers for
    // GL_GEOMETRY_INPUT_TYPE, which the test sets for each case.
    const std::string text = FakeProgramText("in vec4 in_POSITION0;", "#ifdef GEOMETRY\nvoid main() {}\n#endif\n");
    {
        ScopedConsoleCapture console;
        GpuProgramCreateArgs args;
        m_Fake.ClearCalls();
        GlslGpuProgramGLES* program = Make(text, args);
        // A refused program is still an object, not null; the failure shows in IsSupported. No
        // stage reaches glCreateShader, so the cap is checked before any shader is made.
        EXPECT_FALSE(program->IsSupported()) << "no geometry shaders on the context";
        EXPECT_EQ(m_Fake.CountCalls("glCreateShader"), 0u);
        EXPECT_NE(console.Text().find("Note: Creation of internal variant of shader 'Test/Program' failed.\n"), std::string::npos);
    }
    // Switched on after the device exists, which works because the cap is looked up each time a
    // program is made.
    GetGraphicsCaps().shaderCaps |= kShaderCapsGeometryShaders;
    // The input is a GL enum and the topology the engine's value for it, with -1 marking an input
    // that must be refused.
    struct Case
    {
        int32_t input;
        int32_t topology;
    };
    for (const Case& c : {Case{GL_LINE_STRIP, 4}, Case{GL_POINTS, 5}, Case{GL_TRIANGLES, 0}, Case{GL_LINE_LOOP, -1}})
    {
        m_Fake.SetInteger(GL_GEOMETRY_INPUT_TYPE, c.input);
        ScopedLogCapture log;
        GpuProgramCreateArgs args;
        GlslGpuProgramGLES* program = Make(text, args);
        EXPECT_EQ(program->IsSupported(), c.topology >= 0) << c.input;
        if (c.topology >= 0)
            EXPECT_EQ(program->GetGeometryInputTopology(), c.topology);
        else
            EXPECT_EQ(log.CountContaining("GLSL shader program has a geometry shader with unsupported primitive input type"), 1u);
    }
}

TEST_F(GpuProgramsGLESTest, WithoutHighFragmentPrecisionOnlyALinkFailureIsRetried)
{
    ASSERT_NE(Create(), nullptr);
    GetGraphicsCapsGLES().hasHighpFragment = false;
    // Status values the recording GL answers, then the number of compile and link calls they
    // should lead to.
    struct Case
    {
        int32_t compiled, linked;
        size_t compiles, links;
    };
    // In the first case both stages compile and the link fails, so the whole program is built
    // again: four compiles, two links. In the second both stages are compiled once, neither
    // passes, and no link or retry follows.
    for (const Case& c : {Case{1, 0, 4, 2}, Case{0, 1, 2, 0}})
    {
        m_Fake.compileStatus = c.compiled;
        m_Fake.linkStatus = c.linked;
        m_Fake.ClearCalls();
        ScopedConsoleCapture console;
        GpuProgramCreateArgs args;
        GlslGpuProgramGLES* program = Make(FakeProgramText("in vec4 in_POSITION0;"), args);
        EXPECT_FALSE(program->IsSupported());
        // A variant that failed is not kept.
        EXPECT_EQ(program->GetVariantCount(), 0);
        EXPECT_EQ(m_Fake.CountCalls("glCompileShader"), c.compiles);
        EXPECT_EQ(m_Fake.CountCalls("glLinkProgram"), c.links);
        EXPECT_NE(console.Text().find("Note: Creation of internal variant of shader 'Test/Program' failed.\n"), std::string::npos);
    }
    GetGraphicsCapsGLES().hasHighpFragment = true;
    m_Fake.compileStatus = 1;
    m_Fake.ClearCalls();
    GpuProgramCreateArgs args;
    Make(FakeProgramText("in vec4 in_POSITION0;"), args);
    EXPECT_EQ(m_Fake.CountCalls("glLinkProgram"), 1u) << "no retry where high precision exists";
}

TEST_F(GpuProgramsGLESTest, InstancingVariantsAreMadeOnDemandAndFoundAgain)
{
    ASSERT_NE(Create(), nullptr);
    // The guard leaves room for a size defined ahead of it; without one the array has two
    // elements.
    const std::string text = FakeProgramText("#ifndef QUARN_RUNTIME_INSTANCING_ARRAY_SIZE\n#define QUARN_RUNTIME_INSTANCING_ARRAY_SIZE 2\n#endif\n"
                                             "uniform vec4 data[QUARN_RUNTIME_INSTANCING_ARRAY_SIZE];");
    GpuProgramCreateArgs args;
    args.creationFlags = kGpuProgramFlagInstancingVariants;
    GlslGpuProgramGLES* program = Make(text, args);
    ASSERT_TRUE(program->IsSupported());
    // SelectVariant returns whether the current variant changed. A new program stands at size 0,
    // so asking for 0 changes nothing.
    EXPECT_FALSE(program->SelectVariant(*m_Device, 0)) << "the current size: one comparison";
    m_Fake.ClearCalls();
    EXPECT_TRUE(program->SelectVariant(*m_Device, 64));
    EXPECT_EQ(m_Fake.CountCalls("glLinkProgram"), 1u);
    EXPECT_TRUE(program->SelectVariant(*m_Device, 32));
    // Sizes 0, 64 and 32, one variant each.
    EXPECT_EQ(program->GetVariantCount(), 3);
    m_Fake.ClearCalls();
    // Going back to a known size still returns true, because the current variant changes even
    // though nothing is linked.
    EXPECT_TRUE(program->SelectVariant(*m_Device, 64));
    EXPECT_TRUE(program->SelectVariant(*m_Device, 0));
    EXPECT_EQ(m_Fake.CountCalls("glLinkProgram"), 0u) << "known sizes are found, not linked again";
    EXPECT_EQ(program->GetCurrentVariant().instancingArraySize, 0);

    // Made without the flag, the first variant serves every size, with one warning.
    ScopedConsoleCapture console;
    GpuProgramCreateArgs plain;
    GlslGpuProgramGLES* unflagged = Make(text, plain);
    EXPECT_FALSE(unflagged->SelectVariant(*m_Device, 32));
    EXPECT_FALSE(unflagged->SelectVariant(*m_Device, 64));
    EXPECT_EQ(unflagged->GetVariantCount(), 1);
    const std::string printed = console.Text();
    const size_t first = printed.find("was made without instancing variants");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(printed.find("was made without instancing variants", first + 1), std::string::npos) << "warned once";

    m_Fake.ClearCalls();
    m_Device->DestroyGpuProgram(program);
    // The program was the first one Make stored in this test, so its entry is the first in the
    // list.
    m_Programs.erase(m_Programs.begin());
    // One GL program for each of the three variants.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteProgram"), 3u);
}

TEST_F(GpuProgramsGLESTest, AnEmptyTextGivesAnEmptySupportedProgram)
{
    ASSERT_NE(Create(), nullptr);
    m_Fake.ClearCalls();
    GpuProgramCreateArgs args;
    GlslGpuProgramGLES* program = Make("", args);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    // An empty text counts as success without a variant: nothing is compiled, and GL is not called
    // at all.
    EXPECT_FALSE(program->HasVariants());
    EXPECT_EQ(program->GetProgramType(), kGlslProgramType);
    EXPECT_TRUE(m_Fake.Calls().empty());
    EXPECT_EQ(m_Device->CreateGpuProgram(kGpuProgramTypeMetalVS, "x", &args), nullptr) << "another device's type";
}
} // namespace gles_fake_device
