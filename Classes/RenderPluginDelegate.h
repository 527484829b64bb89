#pragma once
// The delegate through which a render plug-in hears of the main display's
// surface and its rebuilds, and of the application's lifecycle.
#include <cstdint>
#include "Classes/LifeCycleListener.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QuarnDisplaySurfaceBase;
struct RenderingSurfaceParams;

class RenderPluginDelegate : public LifeCycleListener
{
public:
    // Keeps the surface and registers this object as a lifecycle listener.
    virtual void MainDisplayInited(QuarnDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) { (void)params; }
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    QuarnDisplaySurfaceBase* GetMainDisplaySurface() const { return mainDisplaySurface; }

protected:
    QuarnDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

// Hands each call on to the delegates of its array that implement it, in
// array order; it never hears of the launch's end itself.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    // The elements are not owned and must outlive this delegate's use.
    void SetDelegateArray(RenderPluginDelegate* const* delegates, size_t count);
    const dynamic_array<RenderPluginDelegate*>& GetDelegateArray() const { return m_DelegateArray; }

    bool Implements(Call call) const override { return call != kDidFinishLaunching; }
    void MainDisplayInited(QuarnDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const ShellNotification& notification) override;
    void WillResignActive(const ShellNotification& notification) override;
    void DidEnterBackground(const ShellNotification& notification) override;
    void WillEnterForeground(const ShellNotification& notification) override;
    void WillTerminate(const ShellNotification& notification) override;

private:
    template <class Send>
    void Forward(Call call, Send send) const;

    dynamic_array<RenderPluginDelegate*> m_DelegateArray{kMemDefault};
};
