#pragma once
// The web request module's remote media fetcher installed for a test, over
// the real network transport and the shell's URL layer, with the local
// copies in the folder given (the system's temporary folder for ""); all of
// it taken back when the object goes.
#include <string>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Platform/Media/MediaRemoteFetch.h"

class ScopedRemoteMediaFetch
{
public:
    explicit ScopedRemoteMediaFetch(const std::string& copies = "")
    {
        QuarnWebRequestManager& manager = GetQuarnWebRequestManager();
        m_ManagerWasInitialized = manager.IsInitialized();
        manager.Initialize();
        InstallWebRequestShellFunctions();
        SetMediaRemoteFetcher(&FetchURLToFile);
        SetMediaTemporaryFolder(copies);
    }
    ~ScopedRemoteMediaFetch()
    {
        SetMediaRemoteFetcher(nullptr);
        SetMediaTemporaryFolder("");
        SetWebRequestShellFunctions(nullptr);
        if (!m_ManagerWasInitialized)
            GetQuarnWebRequestManager().Shutdown();
    }
    ScopedRemoteMediaFetch(const ScopedRemoteMediaFetch&) = delete;
    ScopedRemoteMediaFetch& operator=(const ScopedRemoteMediaFetch&) = delete;

private:
    bool m_ManagerWasInitialized = false;
};
