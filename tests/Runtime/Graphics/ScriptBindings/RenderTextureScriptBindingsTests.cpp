// QuarnEngine.RenderTexture as scripts use it: no surfaces until Create,
// depth bits to their index, descriptor checks in order, setters refused once
// created, and the active target.
#include <string>
#include "Runtime/Graphics/RenderTexture.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace RenderTextureScriptTests
{
using QuarnEngine::RenderTextureApi;
using QuarnEngine::RenderTextureDescriptor;

// Drives the script-side wrapper and then looks at the native texture behind it, so both sides of
// each call are checked.
class RenderTextureApiTest : public GraphicsScriptTest
{
protected:
    // Only allocates the wrapper; no constructor has run yet. Each test then calls the one it
    // wants, by size, by descriptor or by copy.
    static RenderTextureApi* NewWrapper()
    {
        return QuarnEngine::Api(static_cast<QuarnEngine::RenderTexture*>(KavexObjectNew(GraphicsScriptClass("RenderTexture"))));
    }
    static RenderTextureApi* Make(int32_t width, int32_t height, int32_t depth)
    {
        RenderTextureApi* texture = NewWrapper();
        texture->ctorSize(width, height, depth);
        return texture;
    }
    // The wrapper reaches its native texture through this cached pointer, so call this only after
    // one of the constructors has run.
    static RenderTexture* Native(RenderTextureApi* texture) { return static_cast<RenderTexture*>(texture->m_CachedPtr); }

    ScopedNullGfxDevice m_Device;
};

TEST_F(RenderTextureApiTest, SurfacesWaitForCreateAndDepthBitsMapToTheirIndex)
{
    RenderTextureApi* texture = Make(256, 256, 0);
    ASSERT_NE(Native(texture), nullptr);
    // The constructor makes the native object and fills in its descriptor, but the surfaces wait
    // for Create.
    EXPECT_FALSE(Native(texture)->IsCreated());
    EXPECT_EQ(texture->get_width(), 256);
    EXPECT_EQ(Native(texture)->GetRenderTextureDesc().colorFormat, 8);
    EXPECT_NE(Native(texture)->GetRenderTextureDesc().flags & kRenderTextureDescFromScript, 0);
    EXPECT_TRUE(texture->Create());
    EXPECT_TRUE(Native(texture)->IsCreated());
    // Creating a texture that already exists is not an error and reports success again.
    EXPECT_TRUE(texture->Create());

    struct Case
    {
        int32_t bits;
        int32_t index;
    };
    // Anything above 16 bits takes index 2, 1 to 16 bits take index 1, and zero or a negative
    // number means no depth buffer.
    for (const Case c : {Case{24, 2}, Case{17, 2}, Case{16, 1}, Case{1, 1}, Case{0, 0}, Case{-5, 0}})
    {
        RenderTextureApi* other = Make(8, 8, c.bits);
        EXPECT_EQ(Native(other)->GetRenderTextureDesc().depthFormat, c.index) << c.bits;
        // Reading back gives the bits of the index, not the number asked for: index 2 reads as 24,
        // 1 as 16 and 0 as 0, so a request for 17 bits comes back as 24.
        EXPECT_EQ(other->get_descriptor().get_depthBufferBits(), c.index * 8 + (c.index ? 8 : 0)) << c.bits;
    }
}

// Each failing case must name the right parameter, which also shows the order of the checks when
// more than one field is wrong.
TEST_F(RenderTextureApiTest, DescriptorChecksRunInOrder)
{
    struct Case
    {
        int32_t width, msaa, depthIndex, format;
        const char* parameter; // "" when it passes
    };
    // The third case has both a zero width and a bad sample count and must report the width, so
    // the width is checked before the samples.
    const Case cases[] = {
        {8, 3, 0, 8, "desc.msaaSamples"}, {8, 2, 2, 8, ""},          {0, 3, 0, 8, "desc.width"},
        {8, 1, 0, 97, "desc.graphicsFormat"}, {8, 1, 0, 7, "desc.graphicsFormat"},
    };
    for (const Case& c : cases)
    {
        RenderTextureDescriptor desc = RenderTextureDescriptor::Make(c.width, 8, c.format, 0, 1);
        // Make takes no sample count, so it is set afterwards, and the depth index is overwritten
        // directly to bypass the conversion from bits.
        desc.msaaSamples = c.msaa;
        desc.depthBufferBitsIndex = c.depthIndex;
        RenderTextureApi* texture = NewWrapper();
        const ManagedCallResult result =
            CallManaged(FindKavexMethod(GraphicsScriptClass("RenderTexture"), "ValidateRenderTextureDesc"), nullptr, {&desc});
        if (!*c.parameter)
        {
            EXPECT_EQ(result.exception, "") << c.width << " " << c.msaa;
            // A descriptor that passes is also used to build a texture, to see that its sample
            // count of 2 arrives in the native descriptor.
            texture->ctorDescriptor(desc);
            EXPECT_EQ(Native(texture)->GetRenderTextureDesc().antiAliasing, 2);
            continue;
        }
        EXPECT_EQ(result.exception, "ArgumentException") << c.parameter;
        // The call is repeated through the runtime itself to get hold of the exception object,
        // whose parameter name is read from its field.
        KavexObject* thrown = nullptr;
        void* arguments[] = {&desc};
        KavexRuntimeInvoke(FindKavexMethod(GraphicsScriptClass("RenderTexture"), "ValidateRenderTextureDesc"), nullptr, arguments, &thrown);
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<System::ArgumentException*>(thrown)->m_ParamName),
                  core::string(c.parameter));
    }
    RenderTextureDescriptor bad = RenderTextureDescriptor::Make(8, 8, 8, 0, 1);
    // Valid indices are 0 to 2. An index of 3 raises a different exception type from the
    // ArgumentException that the other checks use.
    bad.depthBufferBitsIndex = 3;
    EXPECT_EQ(CallManaged(FindKavexMethod(GraphicsScriptClass("RenderTexture"), "ValidateRenderTextureDesc"), nullptr, {&bad}).exception,
              "IndexOutOfRangeException");
}

