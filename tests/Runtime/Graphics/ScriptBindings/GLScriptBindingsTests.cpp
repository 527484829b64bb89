// QuarnEngine.GL as scripts call it: invalid modes raise, and the members
// that take value types reach the device with their values; texture draws
// resolve their references, convert the colour and check the pass.
#include <cmath>
#include <string>
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Runtime/Camera/GUITextureTestSupport.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace GLScriptTests
{
// Calls the script class through the managed runtime and checks either the exception raised or the
// line the logging device recorded last.
class GLScriptApiTest : public GraphicsScriptTest
{
protected:
    // The immediate-mode state is static and shared by all tests, so it is reset here and again in
    // TearDown; the Begin test, for one, ends with a batch still open.
    void SetUp() override
    {
        GraphicsScriptTest::SetUp();
        ImmediateModeGL::ResetForTests();
        m_Device.Device().SetLogging(true);
    }
    void TearDown() override
    {
        ImmediateModeGL::ResetForTests();
        GraphicsScriptTest::TearDown();
    }
    // The extern itself, as a script's call reaches it.
    static KavexMethod* GLExtern(const char* name)
    {
        void* iterator = nullptr;
        // A name alone does not single out the extern, so the internal-call flag is required as
        // well. If no method matches, the test is marked as failed and the caller gets null.
        while (KavexMethod* method = KavexClassGetMethods(GraphicsScriptClass("GL"), &iterator))
            if (strcmp(KavexMethodGetName(method), name) == 0 && (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
                return method;
        ADD_FAILURE() << "no extern GL." << name;
        return nullptr;
    }
    // Returns an empty string when nothing was logged, so a missing device call shows up as a
    // failed comparison and not as an index before the start of the list.
    std::string LastLine()
    {
        const auto& calls = m_Device.Device().GetLoggedCalls();
        return calls.empty() ? std::string() : std::string(calls[calls.size() - 1].line.c_str());
    }

    ScopedNullGfxDevice m_Device;
};

TEST_F(GLScriptApiTest, BeginWithAnInvalidModeRaisesArgumentExceptionAndStartsNothing)
{
    for (int32_t mode : {3, 6, 0, 9})
    {
        // Arguments go to the runtime as addresses of the values, which is why the mode is passed
        // by pointer.
        const ManagedCallResult result = CallManaged(GLExtern("Begin"), nullptr, {&mode});
        EXPECT_EQ(result.exception, "ArgumentException") << mode;
        EXPECT_EQ(result.message, "Invalid mode for GL.Begin: " + std::to_string(mode));
        // The mode must be checked before any state changes, since a batch left open by a refused
        // call would affect the next Begin.
        EXPECT_FALSE(ImmediateModeGL::IsBatchOpen());
    }
    int32_t lines = 1;
    EXPECT_EQ(CallManaged(GLExtern("Begin"), nullptr, {&lines}).exception, "");
    EXPECT_TRUE(ImmediateModeGL::IsBatchOpen());
}

// Value types cross from script to native code field by field; the logged line shows that each
// field arrived in its place.
TEST_F(GLScriptApiTest, ValueMembersPassTheirFieldsToTheDevice)
{
    QuarnEngine::Color color(0.5f, 0.25f, 1, 0.75f);
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Color", 1), nullptr, {&color}).exception, "");
    EXPECT_EQ(LastLine(), "ImmediateColor 0.5 0.25 1 0.75");

    bool clearDepth = true;
    bool clearColor = false;
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Clear", 3), nullptr, {&clearDepth, &clearColor, &color}).exception,
              "");
    // The colour still reaches the device with all its channels although clearing colour is
    // switched off.
    EXPECT_EQ(LastLine(), "Clear 6 0.5 0.25 1 0.75 1 0");

    QuarnEngine::Rect rect(0.5f, 0, 10.4f, 20);
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Viewport", 1), nullptr, {&rect}).exception, "");
    // Fractions are rounded, not cut off: x goes from 0.5 to 1 and the width from 10.4 to 10.
    EXPECT_EQ(m_Device.Device().GetViewport(), RectInt(1, 0, 10, 20));
}
} // namespace GLScriptTests

namespace GLScriptTests
{
// Prepares one set of valid arguments that each test copies or alters in a single field, so a
// different outcome can be put down to that field.
class DrawTextureBindingTest : public GraphicsScriptTest
{
protected:
    void SetUp() override
    {
        GraphicsScriptTest::SetUp();
        m_Probe = std::make_unique<ScopedGUIDrawProbe>();
        m_Arguments.screenRect = Rectf(1, 2, 3, 4);
        // The channels cover an ordinary value, one below the range, one above it and the upper
        // limit.
        m_Arguments.color[0] = 0.5f;
        m_Arguments.color[1] = -1;
        m_Arguments.color[2] = 2;
        m_Arguments.color[3] = 1;
        m_Arguments.pass = -1;
        m_Arguments.texture = Scripting::ScriptingWrapperFor(NewRegisteredObject<Texture2D>());
        // Two passes make 0 and 1 the valid pass numbers and 2 the first invalid one.
        m_Material = Material::CreateMaterial(CreateRuntimeShader("TwoPasses", 2), 0);
        m_Arguments.material = Scripting::ScriptingWrapperFor(m_Material);
    }
    void TearDown() override
    {
        // The base teardown runs first, the reverse of SetUp, so the probe device is still in
        // place while the base cleans up.
        GraphicsScriptTest::TearDown();
        m_Probe.reset();
    }
    std::vector<GUIDrawProbeDevice::Draw>& Draws() { return m_Probe->Device().draws; }

    std::unique_ptr<ScopedGUIDrawProbe> m_Probe;
    DrawTextureArguments m_Arguments{};
    Material* m_Material = nullptr;
};

TEST_F(DrawTextureBindingTest, ColoursBecomeEightBitChannelsAndANegativePassDrawsEveryPass)
{
    struct Case
    {
        float channel;
        uint8_t expected;
    };
    // Values are clamped, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.001 gives 0.255
    // and so 0, 0.003 gives 0.765 and so 1. Not-a-number is turned into 0.
    for (const Case& c : {Case{0.5f, 128}, Case{-1, 0}, Case{2, 255}, Case{1, 255}, Case{0.001f, 0}, Case{0.003f, 1}, Case{std::nanf(""), 0}})
        EXPECT_EQ(GraphicsBindings::ColorChannelTo8Bits(c.channel), c.expected) << c.channel;

    GraphicsBindings::Internal_DrawTexture(m_Arguments);
    // Pass -1 stands for all passes, so a shader with two passes produces two draws from one call.
    ASSERT_EQ(Draws().size(), 2u);
    ASSERT_EQ(Draws()[0].vertices.size(), 4u);
    EXPECT_EQ(Draws()[0].vertices[0].color, ColorRGBA(128, 0, 255, 255).GetUInt32());
    EXPECT_EQ(Draws()[0].vertices[1].x - Draws()[0].vertices[0].x, 3.0f) << "the screen rectangle's width";
    // The draw went through the given material: its values were written.
    EXPECT_NE(m_Material->GetProperties().FindFloat(PropertyIDFromName("_Rect")), nullptr);

    // The probe keeps adding to its list, so the earlier draws have to go before the single-pass
    // count is checked.
    Draws().clear();
    m_Arguments.pass = 1;
    GraphicsBindings::Internal_DrawTexture(m_Arguments);
    EXPECT_EQ(Draws().size(), 1u);
}

// Three copies of the valid arguments are each spoiled in one way. Every refusal must log exactly
// one error and reach the device with nothing.
TEST_F(DrawTextureBindingTest, RefusedDrawsLogTheirErrorAndDrawNothing)
{
    ScopedLogCapture capture;
    DrawTextureArguments badPass = m_Arguments;
    badPass.pass = 2;
    DrawTextureArguments noTexture = m_Arguments;
    noTexture.texture = nullptr;
    // Without a material of its own the draw takes the built-in one, which
    // needs its shader.
    DrawTextureArguments noMaterial = m_Arguments;
    noMaterial.material = nullptr;
    // The order here fixes which log entry belongs to which case, since the entries are checked by
    // index below.
    for (const DrawTextureArguments* arguments : {&badPass, &noTexture, &noMaterial})
        GraphicsBindings::Internal_DrawTexture(*arguments);
    EXPECT_TRUE(Draws().empty());
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid pass number (2) for Graphics.DrawTexture. Material=TwoPasses, npasses=2");
    // The pass error is tied to the material, so the log entry leads to the object whose pass
    // count was exceeded.
    EXPECT_EQ(capture.Entry(0).instanceID, m_Material->GetInstanceID());
    EXPECT_EQ(capture.Entry(1).message, "DrawGUITexture: texture is null");
    EXPECT_EQ(capture.Entry(2).message, "DrawGUITexture: material is null");
}
} // namespace GLScriptTests
