// Render targets and render passes of the base device: validation, the kept
// pass description, and the emulation of passes through render-target setups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GlobalShaderTextures.h"
#include "Runtime/Utilities/LogAssert.h"

// Lives behind m_RenderPass. BeginRenderPass makes it for the first valid pass and later passes
// reuse it until DestroyRenderPassState, so the pass description no longer depends on the caller's
// setup.
struct RenderPassState
{
    RenderPassSetup setup;
    // One entry per subpass, at the same index as in setup.subPasses. BeginRenderPassImpl works
    // them out once and NextSubPassImpl looks them up by m_CurrentSubPass.
    dynamic_array<RenderSubPassActions> actions{kMemGfxDevice};
};

namespace
{
constexpr const char* kRenderPassSourceFile = "Runtime/GfxDevice/RenderPassSetup";
// First use of an attachment no subpass writes.
constexpr int32_t kNeverUsed = 0x7FFFFFF;
constexpr uint32_t kClearColorBit = 1;
// Depth and stencil are cleared together: a subpass that clears colour as well passes 1 | 6 = 7 to
// Clear.
constexpr uint32_t kClearDepthStencilBits = 2 | 4;

void LogRenderPassError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kRenderPassSourceFile, line));
}

// Compares as signed, so -1, which stands for no depth attachment, is not valid here; the caller
// tests for it first.
bool IsValidAttachmentIndex(const RenderPassSetup& setup, int32_t index)
{
    return index >= 0 && index < int32_t(setup.attachments.size());
}

