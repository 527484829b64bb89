#pragma once
// Thread-local storage keys and the key holder used by the job system and the profiler.
#include <cstdint>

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

    // Static clean-up calls this (order -1000000) once the ordered static
    // initialisation is in place; until then it is called explicitly.
    void Renew();

private:
    ThreadLocalKey m_Key = kInvalidThreadLocalKey;
    // Place of the static clean-up entry (no init callback, clean-up = Renew,
    // order -1000000), registered in the constructor and unlinked in the destructor.
};
