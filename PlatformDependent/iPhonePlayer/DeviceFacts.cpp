#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include <sys/utsname.h>
#include <unistd.h>
#include <cstdio>

namespace
{
constexpr size_t kFactLength = 256;

struct DeviceFacts
{
    char name[kFactLength] = {};
    char model[kFactLength] = {};
    bool hasName = false;
    bool hasModel = false;
};

const DeviceFacts& GetFacts()
{
    static const DeviceFacts sFacts = [] {
        DeviceFacts facts;
        char host[kFactLength] = {};
        if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != '\0')
        {
            snprintf(facts.name, sizeof(facts.name), "%s", host);
            facts.hasName = true;
        }
        struct utsname system;
        if (uname(&system) == 0)
        {
            snprintf(facts.model, sizeof(facts.model), "%s", system.machine);
            facts.hasModel = system.machine[0] != '\0';
        }
        return facts;
    }();
    return sFacts;
}
} // namespace

const char* GetDeviceName()
{
    return GetFacts().hasName ? GetFacts().name : nullptr;
}

const char* GetDeviceModel()
{
    return GetFacts().hasModel ? GetFacts().model : nullptr;
}
