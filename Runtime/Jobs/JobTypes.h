#pragma once
// Plain values shared by every user of the job system: fences and job functions.
#include <cstdint>

struct JobGroup;

// What a caller waits on: a group and the tag the group reaches when this use
// of it is complete. {null, 0} is complete.
struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t tag = 0;

    bool operator==(const JobFence&) const = default;
    bool NamesGroup() const { return group != nullptr; }
};

using JobFunc = void (*)(void* userData);
using JobForEachFunc = void (*)(void* userData, uint32_t index);

struct JobListEntry
{
    JobFunc function;
    void* userData;
};

// Flags of the schedule calls.
enum JobScheduleFlags : uint32_t
{
    kJobScheduleDeferred = 0, // workers release the group from the group queue
    kJobScheduleReleaseNow = 1, // the jobs go out at once
    kJobScheduleNoDependency = 2, // no dependency on the queue's root fence
};

// Modes of the synchronising waits.
enum JobWaitMode : int
{
    kJobWaitRunJobs = 0, // help by running jobs
    kJobWaitNoJobs = 1, // do not run jobs (workers still do)
};
