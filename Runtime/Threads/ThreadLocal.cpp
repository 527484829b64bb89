/*
 * Wraps pthread keys in a signed 64-bit number so that -1 can stand for no key; with that value
 * get returns null, and set and delete do nothing.
 */
#include "Runtime/Threads/ThreadLocal.h"
#include <pthread.h>
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Threads/Posix/OsCalls.h"

ThreadLocalKey ThreadLocalKeyCreate()
{
    pthread_key_t key;
    if (GetOsCalls().threadLocalKeyCreate(&key) != 0)
    {
        FatalStop(kFatalStopThreadLocalKeyCreate);
        return kInvalidThreadLocalKey;
    }
    return static_cast<ThreadLocalKey>(key);
}

void ThreadLocalKeyDelete(ThreadLocalKey key)
{
    if (key == kInvalidThreadLocalKey)
        return;
    GetOsCalls().threadLocalKeyDelete(static_cast<pthread_key_t>(key));
}

void* ThreadLocalGetValue(ThreadLocalKey key)
{
    if (key == kInvalidThreadLocalKey)
        return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}

void ThreadLocalSetValue(ThreadLocalKey key, void* value)
{
    if (key == kInvalidThreadLocalKey)
        return;
    pthread_setspecific(static_cast<pthread_key_t>(key), value);
}

ThreadLocalKeyHolder::ThreadLocalKeyHolder() : m_Key(ThreadLocalKeyCreate()) {}

ThreadLocalKeyHolder::~ThreadLocalKeyHolder()
{
    ThreadLocalKeyDelete(m_Key);
    m_Key = kInvalidThreadLocalKey;
}

// Deleting runs no destructors, so whatever the values pointed to stays with its owners. The new
// key reads null in every thread. No thread may use the holder meanwhile, as m_Key is a plain
// field.
void ThreadLocalKeyHolder::Renew()
{
    ThreadLocalKeyDelete(m_Key);
    m_Key = ThreadLocalKeyCreate();
}
