#pragma once
// Thread-local storage keys and the key holder used by the job system and the profiler.
#include <cstdint>
#include "Runtime/Utilities/StaticInitCleanup.h"

using ThreadLocalKey = int64_t;
constexpr ThreadLocalKey kInvalidThreadLocalKey = -1;

// Creates a key with no destructor. On failure the fatal-stop hook is called with
// kFatalStopThreadLocalKeyCreate; when that returns, the result is kInvalidThreadLocalKey.
ThreadLocalKey ThreadLocalKeyCreate();
void ThreadLocalKeyDelete(ThreadLocalKey key);

void* ThreadLocalGetValue(ThreadLocalKey key);
void ThreadLocalSetValue(ThreadLocalKey key, void* value);

// Owns one key for the life of the process. Renew forgets every value stored under
// the key by earlier threads (delete, then create afresh).
class ThreadLocalKeyHolder
{
public:
    ThreadLocalKeyHolder();
    ~ThreadLocalKeyHolder();
    ThreadLocalKeyHolder(const ThreadLocalKeyHolder&) = delete;
    ThreadLocalKeyHolder& operator=(const ThreadLocalKeyHolder&) = delete;

    ThreadLocalKey GetKey() const { return m_Key; }
    void* GetValue() const { return ThreadLocalGetValue(m_Key); }
    void SetValue(void* value) const { ThreadLocalSetValue(m_Key, value); }

    // Called by the static clean-up (order -1000000, after every other clean-up)
    // so that thread-local state keeps working through the rest of shut-down.
    void Renew();

private:
    static void RenewCallback(void* holder);

    ThreadLocalKey m_Key = kInvalidThreadLocalKey;
    StaticInitCleanupEntry m_CleanupEntry;
};
