#pragma once
// The job system stopped and a queue of the given workers in its place for
// the test's length; the job system starts again after.
#include "Runtime/Jobs/JobSystem.h"

class OwnJobQueue
{
public:
    explicit OwnJobQueue(int workers)
    {
        ShutdownJobSystem();
        DestroyJobSystem();
        CreateJobQueue("PhysicsTest", "PhysicsTestWorker", workers);
    }
    ~OwnJobQueue()
    {
        DestroyJobQueue();
        StartJobSystem();
    }
};
