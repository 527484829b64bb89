// Render passes on the base device: validation messages, the emulated load
// and store actions of each subpass, framebuffer inputs, the pass's order of
// operations and resolves; and the render-target validation.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GlobalShaderTextures.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Keeps every bound setup, clear and resolve.
class RenderPassRecordingDevice : public GfxDeviceNull
{
public:
    // Reached only by setups that SetRenderTargets lets through, so an empty list means the setup
    // was refused. The copy still points at the test's own surfaces, which must outlive it.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override { bound.push_back(setup); }
    void Clear(uint32_t flags, const ColorRGBAf* color, float depth, int32_t stencil) override
    {
        // A clear without a colour is kept as red -1, which sets it apart from a clear to black.
        clears.push_back({flags, color ? color->r : -1.0f, depth, stencil});
    }
    // Colour and depth resolves share one list, each with its source first.
    void ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override { resolves.push_back({src, dst}); }
    void ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst) override { resolves.push_back({src, dst}); }

    struct ClearCall
    {
        uint32_t flags;
        float red;
        float depth;
        int32_t stencil;
    };
    std::vector<RenderTargetSetup> bound;
    std::vector<ClearCall> clears;
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> resolves;
};

// The defaults give a colour surface with one sample and texture 0. A resolve surface isn't set
// here; tests that need one assign it themselves.
RenderSurfaceBase MakePassSurface(uint16_t width, uint16_t height, bool color = true, uint8_t samples = 1, TextureID texture = 0)
{
    RenderSurfaceBase surface;
    surface.width = width;
    surface.height = height;
    surface.colorSurface = color;
    surface.samples = samples;
    surface.textureID = texture;
    return surface;
}

// Clear value and mip, face and slice keep their defaults, so tests change them on the attachment
// after adding it to the setup.
RenderPassAttachment MakeAttachment(RenderSurfaceBase* surface, int32_t load, int32_t store)
{
    RenderPassAttachment attachment;
    attachment.surface = surface;
    attachment.loadAction = load;
    attachment.storeAction = store;
    return attachment;
}

// The numbers are indices into the setup's attachments, and their order gives the slot: outputs
// {0, 3} put attachment 3 in colour slot 1.
RenderSubPass MakeSubPass(std::initializer_list<int32_t> outputs, std::initializer_list<int32_t> inputs = {})
{
    RenderSubPass subPass;
    for (const int32_t output : outputs)
        subPass.colorOutputs.push_back(output);
    for (const int32_t input : inputs)
        subPass.inputs.push_back(input);
    return subPass;
}

std::vector<std::string> ErrorMessages(const ScopedLogCapture& capture)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.Entries())
        messages.push_back(entry.message);
    return messages;
}

