// QuarnEngine.Texture2D as scripts use it: construction and its refusals,
// pixel checks in order with the engine's texts, readability, uploads and
// ReadPixels from the (empty) render target.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/ScriptBindings/TextureScriptBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "managed/CoreModule/CoreTexture.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace TextureScriptTests
{
using QuarnEngine::Color;

// Walks the null device's call log and counts the entries of one operation. Tests switch logging
// on just before the step they measure, so that the count covers that step and not the setup
// before it.
int32_t CountCalls(const GfxDeviceNull& device, GfxDeviceOp op)
{
    int32_t count = 0;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        count += call.op == op;
    return count;
}

class TextureApiTest : public GraphicsScriptTest
{
protected:
    // A texture made as scripts make it; null when the constructor raised.
    QuarnEngine::Texture2DApi* Make(int32_t width, int32_t height, int32_t format = 4, bool mipChain = true,
                                    std::string* exception = nullptr)
    {
        // Allocation does not run a constructor, so the wrapper exists whatever the `.ctor` call
        // below does, and a refused creation can still be examined through it.
        KavexObject* wrapper = KavexObjectNew(GraphicsScriptClass("Texture2D"));
        // Arguments travel as addresses, so each value needs a variable of the exact managed type
        // that lives until the call returns.
        int32_t w = width, h = height, f = format;
        bool chain = mipChain;
        const ManagedCallResult result =
            CallManaged(ManagedMethod(GraphicsScriptClass("Texture2D"), ".ctor", 4), wrapper, {&w, &h, &f, &chain});
        if (exception)
            *exception = result.exception;
        // Null means only that the constructor raised. A creation that failed with a log entry
        // alone still gives a wrapper, one whose native pointer is null, so callers that need a
        // real texture check `Native()` as well.
        return result.exception.empty() ? QuarnEngine::Api(static_cast<QuarnEngine::Texture2D*>(wrapper)) : nullptr;
    }
    // An unchecked cast of the wrapper's cached pointer: null when the wrapper has no native
    // texture, and valid only for wrappers of a `Texture2D`.
    static Texture2D* Native(QuarnEngine::Texture2D* texture) { return static_cast<Texture2D*>(texture->m_CachedPtr); }
    // Live native textures of every kind.
    static size_t TextureCount()
    {
        // Searching by the base class makes cubemaps, volumes and arrays count too, which lets the
        // refusal tests of every texture class compare totals before and after.
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjectIDs(Texture::GetClassType(), ids);
        return ids.size();
    }
    // One colour repeated `count` times. The count is free of any rectangle, so a test can hand
    // over an array that is too short, such as 15 colours for 4x4.
    static KavexArrayOf<Color>* Colors(uintptr_t count, Color color)
    {
        KavexArrayOf<Color>* colors = NewValueArray<Color>(count);
        for (uintptr_t i = 0; i < count; ++i)
            (*colors)[i] = color;
        return colors;
    }
    // Goes through the managed runtime, picking the method by name and parameter count, so a
    // raised exception comes back in the result for the test to compare. Tests call the API object
    // directly where no exception is expected.
    static ManagedCallResult Call(QuarnEngine::Texture2D* texture, const char* method, int32_t parameters,
                                  std::initializer_list<void*> arguments = {})
    {
        return CallManaged(ManagedMethod(GraphicsScriptClass("Texture2D"), method, parameters), texture, arguments);
    }
};

TEST_F(TextureApiTest, DefaultTextureIsFormat4WithAFullChainAndSRGBInLinearSpace)
{
    // `Make` always uses the four-parameter constructor, so the two-parameter one, which has to
    // supply format and mip chain itself, is called by hand here.
    KavexObject* wrapper = KavexObjectNew(GraphicsScriptClass("Texture2D"));
    int32_t size = 16;
    // Both arguments point at the same variable, which gives a 16x16 texture.
    ASSERT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("Texture2D"), ".ctor", 2), wrapper, {&size, &size}).exception, "");
    Texture2D* gamma = Native(static_cast<QuarnEngine::Texture2D*>(wrapper));
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->GetTextureFormat(), 4);
    // A full chain from 16 is 16, 8, 4, 2, 1: five levels.
    EXPECT_EQ(gamma->GetStoredMipCount(), 5);
    EXPECT_EQ(gamma->GetGraphicsFormat(), 8u);
    EXPECT_TRUE(gamma->IsReadable());

    // The colour space has to change before the texture is made. The same texture format 4 gave
    // graphics format 8 above and gives 4 from here on, while scripts still read back 4 as the
    // format.
    UseLinearColorSpace();
    QuarnEngine::Texture2DApi* linear = Make(16, 16);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(Native(linear)->GetGraphicsFormat(), 4u);
    EXPECT_EQ(linear->get_format(), 4);
    // Without a mip chain: one level.
    EXPECT_EQ(Native(Make(16, 16, 4, false))->GetStoredMipCount(), 1);
}

