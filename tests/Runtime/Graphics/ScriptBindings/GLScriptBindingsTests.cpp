// QuarnEngine.GL as scripts call it: invalid modes raise, and the members
// that take value types reach the device with their values.
#include <string>
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace GLScriptTests
{
class GLScriptApiTest : public GraphicsScriptTest
{
protected:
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
        while (KavexMethod* method = KavexClassGetMethods(GraphicsScriptClass("GL"), &iterator))
            if (strcmp(KavexMethodGetName(method), name) == 0 && (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
                return method;
        ADD_FAILURE() << "no extern GL." << name;
        return nullptr;
    }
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
        const ManagedCallResult result = CallManaged(GLExtern("Begin"), nullptr, {&mode});
        EXPECT_EQ(result.exception, "ArgumentException") << mode;
        EXPECT_EQ(result.message, "Invalid mode for GL.Begin: " + std::to_string(mode));
        EXPECT_FALSE(ImmediateModeGL::IsBatchOpen());
    }
    int32_t lines = 1;
    EXPECT_EQ(CallManaged(GLExtern("Begin"), nullptr, {&lines}).exception, "");
    EXPECT_TRUE(ImmediateModeGL::IsBatchOpen());
}

TEST_F(GLScriptApiTest, ValueMembersPassTheirFieldsToTheDevice)
{
    QuarnEngine::Color color(0.5f, 0.25f, 1, 0.75f);
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Color", 1), nullptr, {&color}).exception, "");
    EXPECT_EQ(LastLine(), "ImmediateColor 0.5 0.25 1 0.75");

    bool clearDepth = true;
    bool clearColor = false;
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Clear", 3), nullptr, {&clearDepth, &clearColor, &color}).exception,
              "");
    EXPECT_EQ(LastLine(), "Clear 6 0.5 0.25 1 0.75 1 0");

    QuarnEngine::Rect rect(0.5f, 0, 10.4f, 20);
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("GL"), "Viewport", 1), nullptr, {&rect}).exception, "");
    EXPECT_EQ(m_Device.Device().GetViewport(), RectInt(1, 0, 10, 20));
}
} // namespace GLScriptTests