// Logs the first fault of the pass; true when there is none.
bool ValidateRenderPass(const RenderPassSetup& setup)
{
    if (setup.attachments.empty())
    {
        LogRenderPassError("BeginRenderPass: No attachments specified", __LINE__);
        return false;
    }
    if (setup.subPasses.empty())
    {
        LogRenderPassError("BeginRenderPass: No subpasses specified", __LINE__);
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 0;
    // Checks every surface for null before the later loops read colorSurface through the same
    // pointers, so this loop has to stay first.
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (!surface)
        {
            LogRenderPassError("BeginRenderPass: Attachment surface == NULL", __LINE__);
            return false;
        }
        // The size and sample count to match come from the first attachment that has a size. With
        // 0x0, 1920x1080 and 1280x720, the first is skipped, the second becomes the reference and
        // the third fails.
        if (i == 0 || width == 0 || height == 0)
        {
            width = surface->width;
            height = surface->height;
            samples = surface->samples;
        }
        // A surface without a size is exempt from both the resolution and the sample count check.
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (surface->width != width || surface->height != height)
        {
            char message[160];
            std::snprintf(message, sizeof(message), "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                          width, height, int32_t(surface->width), int32_t(surface->height), int32_t(i));
            LogRenderPassError(message, __LINE__);
            return false;
        }
        if (surface->samples != samples)
        {
            LogRenderPassError("BeginRenderPass: Attachment AA sample counts must match", __LINE__);
            return false;
        }
    }
    if (setup.depthAttachment != -1)
    {
        // The index test comes first because the second operand indexes the attachments. An index
        // out of range is reported with the same message as a colour surface.
        if (!IsValidAttachmentIndex(setup, setup.depthAttachment) || setup.attachments[setup.depthAttachment].surface->colorSurface)
        {
            LogRenderPassError("BeginRenderPass: Cannot use color surface as depth attachment", __LINE__);
            return false;
        }
    }
    for (const RenderSubPass& subPass : setup.subPasses)
    {
        for (const int32_t output : subPass.colorOutputs)
        {
            if (!IsValidAttachmentIndex(setup, output) || !setup.attachments[output].surface->colorSurface)
            {
                LogRenderPassError("BeginRenderPass: Cannot use depth surface as color attachment", __LINE__);
                return false;
            }
        }
    }
    // Inputs past the attachments would read outside them.
    for (const RenderSubPass& subPass : setup.subPasses)
    {
        for (const int32_t input : subPass.inputs)
        {
            if (!IsValidAttachmentIndex(setup, input))
            {
                LogRenderPassError("BeginRenderPass: Input attachment index out of range", __LINE__);
                return false;
            }
        }
        // NextSubPassImpl fills one colour slot per output without a check of its own, so the
        // count has to be bounded here.
        if (subPass.colorOutputs.size() > size_t(kMaxColorAttachments))
        {
            LogRenderPassError("BeginRenderPass: Too many color attachments in a subpass", __LINE__);
            return false;
        }
    }
    return true;
}

// How the subpasses use one attachment, gathered by BeginRenderPassImpl over the whole pass before
// any action is chosen.
struct AttachmentUse
{
    // Starts at the largest value so that std::min takes the first writing subpass.
    int32_t firstUse = kNeverUsed;
    int32_t lastUse = 0;
    bool readAsInput = false;
};

// Clears or discards only up to the first use; later subpasses must load, or they would lose what
// earlier ones drew. An attachment cleared by the pass and written in subpasses 1 and 3 gets clear
// in 1 and, as 1 < 3, load in 3.
int32_t SubPassLoadAction(int32_t load, const AttachmentUse& use, int32_t subPass)
{
    if ((load == kLoadActionClear || load == kLoadActionDontCare) && use.firstUse < subPass)
        return kLoadActionLoad;
    return load;
}

int32_t SubPassStoreAction(int32_t store, const AttachmentUse& use, int32_t subPass)
{
    // Resolving waits for EndRenderPassImpl, so each subpass has to store the samples it will
    // read.
    if (store == kStoreActionResolve || store == kStoreActionStoreAndResolve)
        return kStoreActionStore;
    // Contents may be dropped only after the last write, and not at all if some subpass reads them
    // as input. Written in subpasses 1 and 3 and never read, the attachment is stored in 1 and
    // dropped in 3.
    if (store == kStoreActionDontCare)
        return use.lastUse <= subPass && !use.readAsInput ? kStoreActionDontCare : kStoreActionStore;
    return store;
}
} // namespace

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The clamp keeps the check within the colour slots; a negative count checks none. Empty slots
    // are accepted.
    const int32_t colorCount = std::clamp(setup.colorCount, 0, kMaxColorAttachments);
    for (int32_t i = 0; i < colorCount; ++i)
    {
        if (setup.color[i] && !setup.color[i]->colorSurface)
        {
            LogGfxDeviceError("SetRenderTargets: Cannot set a depth surface as a color render target", __LINE__);
            return;
        }
    }
    if (setup.depth && setup.depth->colorSurface)
    {
        LogGfxDeviceError("SetRenderTargets: Cannot set a color surface as a depth render target", __LINE__);
        return;
    }
    // Recorded only once both checks have passed, so a rejected setup leaves the active mip, face
    // and slice as they were.
    m_Flags.activeMipLevel = setup.mipLevel;
    m_Flags.activeCubemapFace = setup.cubemapFace;
    m_Flags.activeDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

// An invalid pass is logged and changes nothing: the kept setup and m_CurrentSubPass stay as they
// are, so no new pass begins.
void GfxDevice::BeginRenderPass(const RenderPassSetup& setup)
{
    if (!ValidateRenderPass(setup))
        return;
    if (!m_RenderPass)
        m_RenderPass = new (AllocateMemory(sizeof(RenderPassState), alignof(RenderPassState), kMemGfxDevice, 0, kRenderPassSourceFile,
                                           __LINE__)) RenderPassState();
    // The caller may hand back the setup it got from GetRenderPass, which needs no copy onto
    // itself.
    if (&setup != &m_RenderPass->setup)
        m_RenderPass->setup = setup;
    m_DepthAttachmentIndex = setup.depthAttachment;
    // Has to be set before BeginRenderPassImpl, which ends in NextSubPassImpl and binds the
    // subpass this index names.
    m_CurrentSubPass = 0;
    BeginRenderPassImpl(m_RenderPass->setup);
}