TEST_F(TextureApiTest, RefusedCreationsLeaveNoNativeTexture)
{
    {
        ScopedLogCapture capture;
        std::string exception;
        // Counted before the attempt: a native texture left behind by the refusal would show up as
        // one more.
        const size_t before = TextureCount();
        EXPECT_EQ(Make(20000, 4, 4, true, &exception), nullptr);
        EXPECT_EQ(exception, "QuarnException");
        EXPECT_EQ(TextureCount(), before) << "the refused texture is destroyed";
        EXPECT_EQ(capture.CountContaining("Texture has out of range width / height"), 1u);
    }
    {
        // An unsupported uncompressed format: logged, no exception, no texture.
        // (ARGB4444 would count as supported through its RGBA4 fallback; the
        // float format of 6 may not fall back.)
        ScopedLogCapture capture;
        // No exception is raised for this format, so `Make` returns a wrapper and the failure
        // shows only in its missing native texture and in the single error entry.
        QuarnEngine::Texture2DApi* unsupported = Make(8, 8, 6);
        ASSERT_NE(unsupported, nullptr);
        EXPECT_EQ(Native(unsupported), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    }
    {
        // A compressed one warns and is made.
        ScopedNullGfxDevice device;
        // Opened before the creation so that it holds the creation's warning. That one entry is
        // the baseline for the count after `Apply`.
        ScopedLogCapture capture;
        QuarnEngine::Texture2DApi* dxt1 = Make(8, 8, 10);
        ASSERT_NE(dxt1, nullptr);
        ASSERT_NE(Native(dxt1), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
        // Compressed formats upload without rebuilding their mips.
        device.Device().SetLogging(true);
        // Asks for a mip update on purpose: the upload must still happen exactly once, and a
        // rebuild attempt on compressed data would add to the log count of 1.
        dxt1->Apply(true);
        EXPECT_EQ(CountCalls(device.Device(), GfxDeviceOp::kUploadTexture2D), 1);
        EXPECT_EQ(capture.Count(), 1u) << "no rebuild was tried";
    }
}

TEST_F(TextureApiTest, SetPixelsChecksRunInOrderAndLeaveThePixelsOnFailure)
{
    // Without a mip chain only mip 0 exists and a full write takes 16 colours, the two limits the
    // cases below step over.
    QuarnEngine::Texture2DApi* texture = Make(4, 4, 4, false);
    ASSERT_NE(texture, nullptr);
    const Color red{1, 0, 0, 1};
    struct Case
    {
        int32_t x, y, width, height;
        uintptr_t colors;
        int32_t mip;
        const char* message; // "" for silence
    };
    // Each refused row passes the checks that come before the one it is meant to hit. The fourth,
    // for example, reaches 1 + 4 = 5 on a width of 4 while its 16 colours still satisfy the size
    // check. The first row has zero width, which is no error: it writes nothing and logs nothing.
    const Case cases[] = {
        {0, 0, 0, 4, 16, 0, ""},
        {0, 0, -1, 4, 16, 0, "Width and height must be positive"},
        {0, 0, 4, 4, 15, 0, "Array size must be at least width*height"},
        {1, 0, 4, 4, 16, 0, "Texture rectangle is out of bounds"},
        {0, 0, 4, 4, 16, 1, "Invalid mip level"},
        {0, 0, 4, 4, 16, -1, "Invalid mip level"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        int32_t x = c.x, y = c.y, w = c.width, h = c.height, mip = c.mip;
        // A refused write is reported through the log alone, so the managed call has to end
        // without an exception in every row.
        EXPECT_EQ(Call(texture, "SetPixels", 6, {&x, &y, &w, &h, Colors(c.colors, red), &mip}).exception, "") << c.message;
        // An empty message stands for no entry at all. Otherwise exactly one is allowed, so a call
        // that ran on into a second failing check would be caught.
        EXPECT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.message;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
        }
        // The texture is shared by all rows, so the count staying at 0 shows that neither this row
        // nor an earlier one touched the pixels.
        EXPECT_EQ(Native(texture)->GetImageUpdateCount(), 0) << c.message;
    }
    texture->SetPixels(Colors(16, red));
    KavexArrayOf<Color>* read = texture->GetPixels();
    ASSERT_EQ(read->Length(), 16u);
    // Index 15 is the last of the 4x4 pixels, so the write covered the whole level.
    EXPECT_EQ((*read)[15].r, 1.0f);
    EXPECT_EQ((*read)[15].g, 0.0f);

    // Compressed formats name the format.
    for (int32_t format : {10})
    {
        // Made before the capture opens, which keeps the warning a compressed format logs on
        // creation out of it.
        QuarnEngine::Texture2DApi* other = Make(4, 4, format, false);
        ASSERT_NE(Native(other), nullptr);
        ScopedLogCapture capture;
        other->SetPixels(Colors(16, red));
        EXPECT_EQ(capture.CountContaining(("Unsupported TextureFormat(" + std::to_string(format) + ") for SetPixel operations.").c_str()), 1u);
    }
}

TEST_F(TextureApiTest, ConvertersRoundTripTheirChannels)
{
    const Color color{0.2f, 0.4f, 0.6f, 0.8f};
    struct Case
    {
        int32_t format;
        Color expected;
    };
    // Channels a format does not store read back as 1: format 3 loses its alpha, while 9 and 63
    // keep red alone.
    const Case cases[] = {{3, {0.2f, 0.4f, 0.6f, 1.0f}}, {4, color}, {5, color}, {9, {0.2f, 1.0f, 1.0f, 1.0f}}, {63, {0.2f, 1.0f, 1.0f, 1.0f}}};
    for (const Case& c : cases)
    {
        QuarnEngine::Texture2DApi* texture = Make(2, 2, c.format, false);
        ASSERT_NE(texture, nullptr) << c.format;
        texture->SetPixels(Colors(4, color));
        const Color read = (*texture->GetPixels())[3];
        // The inputs are 51, 102, 153 and 204 of 255, so eight-bit channels can hold them. The
        // tolerance is below one such step (about 0.0039), which makes a value off by one step
        // fail.
        EXPECT_NEAR(read.r, c.expected.r, 0.003f) << c.format;
        EXPECT_NEAR(read.g, c.expected.g, 0.003f) << c.format;
        EXPECT_NEAR(read.b, c.expected.b, 0.003f) << c.format;
        EXPECT_NEAR(read.a, c.expected.a, 0.003f) << c.format;
    }
}

TEST_F(TextureApiTest, GetPixelsOfAMissingMipIsOneZeroColourAndUnreadableTexturesRaise)
{
    QuarnEngine::Texture2DApi* texture = Make(4, 4, 4, false);
    // Filled with ones so that the zero colour expected below cannot be mistaken for the texture's
    // own contents.
    texture->SetPixels(Colors(16, Color{1, 1, 1, 1}));
    {
        ScopedLogCapture capture;
        // A missing mip gives neither null nor an empty array: the script gets one zero colour,
        // and the problem is in the log.
        KavexArrayOf<Color>* pixels = texture->GetPixels(3);
        ASSERT_EQ(pixels->Length(), 1u);
        EXPECT_EQ((*pixels)[0].a, 0.0f);
        EXPECT_EQ(capture.CountContaining("Invalid mip level"), 1u);
    }
    // Named before the text is compared, because the message quotes the texture's name.
    Native(texture)->SetName("Leaf");
    // The second argument gives up the readable copy; from here on script access to the pixels
    // raises.
    texture->Apply(true, true);
    EXPECT_FALSE(texture->get_isReadable());
    const std::string text =
        "Texture 'Leaf' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
        "Texture Import Settings.";
    const ManagedCallResult getPixels = Call(texture, "GetPixels", 0);
    EXPECT_EQ(getPixels.exception, "QuarnException");
    EXPECT_EQ(getPixels.message, text);
    EXPECT_EQ(Call(texture, "Apply", 0).exception, "QuarnException");

    // The engine's own check logs its text once per texture (a repeated run's
    // texture may take the same id: what was logged before is forgotten).
    ClearLoggedOnceMessages();
    // The native `SetPixels` is called directly below, past the managed readability check that
    // raises, so the engine's own check answers. Three attempts must leave one entry with the same
    // text.
    ScopedLogCapture capture;
    const ColorRGBAf white(1, 1, 1, 1);
    for (int i = 0; i < 3; ++i)
        Native(texture)->SetPixels(0, 0, 1, 1, &white, 1, 0, 0);
    EXPECT_EQ(capture.CountContaining(text.c_str()), 1u);
}

TEST_F(TextureApiTest, GetPixelsOfANegativeOrOverflowingSizeIsNullWithoutAnException)
{
    QuarnEngine::Texture2DApi* texture = Make(4, 4, 4, false);
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and so does the product of the last row.
    // A check on a wrapped product would take both for empty rectangles, so null here shows that
    // the sizes themselves are judged.
    const struct
    {
        int32_t width, height;
    } sizes[] = {{65536, 65536}, {-1, 5}, {5, -1}, {-65536, 65536}};
    for (const auto& size : sizes)
        EXPECT_EQ(Texture2DBindings::GetPixels(texture, 0, 0, size.width, size.height, 0), nullptr) << size.width << "x" << size.height;
    // A zero width is a valid request and differs from the refused sizes: it returns an array of
    // length 0, not null.
    ScriptingArrayPtr empty = Texture2DBindings::GetPixels(texture, 0, 0, 0, 4, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Scripting::GetScriptingArraySize(empty), 0u);
}

TEST_F(TextureApiTest, TheWhiteTextureIsTheGeneratedOneOnceItExists)
{
    // Declared first so that the device is there for `Init` and outlives the `Reset` at the end.
    ScopedNullGfxDevice device;
    EXPECT_EQ(QuarnEngine::Texture2DApi::get_whiteTexture(), nullptr);
    GeneratedTextures::Init();
    QuarnEngine::Texture2D* white = QuarnEngine::Texture2DApi::get_whiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(Native(white), GetBuiltinWhiteTexture());
    // Puts back the state in which no white texture exists, which the first check of this test
    // relies on when it runs again in the same process.
    GeneratedTextures::Reset();
}

TEST_F(TextureApiTest, ReadPixelsChecksItsTargetAndCutsTheSourceToFit)
{
    QuarnEngine::Texture2DApi* texture = Make(4, 4, 4, false);
    // White everywhere, so each pixel that was really read from the empty target stands out as
    // zero.
    texture->SetPixels(Colors(16, Color{1, 1, 1, 1}));
    {
        ScopedLogCapture capture;
        // Destination x 4 is one past the last column of a 4 wide texture, so nothing of the
        // rectangle fits.
        texture->ReadPixels(QuarnEngine::Rect(0, 0, 4, 4), 4, 0, false);
        EXPECT_EQ(capture.CountContaining("Trying to read pixels out of bounds"), 1u);
        texture->ReadPixels(QuarnEngine::Rect(0, 0, -1, 4), 0, 0, false);
        EXPECT_EQ(capture.CountContaining("Negative read pixels rectangle width"), 1u);
        // Both refusals must leave the white pixels as they were.
        EXPECT_EQ((*texture->GetPixels())[0].r, 1.0f);
    }
    ScopedNullGfxDevice device;
    {
        // Reading the back buffer outside a frame warns and reads on.
        RenderTargetSetup backBuffer;
        backBuffer.color[0] = device.Device().GetBackBufferColorSurface();
        backBuffer.colorCount = 1;
        device.Device().SetRenderTargets(backBuffer);
        ScopedLogCapture capture;
        // Writes one pixel to column 0 of row 3, which is index 3 * 4 + 0 = 12 in the array read
        // back below.
        texture->ReadPixels(QuarnEngine::Rect(0, 0, 1, 1), 0, 3, false);
        EXPECT_EQ(capture.CountContaining("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."), 1u);
        EXPECT_EQ((*texture->GetPixels())[12].r, 0.0f);
    }
    // 100 wide from x 2: columns 2 and 3 of row 0 read the target's zeros.
    texture->ReadPixels(QuarnEngine::Rect(0, 0, 100, 1), 2, 0, false);
    KavexArrayOf<Color>* pixels = texture->GetPixels();
    // Column 1 lies left of the destination and index 4 starts row 1. Both must stay white: a
    // source cut wrongly would spill over into the next row.
    EXPECT_EQ((*pixels)[1].r, 1.0f);
    EXPECT_EQ((*pixels)[2].r, 0.0f);
    EXPECT_EQ((*pixels)[3].r, 0.0f);
    EXPECT_EQ((*pixels)[4].r, 1.0f);
}

TEST_F(TextureApiTest, SettingsReapplyOnlyOnChangeAndTheSizeIsFixed)
{
    ScopedNullGfxDevice device;
    QuarnEngine::Texture2DApi* texture = Make(8, 4);
    QuarnEngine::TextureApi* base = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(texture));
    // Switched on after the creation, so only the setters below are counted.
    device.Device().SetLogging(true);
    // Writes back the value the texture already has, which must not reach the device.
    base->set_anisoLevel(Native(texture)->GetTextureSettings().anisoLevel);
    EXPECT_EQ(CountCalls(device.Device(), GfxDeviceOp::kSetTextureParams), 0);
    base->set_anisoLevel(9);
    base->set_wrapMode(1);
    EXPECT_EQ(CountCalls(device.Device(), GfxDeviceOp::kSetTextureParams), 2);
    EXPECT_EQ(base->get_wrapMode(), 1);
    // The single wrap mode sets the third axis too, though a 2D texture has no use for it.
    EXPECT_EQ(Native(texture)->GetTextureSettings().wrapW, 1);
    // One over the size: 1/8 and 1/4, both exact in a float, so plain equality is enough.
    EXPECT_EQ(base->get_texelSize().x, 0.125f);
    EXPECT_EQ(base->get_texelSize().y, 0.25f);
    int32_t width = 16;
    // The setter exists on the base class but raises, so it is invoked through the runtime, and
    // the width has to stay 8 afterwards.
    EXPECT_EQ(CallManaged(ManagedMethod(GraphicsScriptClass("Texture"), "set_width", 1), texture, {&width}).exception,
              "NotImplementedException");
    EXPECT_EQ(base->get_width(), 8);
}
TEST_F(TextureApiTest, BilinearSamplesFollowTheWrapModeAndRawDataCoversTheMipChain)
{
    QuarnEngine::Texture2DApi* texture = Make(2, 1, 4, false);
    KavexArrayOf<Color>* pixels = NewValueArray<Color>(2);
    (*pixels)[0] = Color{0, 0, 0, 1};
    (*pixels)[1] = Color{1, 1, 1, 1};
    // Two texels, black then white. At u 0.25 the sample lies at 0.25 * 2 = 0.5, halfway between
    // them. At 0.75 it lies at 1.5, between the white texel and whatever the wrap mode puts after
    // it.
    texture->SetPixels(pixels);
    QuarnEngine::TextureApi* base = QuarnEngine::Api(static_cast<QuarnEngine::Texture*>(texture));
    // Samples at u × width, no half-texel offset.
    EXPECT_NEAR(texture->GetPixelBilinear(0.25f, 0.0f).r, 0.5f, 0.003f);
    // Repeat reaches across the edge to the black texel; clamp stays white.
    EXPECT_NEAR(texture->GetPixelBilinear(0.75f, 0.0f).r, 0.5f, 0.003f);
    base->set_wrapMode(1);
    EXPECT_NEAR(texture->GetPixelBilinear(0.75f, 0.0f).r, 1.0f, 0.003f);

    // 2x2 plus 1x1 are 5 texels of 4 bytes each: 20 bytes for the whole chain.
    QuarnEngine::Texture2DApi* chain = Make(2, 2, 4, true);
    EXPECT_EQ(chain->GetRawTextureData()->Length(), 20u);
    chain->Apply(false, true);
    ScopedLogCapture capture;
    // Unlike `GetPixels`, raw data of an unreadable texture raises nothing: the script gets an
    // empty array and the log gets the reason.
    EXPECT_EQ(chain->GetRawTextureData()->Length(), 0u);
    EXPECT_EQ(capture.CountContaining("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player"), 1u);
}
TEST_F(TextureApiTest, CubemapsAndVolumesCheckTheirSizesAgainstTheDevice)
{
    // Linear space is what makes the cubemap's format worth checking: a 2D texture of format 4
    // gets graphics format 4 here, the cubemap keeps 8.
    UseLinearColorSpace();
    auto* cube = static_cast<QuarnEngine::CubemapApi*>(KavexObjectNew(GraphicsScriptClass("Cubemap")));
    cube->ctorChain(64, 4, false);
    ASSERT_NE(cube->m_CachedPtr, nullptr);
    const Cubemap* native = static_cast<Cubemap*>(cube->m_CachedPtr);
    // Cubemaps from a texture format are linear even in linear space.
    EXPECT_EQ(native->GetGraphicsFormat(), 8u);
    EXPECT_EQ(native->GetImageCount(), 6);
    EXPECT_EQ(native->GetStoredMipCount(), 1);

    // The texture-format constructors with a mipChain flag: (sizes..., format, mipChain).
    struct Case
    {
        const char* className;
        // Of variable length because a cubemap array takes two sizes and the other classes three;
        // the parameter count follows from it.
        std::vector<int32_t> sizes;
        int32_t nth; // among the constructors of that parameter count
        int32_t format;
        const char* logged;
        const char* exceptionMessage; // "" when it is made
    };
    // Each refused row breaks one limit. For the cubemap array it is 341 because each cubemap has
    // six faces: 341 * 6 = 2046 still fits 2048 layers, 342 * 6 = 2052 does not.
    const Case cases[] = {
        {"Texture3D", {4096, 4, 4}, 3, 4, "Texture3D has out of range width / height / depth (4096x4x4, max allowed 2048)",
         "Failed to create texture because of invalid parameters."},
        {"Texture3D", {4, 4, 4}, 3, 10, "Texture3D does not support compressed formats (format 97)",
         "Failed to create texture because of invalid parameters."},
        {"Texture2DArray", {8, 8, 3000}, 2, 4, "Texture2DArray has out of range depth (got 3000 max supported 2048)",
         "Failed to create 2D array texture because of invalid parameters."},
        {"CubemapArray", {8, 400}, 2, 4, "TextureCubeArray has out of range cubemap count (got 400 max supported 341)",
         "Failed to create cubemap array texture because of invalid parameters."},
        {"Texture2DArray", {8, 8, 3}, 2, 4, "", ""},
    };
    for (const Case& c : cases)
    {
        KavexObject* wrapper = KavexObjectNew(GraphicsScriptClass(c.className));
        std::vector<int32_t> values = c.sizes;
        // The format has to be appended before addresses are taken below, since growing the vector
        // could move its elements and leave the argument pointers dangling.
        values.push_back(c.format);
        bool mipChain = true;
        std::vector<void*> arguments;
        for (int32_t& value : values)
            arguments.push_back(&value);
        arguments.push_back(&mipChain);
        // Eight slots are ample: the longest call has three sizes, the format and the mip flag,
        // five in all.
        void* slots[8] = {};
        for (size_t i = 0; i < arguments.size(); ++i)
            slots[i] = arguments[i];
        KavexMethod* constructor = ManagedMethod(GraphicsScriptClass(c.className), ".ctor", int32_t(arguments.size()), c.nth);
        ScopedLogCapture capture;
        const size_t before = TextureCount();
        // The runtime hands a raised exception back through this pointer; null afterwards means
        // that the constructor completed.
        KavexObject* thrown = nullptr;
        KavexRuntimeInvoke(constructor, wrapper, slots, &thrown);
        void* native = static_cast<QuarnEngine::Object*>(wrapper)->m_CachedPtr;
        if (!*c.exceptionMessage)
        {
            EXPECT_EQ(thrown, nullptr);
            ASSERT_NE(native, nullptr);
            // 8x8 has levels 8, 4, 2 and 1. The cast fits because the one row that succeeds is a
            // `Texture2DArray`; a successful row of another class would need its own checks here.
            EXPECT_EQ(static_cast<Texture2DArray*>(native)->GetStoredMipCount(), 4);
            EXPECT_EQ(static_cast<Texture2DArray*>(native)->GetDepth(), 3);
            continue;
        }
        EXPECT_EQ(capture.CountContaining(c.logged), 1u) << c.logged;
        EXPECT_EQ(native, nullptr) << c.logged;
        EXPECT_EQ(TextureCount(), before) << "a refused " << c.className << " is destroyed";
        ASSERT_NE(thrown, nullptr) << c.logged;
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(thrown)->m_Message), core::string(c.exceptionMessage));
    }
}
} // namespace TextureScriptTests
