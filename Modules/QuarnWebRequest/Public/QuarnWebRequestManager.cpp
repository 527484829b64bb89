/*
 * Keeps a list of raw request pointers behind one mutex, so that shutdown can reach the requests
 * still running. Initialize opens the list to Register; Shutdown aborts what is in progress and
 * closes it again, while the entries themselves stay until Unregister takes them out.
 */
#include "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kWebRequestManagerSourceFile = "Modules/QuarnWebRequest/Public/QuarnWebRequestManager.cpp";

RuntimeStatic<QuarnWebRequestManager> gQuarnWebRequestManager(kMemWebRequest, "WebRequest", "QuarnWebRequestManager");
} // namespace

QuarnWebRequestManager& GetQuarnWebRequestManager()
{
    return *gQuarnWebRequestManager;
}

QuarnWebRequestManager::QuarnWebRequestManager() : m_Requests(kMemWebRequest) {}

void QuarnWebRequestManager::Register(QuarnWebRequestProto* request)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Initialized)
    {
        SubmitLogEntry(MakeLogEntry("Cannot create web request without initializing the system", kLogModeError,
                                    kWebRequestManagerSourceFile, __LINE__));
        return;
    }
    m_Requests.push_back(request);
}

void QuarnWebRequestManager::Unregister(QuarnWebRequestProto* request)
{
    Mutex::AutoLock lock(m_Mutex);
    for (QuarnWebRequestProto*& entry : m_Requests)
    {
        if (entry == request)
        {
            // The last entry fills the freed slot, so the order of the list is not kept. The array
            // changes under the loop, hence the return right after; a request that was refused by
            // Register is simply not found.
            m_Requests.erase_swap_back(&entry);
            return;
        }
    }
}

void QuarnWebRequestManager::Initialize()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Initialized = true;
}

void QuarnWebRequestManager::Shutdown()
{
    Mutex::AutoLock lock(m_Mutex);
    // A repeated call, or one before Initialize, aborts nothing.
    if (!m_Initialized)
        return;
    for (QuarnWebRequestProto* request : m_Requests)
    {
        if (request->GetState() == kWebRequestInProgress)
            request->Abort();
    }
    m_Initialized = false;
}

bool QuarnWebRequestManager::IsInitialized() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Initialized;
}

uint64_t QuarnWebRequestManager::GetTrackedCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Requests.size();
}