void GfxDevice::NextSubPass()
{
    if (m_CurrentSubPass == -1)
    {
        LogRenderPassError("NextSubPass: Not inside a renderpass", __LINE__);
        return;
    }
    ++m_CurrentSubPass;
    if (m_CurrentSubPass < int32_t(m_RenderPass->setup.subPasses.size()))
        NextSubPassImpl();
    else
    {
        // Holds the index at the subpass count, however often this is called. With two subpasses,
        // a call in subpass 1 gives 2, logs and binds nothing; the pass is still open, so
        // EndRenderPass works.
        m_CurrentSubPass = int32_t(m_RenderPass->setup.subPasses.size());
        LogRenderPassError("NextSubPass: Already at the last subpass", __LINE__);
    }
}

void GfxDevice::EndRenderPass()
{
    if (m_CurrentSubPass == -1)
    {
        LogRenderPassError("EndRenderPass: Not inside a renderpass", __LINE__);
        return;
    }
    // Runs while the pass still counts as open; -1 afterwards makes NextSubPass and EndRenderPass
    // refuse until the next begin.
    EndRenderPassImpl();
    m_CurrentSubPass = -1;
}

// Null until a first valid pass has begun. After EndRenderPass it still returns the last setup, so
// a result other than null does not mean that a pass is open.
const RenderPassSetup* GfxDevice::GetRenderPass() const
{
    return m_RenderPass ? &m_RenderPass->setup : nullptr;
}

void GfxDevice::DestroyRenderPassState()
{
    if (!m_RenderPass)
        return;
    // The state was built by placement new in memory from AllocateMemory, so the destructor is
    // called by hand and the memory returned under the same label.
    m_RenderPass->~RenderPassState();
    FreeMemory(m_RenderPass, kMemGfxDevice);
    m_RenderPass = nullptr;
}

// Emulates the pass with one render-target setup per subpass: first it finds where each attachment
// is used, then it turns the pass-wide load and store actions into actions per subpass, and last
// it binds subpass 0. The indices are used unchecked, relying on ValidateRenderPass.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    const int32_t subPassCount = int32_t(setup.subPasses.size());
    dynamic_array<AttachmentUse> uses(setup.attachments.size(), AttachmentUse(), kMemTempAlloc);
    // NextSubPassImpl binds the depth attachment in every subpass, so its use spans the whole
    // pass: with three subpasses, 0 to 2.
    if (setup.depthAttachment != -1)
    {
        uses[setup.depthAttachment].firstUse = 0;
        uses[setup.depthAttachment].lastUse = subPassCount - 1;
    }
    for (int32_t i = 0; i < subPassCount; ++i)
    {
        // Reading does not move firstUse or lastUse; it only keeps the contents from being
        // dropped.
        for (const int32_t input : setup.subPasses[i].inputs)
            uses[input].readAsInput = true;
        for (const int32_t output : setup.subPasses[i].colorOutputs)
        {
            uses[output].firstUse = std::min(uses[output].firstUse, i);
            uses[output].lastUse = std::max(uses[output].lastUse, i);
        }
    }
    dynamic_array<RenderSubPassActions>& actions = m_RenderPass->actions;
    actions.resize(size_t(subPassCount));
    for (int32_t i = 0; i < subPassCount; ++i)
    {
        RenderSubPassActions& subPassActions = actions[i];
        // The entries are reused from pass to pass, so the lists have to be emptied or the new
        // actions would land behind old ones.
        subPassActions.colorLoad.clear();
        subPassActions.colorStore.clear();
        for (const int32_t output : setup.subPasses[i].colorOutputs)
        {
            const RenderPassAttachment& attachment = setup.attachments[output];
            subPassActions.colorLoad.push_back(SubPassLoadAction(attachment.loadAction, uses[output], i));
            subPassActions.colorStore.push_back(SubPassStoreAction(attachment.storeAction, uses[output], i));
        }
        if (setup.depthAttachment != -1)
        {
            const RenderPassAttachment& depth = setup.attachments[setup.depthAttachment];
            subPassActions.depthLoad = SubPassLoadAction(depth.loadAction, uses[setup.depthAttachment], i);
            subPassActions.depthStore = SubPassStoreAction(depth.storeAction, uses[setup.depthAttachment], i);
        }
    }
    NextSubPassImpl();
}

