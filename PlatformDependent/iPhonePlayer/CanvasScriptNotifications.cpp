// The canvas manager's call into the scripts before the canvases render, through the UI module's
// generated class table (which the module itself cannot include).
#include "Modules/UI/CanvasManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "artifacts/iOS/codegenerator/UIScriptingClasses.h"

namespace
{
// A missing method was reported by the table when the domain was set up; the canvases update
// without it. An exception is logged by the invocation and does not stop the step.
void SendWillRenderCanvasesToScripts()
{
    ScriptingMethodPtr method = GetUIScriptingClasses()->Canvas_SendWillRenderCanvases;
    if (!method)
        return;
    ScriptingInvocation(nullptr, method).Invoke();
}

void InstallCanvasScriptNotifications(void*)
{
    UI::SetWillRenderCanvasesNotifier(&SendWillRenderCanvasesToScripts);
}

void RemoveCanvasScriptNotifications(void*)
{
    if (UI::GetWillRenderCanvasesNotifier() == &SendWillRenderCanvasesToScripts)
        UI::SetWillRenderCanvasesNotifier(nullptr);
}
} // namespace

static StaticInitCleanupEntry gCanvasScriptNotificationsStaticInit(&InstallCanvasScriptNotifications,
                                                                   &RemoveCanvasScriptNotifications, 0);
