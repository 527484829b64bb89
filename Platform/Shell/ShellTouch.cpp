/*
 * Keeps touch objects, the counted sets that hold them, and the one view that receives them. A
 * touch is created at its first location, updated for later events, gathered into sets and
 * delivered by phase to the current touch view. Each set holds one reference per member, so a
 * touch lives at least as long as its membership.
 */
#include "Platform/Shell/ShellTouch.h"
#include <algorithm>
#include "Platform/Shell/ShellView.h"

namespace
{
ShellView* gShellTouchView = nullptr;
} // namespace

ShellTouch* ShellTouch::Create(ShellView* view, ShellPoint location, double timestamp, int32_t tapCount)
{
    return NewThreadShared<ShellTouch>(kMemDefault, __FILE__, __LINE__, view, location, timestamp, tapCount);
}

ShellTouch::ShellTouch(MemLabelId label, ShellView* view, ShellPoint location, double timestamp, int32_t tapCount)
    : ThreadSharedObject(label), m_View(view), m_Location(location), m_PreviousLocation(location), m_Timestamp(timestamp), m_TapCount(tapCount)
{
}

void ShellTouch::SetStylus(double force, double maximumPossibleForce, double azimuthAngle, double altitudeAngle)
{
    m_Type = kShellTouchStylus;
    m_Force = force;
    m_MaximumPossibleForce = maximumPossibleForce;
    m_AzimuthAngle = azimuthAngle;
    m_AltitudeAngle = altitudeAngle;
}

void ShellTouch::Update(int32_t phase, ShellPoint location, double timestamp)
{
    m_Phase = phase;
    // Must precede the new location, or the previous one would be lost.
    m_PreviousLocation = m_Location;
    m_Location = location;
    m_Timestamp = timestamp;
}

ShellTouchSet::~ShellTouchSet()
{
    Clear();
}

void ShellTouchSet::Add(ShellTouch* touch)
{
    // A second Add takes no second reference, which matches the single Release in Remove and
    // Clear.
    if (!touch || Contains(touch))
        return;
    touch->Retain();
    m_Touches.push_back(touch);
}

void ShellTouchSet::Remove(ShellTouch* touch)
{
    auto at = std::find(m_Touches.begin(), m_Touches.end(), touch);
    if (at == m_Touches.end())
        return;
    // Erased before the release, which may destroy the touch and would leave a dead pointer in the
    // set.
    m_Touches.erase(at);
    touch->Release();
}

bool ShellTouchSet::Contains(const ShellTouch* touch) const
{
    return std::find(m_Touches.begin(), m_Touches.end(), touch) != m_Touches.end();
}

void ShellTouchSet::Clear()
{
    for (ShellTouch* touch : m_Touches)
        touch->Release();
    m_Touches.clear();
}

void ShellSetTouchView(ShellView* view)
{
    gShellTouchView = view;
}

ShellView* ShellGetTouchView()
{
    return gShellTouchView;
}

void ShellDeliverTouches(int32_t phase, const ShellTouchSet& touches, const ShellEvent& event)
{
    ShellView* view = gShellTouchView;
    // An empty set makes no call, so a view's handlers get at least one touch.
    if (!view || touches.GetCount() == 0)
        return;
    switch (phase)
    {
        case kShellTouchBegan:
            view->TouchesBegan(&touches, &event);
            break;
        case kShellTouchMoved:
            view->TouchesMoved(&touches, &event);
            break;
        case kShellTouchEnded:
            view->TouchesEnded(&touches, &event);
            break;
        case kShellTouchCancelled:
            view->TouchesCancelled(&touches, &event);
            break;
        // The stationary phase ends up here and is not delivered.
        default:
            break;
    }
}