// Binds the subpass at m_CurrentSubPass, clears what its actions ask for and publishes its inputs
// as global textures. The index must be below the subpass count and the actions already filled in.
void GfxDevice::NextSubPassImpl()
{
    const RenderPassSetup& pass = m_RenderPass->setup;
    const RenderSubPass& subPass = pass.subPasses[m_CurrentSubPass];
    const RenderSubPassActions& actions = m_RenderPass->actions[m_CurrentSubPass];
    RenderTargetSetup targets;
    targets.colorCount = int32_t(subPass.colorOutputs.size());
    targets.cubemapFace = 0;
    targets.flags = kRenderTargetFlagRenderPass;
    uint32_t clearFlags = 0;
    ColorRGBAf clearColor(0, 0, 0, 0);
    float clearDepth = 0;
    int32_t clearStencil = 0;
    for (int32_t i = 0; i < targets.colorCount; ++i)
    {
        const RenderPassAttachment& attachment = pass.attachments[subPass.colorOutputs[i]];
        targets.color[i] = attachment.surface;
        targets.colorLoad[i] = uint8_t(actions.colorLoad[i]);
        targets.colorStore[i] = uint8_t(actions.colorStore[i]);
        if (actions.colorLoad[i] == kLoadActionClear)
        {
            clearColor = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2], attachment.clearValue[3]);
            clearFlags |= kClearColorBit;
        }
        // The setup has a single mip, face and slice for all its targets, taken from the first
        // colour output.
        if (i == 0)
        {
            targets.mipLevel = GetPackedMipLevel(attachment.mipFaceSlice);
            targets.cubemapFace = GetPackedCubemapFace(attachment.mipFaceSlice);
            targets.depthSlice = GetPackedDepthSlice(attachment.mipFaceSlice);
        }
    }
    if (pass.depthAttachment != -1)
    {
        const RenderPassAttachment& depth = pass.attachments[pass.depthAttachment];
        targets.depth = depth.surface;
        targets.depthLoad = uint8_t(actions.depthLoad);
        targets.depthStore = uint8_t(actions.depthStore);
        if (actions.depthLoad == kLoadActionClear)
        {
            clearDepth = depth.clearValue[0];
            // The stencil value is stored as raw integer bits in this slot, so the bytes are
            // copied; converting the number would change it.
            std::memcpy(&clearStencil, &depth.clearValue[1], sizeof(clearStencil));
            clearFlags |= kClearDepthStencilBits;
        }
        if (subPass.depthFlag)
            targets.flags |= kRenderTargetFlagSubPassDepth;
    }
    // Clear names no target, so the subpass's surfaces have to be bound before it runs.
    SetRenderTargets(targets);
    if (clearFlags)
        Clear(clearFlags, &clearColor, clearDepth, clearStencil);
    // Inputs go to shader names by position, the first input to m_FBInputNames[0]; those beyond
    // the last name are not bound.
    for (size_t i = 0; i < subPass.inputs.size() && i < size_t(kFBInputNameCount); ++i)
        SetGlobalShaderTexture(m_FBInputNames[i], pass.attachments[subPass.inputs[i]].surface->textureID);
}

// Does the resolves that SubPassStoreAction put off. An attachment that cannot be resolved is
// logged and skipped, and the others are still resolved.
void GfxDevice::EndRenderPassImpl()
{
    for (const RenderPassAttachment& attachment : m_RenderPass->setup.attachments)
    {
        if (attachment.storeAction != kStoreActionResolve && attachment.storeAction != kStoreActionStoreAndResolve)
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        if (!surface || !surface->resolveSurface)
        {
            LogRenderPassError("Error: Attempting to resolve render surface with no resolve target specified.", __LINE__);
            continue;
        }
        if (surface->samples <= 1)
        {
            LogRenderPassError("Error: Attempting to resolve a render surface that isn't antialiased.", __LINE__);
            continue;
        }
        if (surface->colorSurface)
            ResolveColorSurface(surface, surface->resolveSurface);
        else
            ResolveDepthSurface(surface, surface->resolveSurface);
    }
}
