#include "Runtime/Threads/SystemThread.h"
#include <pthread.h>
#include <cerrno>
#include <new>
#include "Runtime/Allocator/HeapThreadCache.h"

namespace
{
// The thread does not read its owner's handle, which the creating thread may
// not have stored yet: it knows itself by the owner it runs for.
constinit thread_local const SystemThread* tRunningFor = nullptr;

struct StartRecord
{
    const SystemThread* owner;
    std::function<void()> body;
    HeapThreadCaches::ThreadRecords heapRecords;
};

void* RunBody(void* argument)
{
    StartRecord* const start = static_cast<StartRecord*>(argument);
    HeapThreadCaches::AdoptThreadRecords(start->heapRecords);
    tRunningFor = start->owner;
    start->body();
    delete start;
    return nullptr;
}
} // namespace

SystemThread::~SystemThread()
{
    Join();
}

int SystemThread::Start(std::function<void()> body, size_t stackSize)
{
    Join();
    StartRecord* const owned = new (std::nothrow) StartRecord{this, std::move(body), {}};
    if (!owned)
        return ENOMEM;
    ThreadCreateAttributes attributes;
    attributes.stackSize = stackSize;
    ThreadHandle handle = 0;
    // A thread whose heap records cannot be had does not start.
    const int error = HeapThreadCaches::MakeThreadRecords(owned->heapRecords)
                          ? GetOsCalls().createThread(&handle, attributes, &RunBody, owned)
                          : ENOMEM;
    if (error != 0)
    {
        HeapThreadCaches::DiscardThreadRecords(owned->heapRecords);
        delete owned;
        return error;
    }
    m_Handle = handle;
    return 0;
}

void SystemThread::Join()
{
    if (m_Handle == 0)
        return;
    GetOsCalls().joinThread(m_Handle, nullptr);
    m_Handle = 0;
}

void SystemThread::Detach()
{
    if (m_Handle == 0)
        return;
    pthread_detach(m_Handle);
    m_Handle = 0;
}

bool SystemThread::IsCallingThread() const
{
    return tRunningFor == this;
}
