#pragma once
// The screens the kit shows on. Headless there is one, the main screen.
#include <cstdint>

class ShellScreen
{
public:
    using MaximumFramesPerSecondBody = int64_t (*)(const ShellScreen& screen);

    static ShellScreen& Main();

    // Native on kits from 10.3; on older kits the added body, or 0.
    int64_t MaximumFramesPerSecond() const;
    // The display's own rate (a window's monitor); headless screens have 60.
    void SetMaximumFramesPerSecond(int64_t framesPerSecond) { m_MaximumFramesPerSecond = framesPerSecond; }
    static bool InstancesRespondToMaximumFramesPerSecond();
    static void AddMaximumFramesPerSecond(MaximumFramesPerSecondBody body);
    static void ResetForTests();

private:
    int64_t m_MaximumFramesPerSecond = 60;
};