// Once the surfaces exist, a setter that would change them logs an error against the texture and
// leaves the value alone.
TEST_F(RenderTextureApiTest, SettersAfterCreateLogAndKeepTheirValues)
{
    RenderTextureApi* texture = Make(64, 32, 24);
    ASSERT_TRUE(texture->Create());
    struct Case
    {
        void (*change)(RenderTextureApi*);
        const char* message; // "" for silence
    };
    // The cases run in order on the same texture. Setting the depth to 24 is silent because it
    // already has that value, and it stays silent right after the refused 16, which shows that the
    // refusal changed nothing.
    const Case cases[] = {
        {[](RenderTextureApi* t) { t->set_width(128); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_height(128); }, "Setting height of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_graphicsFormat(4); }, "Setting color format of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_useMipMap(true); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_depth(16); }, "Setting depth format of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_depth(24); }, ""},
        {[](RenderTextureApi* t) { t->set_depth(24); }, ""},
        {[](RenderTextureApi* t) { t->SetRenderTextureDescriptor(RenderTextureDescriptor::Make(8, 8, 8, 0, 1)); },
         "Setting render texture desc of already created render texture is not supported!"},
        {[](RenderTextureApi* t) { t->set_ignoredFlag(true); }, ""},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the count down to the messages of that one setter.
        ScopedLogCapture capture;
        c.change(texture);
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.message;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            EXPECT_EQ(capture.Entry(0).instanceID, Native(texture)->GetInstanceID());
        }
    }
    // The values are still those from construction, 64 by 32 with depth index 2, after every
    // attempt above.
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    EXPECT_EQ(Native(texture)->GetRenderTextureDesc().colorFormat, 8);
    EXPECT_EQ(Native(texture)->GetRenderTextureDesc().depthFormat, 2);
}

TEST_F(RenderTextureApiTest, ActiveIsTheTextureOrTheBackBuffer)
{
    RenderTextureApi* texture = Make(16, 16, 0);
    RenderTextureApi::set_active(texture);
    EXPECT_EQ(RenderTexture::GetActiveInstanceID(), Native(texture)->GetInstanceID());
    // The texture was never created explicitly, so making it active is what created its surfaces.
    EXPECT_TRUE(Native(texture)->IsCreated());
    RenderTextureApi::set_active(nullptr);
    // An instance ID of 0 means that no render texture is active and drawing goes to the back
    // buffer.
    EXPECT_EQ(RenderTexture::GetActiveInstanceID(), 0);

    // Before creation the size follows the setters; the copy takes the descriptor.
    RenderTextureApi* sized = Make(16, 16, 16);
    sized->set_width(40);
    EXPECT_EQ(sized->get_width(), 40);
    // The native texel size has to follow the width setter at once, here 1/40 instead of the
    // original 1/16.
    EXPECT_EQ(Native(sized)->GetTexelSize().x, 1.0f / 40.0f);
    RenderTextureApi* copy = NewWrapper();
    // The copy is made from the changed descriptor, so it has the width 40 and, from 16 depth
    // bits, the depth index 1.
    copy->ctorCopy(sized);
    EXPECT_EQ(copy->get_width(), 40);
    EXPECT_EQ(Native(copy)->GetRenderTextureDesc().depthFormat, 1);
    RenderTextureApi* none = NewWrapper();
    // The null source goes through the runtime, so the exception comes back as a result that the
    // test can compare.
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("RenderTexture"), ".ctor", 1, 1), none, {nullptr}).exception,
              "ArgumentNullException");
}
} // namespace RenderTextureScriptTests
