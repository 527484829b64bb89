// Arbitrary text as the cached analytics configuration, through the core
// service's own road: the file read into the remote settings store, the
// "connect" and "analytics" section listeners reading into the cloud
// thread's records, the hand-over and the apply step on the main thread.
// Malformed documents, wrong member kinds and odd numbers must end in kept
// or replaced fields, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
using namespace QuarnEngine::Analytics;

// Main-thread jobs run at once; no request leaves the process.
class FuzzAnalytics : public QuarnAnalytics
{
public:
    FuzzAnalytics()
    {
        RegisterCallbacks();
        m_Store->RegisterSectionListener(core::string("connect"), &ConnectSectionListener, this);
    }
    void Read(const core::string& text)
    {
        m_Store->ClearHash();
        m_Applied.store(false);
        m_JobScheduled.store(true);
        OnFileRead(core::string("config"), text, true);
    }

protected:
    void ScheduleMainThread(void (*job)(BaseQuarnAnalytics&)) override { job(*this); }
    void PostConfigRequest() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        RuntimeInitialize();
        return SilenceConsole();
    }();
    if (!sStarted)
        return 0;
    static FuzzAnalytics* sService = new FuzzAnalytics();
    sService->Read(core::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
