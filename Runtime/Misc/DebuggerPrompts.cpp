/*
 * Shows each debugger prompt when its setting asks for it, and remembers that in two independent
 * flags which only the test reset clears.
 */
#include "Runtime/Misc/DebuggerPrompts.h"
#include <cstdlib>
#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"

namespace
{
constinit const BootConfigBoolOption gWaitForNativeDebugger("wait-for-native-debugger", false);
constinit const BootConfigBoolOption gWaitForManagedDebugger("wait-for-managed-debugger", false);
constexpr const char* kAttachDebuggerVariable = "QUARN_GIVE_CHANCE_TO_ATTACH_DEBUGGER";

bool gNativePromptShown = false;
bool gManagedPromptShown = false;
} // namespace

void WaitForNativeDebugger()
{
    if (gNativePromptShown || !gWaitForNativeDebugger.Get())
        return;
    ShowBlockingAlert("You can attach a native debugger now if you want");
    // Set only after the alert call returns; a call that finds the option off leaves the flag
    // clear, so a later call can still prompt.
    gNativePromptShown = true;
}

void WaitForManagedDebugger()
{
    if (gManagedPromptShown)
        return;
    // An empty variable still counts as set; the boot option is read only when the variable is
    // absent.
    if (std::getenv(kAttachDebuggerVariable) == nullptr && !gWaitForManagedDebugger.Get())
        return;
    ShowBlockingAlert("You can attach a managed debugger now if you want");
    gManagedPromptShown = true;
}

void ResetDebuggerPromptsForTests()
{
    gNativePromptShown = false;
    gManagedPromptShown = false;
}