// One device serves all cases, so each has to leave it outside a pass, either because the setup
// was refused or through EndRenderPass.
TEST(RenderPass, ValidationReportsTheFirstFaultAndBeginsNothing)
{
    RenderPassRecordingDevice device;
    RenderSurfaceBase square = MakePassSurface(1024, 1024);
    RenderSurfaceBase wide = MakePassSurface(1024, 768);
    // A surface of 0 by 0 takes no part in the size comparison. It neither causes a mismatch nor
    // serves as the size that others must match.
    RenderSurfaceBase unsized = MakePassSurface(0, 0);
    RenderSurfaceBase multisampled = MakePassSurface(1024, 1024, true, 4);
    RenderSurfaceBase depth = MakePassSurface(1024, 1024, false);
    struct Case
    {
        std::vector<RenderSurfaceBase*> attachments;
        std::vector<std::vector<int32_t>> outputs;
        // An index into the attachments, or -1 for a pass without depth.
        int32_t depthAttachment;
        const char* message; // null: valid
    };
    // The size to match is that of the first attachment that has one. With unsized, wide and
    // square surfaces that is 1024x768 from attachment 1, so the message blames attachment 2 and
    // not 1.
    const Case cases[] = {
        {{}, {{0}}, -1, "BeginRenderPass: No attachments specified"},
        {{&square}, {}, -1, "BeginRenderPass: No subpasses specified"},
        {{&square, nullptr}, {{0}}, -1, "BeginRenderPass: Attachment surface == NULL"},
        {{&square, &wide}, {{0}}, -1, "BeginRenderPass: Attachment resolutions must match: (1024x1024) vs (1024x768) in attachment 1"},
        {{&square, &unsized, &square}, {{0}}, -1, nullptr},
        {{&unsized, &wide, &square}, {{0}}, -1,
         "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (1024x1024) in attachment 2"},
        {{&square, &multisampled}, {{0}}, -1, "BeginRenderPass: Attachment AA sample counts must match"},
        {{&square, &depth}, {{0}}, 0, "BeginRenderPass: Cannot use color surface as depth attachment"},
        {{&square, &depth}, {{1}}, 1, "BeginRenderPass: Cannot use depth surface as color attachment"},
        {{&square, &depth}, {{0}, {0}}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        RenderPassSetup setup;
        for (RenderSurfaceBase* surface : c.attachments)
            setup.attachments.push_back(MakeAttachment(surface, kLoadActionLoad, kStoreActionStore));
        for (const std::vector<int32_t>& outputs : c.outputs)
        {
            RenderSubPass subPass;
            for (const int32_t output : outputs)
                subPass.colorOutputs.push_back(output);
            setup.subPasses.push_back(subPass);
        }
        setup.depthAttachment = c.depthAttachment;
        // Drops the binding left by an earlier valid case, which would otherwise make a refused
        // setup look as if it had been bound.
        device.bound.clear();
        ScopedLogCapture capture;
        device.BeginRenderPass(setup);
        if (c.message)
        {
            // Comparing the whole list also proves that validation stops after one message.
            EXPECT_EQ(ErrorMessages(capture), std::vector<std::string>{c.message});
            EXPECT_EQ(capture.Entry(0).file, "Runtime/GfxDevice/RenderPassSetup");
            EXPECT_EQ(device.GetCurrentSubPass(), -1);
            EXPECT_TRUE(device.bound.empty());
            continue;
        }
        // The condition keeps Entry(0) from being asked for when nothing was logged.
        EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : "");
        EXPECT_EQ(device.GetCurrentSubPass(), 0);
        // Beginning a pass binds its first subpass at once, without a call to NextSubPass.
        EXPECT_EQ(device.bound.size(), 1u);
        // Leaves the pass, so that the next case begins from the outside.
        device.EndRenderPass();
    }
}

