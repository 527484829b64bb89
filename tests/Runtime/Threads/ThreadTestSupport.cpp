/*
 * Polls a caller's condition against a thirty-second steady-clock deadline; a condition that
 * already holds succeeds without looking at the clock.
 */
#include "tests/Runtime/Threads/ThreadTestSupport.h"
#include <chrono>
#include <thread>

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}
