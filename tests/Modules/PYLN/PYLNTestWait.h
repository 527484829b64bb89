#pragma once
// Waiting in the transport's tests for what the network thread does.
#include <chrono>
#include <thread>

// Polls the condition every millisecond for up to three seconds; whether it came true.
template <class Condition>
bool PYLNWaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
