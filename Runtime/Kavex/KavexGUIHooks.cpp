/*
 * Keeps one copy of the installed GUI hooks, so the caller's table need not outlive
 * SetKavexGUIHooks; the getter answers null while none are set.
 */
#include "Runtime/Kavex/KavexGUIHooks.h"

namespace
{
KavexGUIHooks gKavexGUIHooks;
bool gKavexGUIHooksSet = false;
} // namespace

void SetKavexGUIHooks(const KavexGUIHooks* hooks)
{
    gKavexGUIHooksSet = hooks != nullptr;
    gKavexGUIHooks = hooks ? *hooks : KavexGUIHooks{};
}

const KavexGUIHooks* GetKavexGUIHooks()
{
    return gKavexGUIHooksSet ? &gKavexGUIHooks : nullptr;
}
