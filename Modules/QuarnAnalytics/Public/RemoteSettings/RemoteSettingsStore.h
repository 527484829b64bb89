#pragma once
// The remote configuration in parsed form. Applying a text hashes it first,
// so an unchanged download costs one hash; a changed one replaces the values
// as a whole and runs the listeners of every section name. The store is
// shared by reference count: the core service and every registered listener
// hold one, the last release destroys it.
//
// Threads: applies run on the cloud job thread. The values, and the listener
// lists, are guarded by the store's mutex (the remote-settings lock): a
// parse replaces the values under it, listeners run under it, readers on
// other threads and every registration take it.
#include <atomic>
#include <cstdint>
#include <map>
#include "Modules/JSONSerialize/Public/JSONTypes.h"
#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/Hash128.h"

class JSONRead;

namespace QuarnEngine
{
namespace Analytics
{
// (section name, reader of the whole document, from server, present).
using RemoteSettingsSectionCallbacks = CallbackArray<const core::string&, JSONRead&, bool, bool>;
using RemoteSettingsBeforeFetchCallbacks = CallbackArray<>;
// (from server, changed, response status).
using RemoteSettingsUpdateCompletedCallbacks = CallbackArray<bool, bool, int32_t>;

class RemoteSettingsStore
{
public:
    using SectionFunction = RemoteSettingsSectionCallbacks::FunctionWithUserData;
    using BeforeFetchFunction = RemoteSettingsBeforeFetchCallbacks::FunctionWithUserData;
    using UpdateCompletedFunction = RemoteSettingsUpdateCompletedCallbacks::FunctionWithUserData;

    RemoteSettingsStore();
    ~RemoteSettingsStore();
    RemoteSettingsStore(const RemoteSettingsStore&) = delete;
    RemoteSettingsStore& operator=(const RemoteSettingsStore&) = delete;

    void AddRef();
    // At 0 the store destroys itself.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Each takes the mutex. A registration beyond a list's 128 entries is
    // refused with the core's message (false).
    bool RegisterSectionListener(const core::string& section, SectionFunction function, void* userData);
    void UnregisterSectionListener(const core::string& section, SectionFunction function, void* userData);
    bool RegisterBeforeFetch(BeforeFetchFunction function, void* userData);
    void UnregisterBeforeFetch(BeforeFetchFunction function, void* userData);
    bool RegisterUpdateCompleted(UpdateCompletedFunction function, void* userData);
    void UnregisterUpdateCompleted(UpdateCompletedFunction function, void* userData);

    // A read failure runs only the update-completed listeners (changed
    // false); so does a text whose hash equals the last parsed one's.
    void ApplyConfiguration(const core::string& text, bool fromServer, bool readOk, int32_t responseStatus);
    // The next apply parses even an unchanged text.
    void ClearHash();
    void RunBeforeFetch();

    // The values and the from-server flag of the last parse: read them only
    // while holding the mutex (section listeners already do).
    Mutex& GetMutex() const;
    const RemoteSettingsMembers& GetValues() const { return m_Values; }
    bool IsFromServer() const { return m_FromServer; }
    Hash128 GetTextHash() const;

private:
    void Parse(const core::string& text, bool fromServer);

    using SectionMap = std::map<core::string, RemoteSettingsSectionCallbacks, RemoteSettingsNameLess,
                                LabelledAllocator<std::pair<const core::string, RemoteSettingsSectionCallbacks>>>;
    SectionMap m_SectionListeners;
    RemoteSettingsBeforeFetchCallbacks m_BeforeFetch;
    RemoteSettingsUpdateCompletedCallbacks m_UpdateCompleted;
    Hash128 m_TextHash;
    RemoteSettingsMembers m_Values;
    std::atomic<int32_t> m_RefCount{1};
    bool m_FromServer = false;
};

// A new store holding one reference.
RemoteSettingsStore* CreateRemoteSettingsStore();
// SpookyHash V2 of the text's bytes, both seeds 0.
Hash128 HashRemoteSettingsText(const char* text, size_t length);
} // namespace Analytics
} // namespace QuarnEngine
