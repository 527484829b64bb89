// The QuarnWebRequest module's entry. Its start-up initialises the web
// request manager, so requests made from then on are tracked, and gives the
// media layer its remote fetcher; its shutdown takes the fetcher back and
// aborts every request still running.
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Platform/Media/MediaRemoteFetch.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gQuarnWebRequestModuleFlag;
ModuleDescriptor gQuarnWebRequestDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_QuarnWebRequest()
{
    gQuarnWebRequestDescriptor = {nullptr, 0};
    return &gQuarnWebRequestDescriptor;
}

void QuarnWebRequestModuleStartup()
{
    if (!gQuarnWebRequestModuleFlag.BeginStartup())
        return;
    GetQuarnWebRequestManager().Initialize();
    SetMediaRemoteFetcher(&FetchURLToFile);
}

void QuarnWebRequestModuleShutdown()
{
    if (!gQuarnWebRequestModuleFlag.BeginShutdown())
        return;
    SetMediaRemoteFetcher(nullptr);
    GetQuarnWebRequestManager().Shutdown();
}
