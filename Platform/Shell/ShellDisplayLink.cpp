/*
 * Keeps the run loop's links in a fixed array, in the order they were added, and fires them from
 * Refresh. Links are not owned: each takes itself out when destroyed, so the array holds no dead
 * pointers. The preferred rate does not affect which links fire; GetRefreshRate only reports it
 * for pacing.
 */
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellOptionalMethod.h"

namespace
{
// A handful of links at most: the main view's, plus any a plug-in adds.
constexpr uint32_t kMaxLinks = 16;
ShellDisplayLink* gLinks[kMaxLinks];
uint32_t gLinkCount = 0;

ShellOptionalMethod<ShellDisplayLink::SetPreferredFramesPerSecondBody> gSetPreferredFramesPerSecond("10.0");

bool IsInRunLoop(const ShellDisplayLink* link)
{
    for (uint32_t i = 0; i < gLinkCount; ++i)
    {
        if (gLinks[i] == link)
            return true;
    }
    return false;
}

void RemoveFromRunLoop(const ShellDisplayLink* link)
{
    for (uint32_t i = 0; i < gLinkCount; ++i)
    {
        if (gLinks[i] != link)
            continue;
        // Closes the gap by shifting, not by swapping in the last link, which keeps the firing
        // order.
        for (uint32_t j = i + 1; j < gLinkCount; ++j)
            gLinks[j - 1] = gLinks[j];
        --gLinkCount;
        return;
    }
}
} // namespace

ShellDisplayLink::ShellDisplayLink(Callback callback, void* target) : m_Callback(callback), m_Target(target) {}

ShellDisplayLink::~ShellDisplayLink()
{
    Invalidate();
}

void ShellDisplayLink::AddToRunLoop()
{
    // Does nothing for an invalidated link, one already added, or when 16 links are present.
    if (m_Invalid || IsInRunLoop(this) || gLinkCount == kMaxLinks)
        return;
    gLinks[gLinkCount++] = this;
}

void ShellDisplayLink::Invalidate()
{
    m_Invalid = true;
    RemoveFromRunLoop(this);
}

void ShellDisplayLink::SetPreferredFramesPerSecond(int64_t framesPerSecond)
{
    if (gSetPreferredFramesPerSecond.IsNative())
        m_PreferredFramesPerSecond = framesPerSecond;
    else if (const SetPreferredFramesPerSecondBody body = gSetPreferredFramesPerSecond.GetAdded())
        body(*this, framesPerSecond);
}

bool ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond()
{
    return gSetPreferredFramesPerSecond.InstancesRespond();
}

void ShellDisplayLink::AddSetPreferredFramesPerSecond(SetPreferredFramesPerSecondBody body)
{
    gSetPreferredFramesPerSecond.Add(body);
}

uint32_t ShellDisplayLink::Refresh()
{
    // A target may invalidate links (its own among them) or add new ones:
    // only links present before the refresh, and still present, fire.
    ShellDisplayLink* links[kMaxLinks];
    // The callbacks below can change gLinks, so the loop walks a copy.
    const uint32_t count = gLinkCount;
    for (uint32_t i = 0; i < count; ++i)
        links[i] = gLinks[i];
    uint32_t fired = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        ShellDisplayLink* link = links[i];
        // The membership check comes first because a callback may have destroyed this link; until
        // it passes, the pointer is only compared. A paused link keeps its count.
        if (!IsInRunLoop(link) || link->m_Paused)
            continue;
        // With an interval of 3 the count reaches 1 and 2 on skipped refreshes, and the third
        // fires.
        if (++link->m_RefreshesSinceCall < link->m_FrameInterval)
            continue;
        link->m_RefreshesSinceCall = 0;
        link->m_Timestamp = ShellClockNow();
        // The link is not touched after this call, so its target may destroy it.
        link->m_Callback(*link, link->m_Target);
        ++fired;
    }
    return fired;
}

int64_t ShellDisplayLink::GetRefreshRate(int64_t screenMaximum)
{
    int64_t preferred = 0;
    for (uint32_t i = 0; i < gLinkCount; ++i)
    {
        if (gLinks[i]->m_PreferredFramesPerSecond > preferred)
            preferred = gLinks[i]->m_PreferredFramesPerSecond;
    }
    // With a screen maximum of 60, a preference of 30 gives 30, while 120 or none gives 60.
    return preferred > 0 && preferred < screenMaximum ? preferred : screenMaximum;
}

void ShellDisplayLink::ResetForTests()
{
    gLinkCount = 0;
    gSetPreferredFramesPerSecond.ResetForTests();
}
