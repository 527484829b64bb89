#pragma once
// Shared by the delivery tests: waiting for the cloud job thread and the
// web requests while the main thread's jobs run, and a web request that
// refuses to start.
#include <chrono>
#include <thread>
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"

// Runs main-thread jobs until the condition holds; false after 10 s.
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Aborted before it began, so that Begin refuses it: in place of the REST
// clients' requests it makes every request fail to start.
inline QuarnWebRequest* RefusingWebRequest()
{
    QuarnWebRequest* request = QuarnWebRequest::Create();
    request->Abort();
    return request;
}
