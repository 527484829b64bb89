/*
 * Hands a web address to the desktop's opener process, or only logs it while no window is shown.
 * OpenURLInSystem tests the window flag first, then the scheme and control characters, and only
 * then calls SpawnOpener, which blocks until the child ends. A headless call, a refusal and a
 * failed start each leave one log entry; a successful open leaves none.
 */
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include "PlatformDependent/iPhonePlayer/LoggedURL.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

extern char** environ;

namespace
{
constexpr const char* kOpenURLSource = "PlatformDependent/iPhonePlayer/OpenURL";
constexpr const char* kOpener = "xdg-open";
bool gHasWindow = false;

// Messages name the address by URLForLog only, with the line that logs them.
void LogOpenURL(const core::string& message, int32_t mode, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kOpenURLSource, line));
}

bool HasWebScheme(const char* url)
{
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

bool HasControlCharacters(const char* url)
{
    for (const char* c = url; *c; ++c)
    {
        // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
        // characters, where char is signed.
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return true;
    }
    return false;
}

// Starts the opener and waits for it: it hands the address to the desktop's
// browser and ends at once.
void SpawnOpener(const char* url)
{
    char opener[] = "xdg-open";
    char* arguments[] = {opener, const_cast<char*>(url), nullptr};
    pid_t child = 0;
    // The error number is the return value, not errno, which is why the message uses
    // strerror(result).
    const int result = posix_spawnp(&child, kOpener, nullptr, nullptr, arguments, environ);
    if (result != 0)
    {
        LogOpenURL(Format("Could not open URL %s: %s could not be started: %s", URLForLog(url).c_str(), kOpener, strerror(result)), kLogModeError, __LINE__);
        return;
    }
    int status = 0;
    // A signal can interrupt the wait; trying again makes sure the child is reaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        LogOpenURL(Format("Could not open URL %s: %s failed (status %d)", URLForLog(url).c_str(), kOpener, WIFEXITED(status) ? WEXITSTATUS(status) : -1),
                   kLogModeError, __LINE__);
}
} // namespace

void OpenURLInSystem(const char* url)
{
    // Null becomes an empty address, which the scheme test refuses.
    const char* address = url ? url : "";
    if (!gHasWindow)
    {
        LogOpenURL(Format("Opening URL: %s", URLForLog(address).c_str()), kLogModeLog, __LINE__);
        return;
    }
    if (!HasWebScheme(address) || HasControlCharacters(address))
    {
        LogOpenURL(Format("Not opening URL %s: only http and https addresses are opened", URLForLog(address).c_str()), kLogModeWarningWithFileLine, __LINE__);
        return;
    }
    SpawnOpener(address);
}

void SetOpenURLHasWindow(bool hasWindow)
{
    gHasWindow = hasWindow;
}

bool GetOpenURLHasWindow()
{
    return gHasWindow;
}