TEST(RenderPass, EmulatedActionsFollowEachAttachmentsUse)
{
    // Attachment 0: cleared, written in subpasses 0 and 1, DontCare.
    // Attachment 1: DontCare store, written in 0, read as input in 1.
    // Attachment 2: depth, cleared, DontCare.
    // Attachment 3: written only in 1, Resolve store.
    RenderPassRecordingDevice device;
    RenderSurfaceBase first = MakePassSurface(64, 64, true, 1, 11);
    RenderSurfaceBase second = MakePassSurface(64, 64, true, 1, 12);
    RenderSurfaceBase depth = MakePassSurface(64, 64, false);
    RenderSurfaceBase fourth = MakePassSurface(64, 64, true, 1, 14);
    RenderPassSetup setup;
    setup.attachments.push_back(MakeAttachment(&first, kLoadActionClear, kStoreActionDontCare));
    // Element 0 is the red part for a colour attachment, seen again in the first recorded clear.
    setup.attachments.back().clearValue[0] = 0.25f;
    // Mip 2, face -1 and slice 3 must come out again as separate fields of the bound setup, taken
    // from the attachment in colour slot 0.
    setup.attachments.back().mipFaceSlice = PackMipFaceSlice(2, -1, 3);
    // The subpass input overrides this DontCare: subpass 0 has to store the attachment, or subpass
    // 1 would read lost contents.
    setup.attachments.push_back(MakeAttachment(&second, kLoadActionDontCare, kStoreActionDontCare));
    setup.attachments.push_back(MakeAttachment(&depth, kLoadActionClear, kStoreActionDontCare));
    // For the depth attachment, element 0 is the depth to clear to.
    setup.attachments.back().clearValue[0] = 1.0f;
    // Its clear has to wait for subpass 1, where it is first used, and not run when the pass
    // begins.
    setup.attachments.push_back(MakeAttachment(&fourth, kLoadActionClear, kStoreActionResolve));
    setup.subPasses.push_back(MakeSubPass({0, 1}));
    setup.subPasses.push_back(MakeSubPass({0, 3}, {1}));
    // Shows up as the extra subpass depth flag in the second bound setup; the first has the render
    // pass flag alone.
    setup.subPasses.back().depthFlag = 1;
    setup.depthAttachment = 2;

    FastPropertyName input0;
    input0.Init("_QuarnFBInput0");
    // Makes the check for 0 below mean that subpass 0 set no input, and not that an earlier test
    // left none.
    ClearGlobalShaderTexturesForTests();
    ScopedLogCapture capture;
    device.BeginRenderPass(setup);
    ASSERT_EQ(device.bound.size(), 1u);
    EXPECT_EQ(GetGlobalShaderTexture(input0), 0u);
    device.NextSubPass();
    ASSERT_EQ(device.bound.size(), 2u);
    EXPECT_EQ(GetGlobalShaderTexture(input0), 12u) << "subpass 1 reads attachment 1 as its input 0";

    // The references are taken once both subpasses are bound, since a growing vector may move its
    // elements. A later successful bind could leave them dangling.
    const RenderTargetSetup& pass0 = device.bound[0];
    EXPECT_EQ(pass0.colorCount, 2);
    EXPECT_EQ(pass0.color[0], &first);
    EXPECT_EQ(pass0.depth, &depth);
    EXPECT_EQ(pass0.flags, kRenderTargetFlagRenderPass);
    EXPECT_EQ(pass0.mipLevel, 2);
    EXPECT_EQ(pass0.cubemapFace, -1);
    EXPECT_EQ(pass0.depthSlice, 3);
    const RenderTargetSetup& pass1 = device.bound[1];
    EXPECT_EQ(pass1.flags, kRenderTargetFlagRenderPass | kRenderTargetFlagSubPassDepth);
    EXPECT_EQ(pass1.color[1], &fourth);

    struct Expected
    {
        const char* what;
        int32_t actual;
        int32_t expected;
    };
    // The first use takes the attachment's own load action and later uses load; the last use takes
    // its own store action and earlier uses store. For attachment 0 that gives clear and store in
    // subpass 0, then load and DontCare in subpass 1. A resolve counts as a store here, because
    // the contents are still needed when the pass ends.
    const Expected actions[] = {
        {"0 load in 0: cleared", pass0.colorLoad[0], kLoadActionClear},
        {"0 store in 0: written again later", pass0.colorStore[0], kStoreActionStore},
        {"0 load in 1: loaded, not cleared", pass1.colorLoad[0], kLoadActionLoad},
        {"0 store in 1: its last use", pass1.colorStore[0], kStoreActionDontCare},
        {"1 load in 0", pass0.colorLoad[1], kLoadActionDontCare},
        {"1 store in 0: read as input later", pass0.colorStore[1], kStoreActionStore},
        {"depth load in 0", pass0.depthLoad, kLoadActionClear},
        {"depth load in 1", pass1.depthLoad, kLoadActionLoad},
        {"depth store in 0", pass0.depthStore, kStoreActionStore},
        {"depth store in 1: the last", pass1.depthStore, kStoreActionDontCare},
        {"3 load in 1: its first use", pass1.colorLoad[1], kLoadActionClear},
        {"3 store in 1: resolved at the end", pass1.colorStore[1], kStoreActionStore},
    };
    for (const Expected& e : actions)
        EXPECT_EQ(e.actual, e.expected) << e.what;

    // One clear per subpass: the first covers colour and depth together, and the second has no
    // depth bit, as depth was already cleared.
    ASSERT_EQ(device.clears.size(), 2u);
    EXPECT_EQ(device.clears[0].flags, 7u) << "colour, depth and stencil";
    EXPECT_EQ(device.clears[0].red, 0.25f);
    EXPECT_EQ(device.clears[0].depth, 1.0f);
    EXPECT_EQ(device.clears[1].flags, 1u) << "only attachment 3's first use clears";

    // Past the last subpass: logged, and the pass still ends without an error.
    device.NextSubPass();
    // The extra call binds nothing, so subpass 1 stays the current one.
    EXPECT_EQ(device.bound.size(), 2u);
    EXPECT_EQ(ErrorMessages(capture), std::vector<std::string>{"NextSubPass: Already at the last subpass"});
    // Forgets the message just checked, so that the next comparison sees only what ending the pass
    // logs.
    capture.Clear();
    device.EndRenderPass();
    EXPECT_EQ(device.GetCurrentSubPass(), -1);
    // Attachment 3 asks for a resolve without a resolve surface.
    EXPECT_EQ(ErrorMessages(capture), std::vector<std::string>{"Error: Attempting to resolve render surface with no resolve target specified."});
    // The input texture was set globally and would otherwise still be visible to tests that run
    // later.
    ClearGlobalShaderTexturesForTests();
}

