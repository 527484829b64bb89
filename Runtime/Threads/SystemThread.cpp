#include "Runtime/Threads/SystemThread.h"
#include <pthread.h>
#include <cerrno>
#include <new>
#include "Runtime/Threads/CurrentThread.h"

namespace
{
void* RunBody(void* argument)
{
    std::function<void()>* const body = static_cast<std::function<void()>*>(argument);
    (*body)();
    delete body;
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
    std::function<void()>* const owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (!owned)
        return ENOMEM;
    ThreadCreateAttributes attributes;
    attributes.stackSize = stackSize;
    ThreadHandle handle = 0;
    const int error = GetOsCalls().createThread(&handle, attributes, &RunBody, owned);
    if (error != 0)
    {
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
    return m_Handle != 0 && IsCurrentThread(m_Handle);
}
