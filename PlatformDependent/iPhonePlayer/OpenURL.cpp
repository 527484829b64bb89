#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/LogAssert.h"

void OpenURLInSystem(const char* url)
{
    core::string message("Opening URL: ", kMemTempAlloc);
    message += url ? url : "";
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeLog, "PlatformDependent/iPhonePlayer/OpenURL", __LINE__));
}
