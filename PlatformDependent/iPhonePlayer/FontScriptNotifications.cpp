// The native font's call into the scripts after it rebuilt a glyph texture, through the text
// rendering module's generated class table (which the module itself cannot include).
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "artifacts/iOS/codegenerator/TextRenderingScriptingClasses.h"

namespace
{
// A missing method was reported by the table when the domain was set up; the font rebuilds
// without telling anyone. An exception is logged by the invocation.
void SendFontTextureRebuiltToScripts(TextRendering::Font& font)
{
    ScriptingMethodPtr method = GetTextRenderingScriptingClasses()->Font_InvokeTextureRebuilt_Internal;
    if (!method)
        return;
    ScriptingInvocation invocation(nullptr, method);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(&font));
    invocation.Invoke();
}

void InstallFontScriptNotifications(void*)
{
    TextRendering::SetFontTextureRebuiltCallback(&SendFontTextureRebuiltToScripts);
}

void RemoveFontScriptNotifications(void*)
{
    TextRendering::SetFontTextureRebuiltCallback(nullptr);
}
} // namespace

static StaticInitCleanupEntry gFontScriptNotificationsStaticInit(&InstallFontScriptNotifications, &RemoveFontScriptNotifications, 0);
