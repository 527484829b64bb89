#pragma once
// The system thread under an engine Thread: creation with the level's scheduling
// priority, joining with error reports, and re-applying a priority level.
#include <cstddef>
#include "Runtime/Threads/Posix/OsCalls.h"

class Thread;

// Policy new threads are created with. Real-time round robin would be granted to
// root, and spinning real-time workers then starve the main thread on small
// machines, so threads run under the normal time-sharing policy. The level table
// and the read-back translation still apply to whatever the system reports.
int GetThreadCreationPolicy();

// Scheduling priority of a level (0..5); any other level maps to the level 2 value.
int GetPriorityForLevel(int level);
// The level that a priority reported by the system stands for; priorities that no
// level maps to leave the current level.
int GetLevelForPriority(int priority, int currentLevel);

struct PlatformThread
{
    ThreadHandle m_Handle = 0;
    int m_DefaultPriority = 0; // what the system reported right after creation
    int m_Processor = -1;      // stored; affinity is not applied on this platform

    // Creates the system thread running body(thread). Returns 0 or the system's
    // error (logged when asked); on failure the handle stays 0.
    int Create(Thread& thread, ThreadBodyFunction body, size_t stackSize, int processor, bool logFailure = true);
    // Joins and clears the handle; joining the calling thread or a failing join is
    // logged and the caller continues.
    void Join(const Thread& thread);
    // Applies the thread's priority level and corrects the level from the read-back.
    void ApplyPriority(Thread& thread);
};
