/*
 * Keeps the main display's surface for a render plug-in and lets one delegate stand for several.
 * The array delegate holds copied pointers; apart from MainDisplayInited, its overrides wrap the
 * call in a small lambda, which Forward runs on the elements in array order after asking their
 * Implements. The array has to be set before MainDisplayInited if its elements are to get the
 * surface, since SetDelegateArray does not pass on a surface received earlier.
 */
#include "Classes/RenderPluginDelegate.h"

void RenderPluginDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

void RenderPluginArrayDelegate::SetDelegateArray(RenderPluginDelegate* const* delegates, size_t count)
{
    // Replaces the old list instead of adding to it. The pointers are copied, so the caller's
    // array may go afterwards, and a count of 0 leaves nobody to forward to.
    m_DelegateArray.clear();
    m_DelegateArray.insert(m_DelegateArray.end(), delegates, count);
}

template <class Send>
void RenderPluginArrayDelegate::Forward(Call call, Send send) const
{
    for (RenderPluginDelegate* element : m_DelegateArray)
    {
        // Null slots are allowed and skipped.
        if (element && element->Implements(call))
            send(*element);
    }
}

void RenderPluginArrayDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    // The base call stores the surface and registers this object, so both are done before the
    // first element runs.
    RenderPluginDelegate::MainDisplayInited(surface);
    // Every delegate has this call.
    for (RenderPluginDelegate* element : m_DelegateArray)
    {
        if (element)
            element->MainDisplayInited(surface);
    }
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    Forward(kOnBeforeMainDisplaySurfaceRecreate, [params](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward(kOnFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const ShellNotification& n)
{
    Forward(kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const ShellNotification& n)
{
    Forward(kWillResignActive, [&n](RenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const ShellNotification& n)
{
    Forward(kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const ShellNotification& n)
{
    Forward(kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const ShellNotification& n)
{
    Forward(kWillTerminate, [&n](RenderPluginDelegate& d) { d.WillTerminate(n); });
}