TEST(RenderPass, ResolvesOutsideAPassAndRenderTargetValidation)
{
    RenderPassRecordingDevice device;
    RenderSurfaceBase resolved = MakePassSurface(32, 32);
    RenderSurfaceBase multisampled = MakePassSurface(32, 32, true, 4);
    multisampled.resolveSurface = &resolved;
    RenderSurfaceBase single = MakePassSurface(32, 32);
    // Has a resolve target but a single sample, so the sample count is the only reason left to
    // refuse the resolve.
    single.resolveSurface = &resolved;
    RenderPassSetup setup;
    setup.attachments.push_back(MakeAttachment(&multisampled, kLoadActionLoad, kStoreActionStoreAndResolve));
    setup.subPasses.push_back(MakeSubPass({0}));
    {
        ScopedLogCapture capture;
        // Both calls come before any pass has begun, and each must log one message of its own.
        device.EndRenderPass();
        device.NextSubPass();
        EXPECT_EQ(ErrorMessages(capture), (std::vector<std::string>{"EndRenderPass: Not inside a renderpass", "NextSubPass: Not inside a renderpass"}));
        device.BeginRenderPass(setup);
        device.EndRenderPass();
        // Still the two messages from before, so the valid pass in between logged nothing.
        EXPECT_EQ(capture.Count(), 2u);
    }
    // StoreAndResolve leads to exactly one resolve, from the multisampled surface into the surface
    // it names.
    ASSERT_EQ(device.resolves.size(), 1u);
    EXPECT_EQ(device.resolves[0].first, &multisampled);
    EXPECT_EQ(device.resolves[0].second, &resolved);

    // Only the surface changes; the action and subpass stay, so the different outcome is due to
    // the surface.
    setup.attachments[0].surface = &single;
    {
        ScopedLogCapture capture;
        device.BeginRenderPass(setup);
        device.EndRenderPass();
        EXPECT_EQ(ErrorMessages(capture), std::vector<std::string>{"Error: Attempting to resolve a render surface that isn't antialiased."});
    }

    RenderSurfaceBase color = MakePassSurface(8, 8);
    RenderSurfaceBase depth = MakePassSurface(8, 8, false);
    // The passes above have bound targets through this same device, and the check for an empty
    // list needs them gone.
    device.bound.clear();
    ScopedLogCapture capture;
    // The depth field is left alone, so the colour slot holds the only wrong surface.
    RenderTargetSetup depthAsColor;
    depthAsColor.colorCount = 1;
    depthAsColor.color[0] = &depth;
    device.SetRenderTargets(depthAsColor);
    RenderTargetSetup colorAsDepth;
    colorAsDepth.colorCount = 1;
    // A proper colour surface in the colour slot leaves the depth slot as the only one to refuse.
    colorAsDepth.color[0] = &color;
    colorAsDepth.depth = &color;
    device.SetRenderTargets(colorAsDepth);
    // Both setups were turned down before reaching the recording override.
    EXPECT_TRUE(device.bound.empty());
    EXPECT_EQ(ErrorMessages(capture), (std::vector<std::string>{"SetRenderTargets: Cannot set a depth surface as a color render target",
                                                                "SetRenderTargets: Cannot set a color surface as a depth render target"}));
}
} // namespace
