#pragma once
// The records of an asynchronous device command: one shared argument that
// every job of the command reads, and one scratch per job that the job owns.
// Both are reference counted so that a threaded device can keep them past
// the caller's return and run the jobs on its own thread; whoever drops the
// last reference destroys them, on whichever thread that is.
#include "Runtime/Utilities/ThreadSharedObject.h"

class GfxDevice;

class GfxDeviceAsyncCommand
{
public:
    class Arg : public ThreadSharedObject
    {
    protected:
        explicit Arg(MemLabelId label) : ThreadSharedObject(label) {}
        ~Arg() override = default;
    };

    class ArgScratch : public Arg
    {
    public:
        // The device that runs the job, set just before it runs.
        GfxDevice* device = nullptr;
        // Called by the device after the job: lets go of what only one run needs.
        virtual void ReleaseAfterJob() {}

    protected:
        explicit ArgScratch(MemLabelId label) : Arg(label) {}
    };
};

using GfxAsyncCommandCallback = void (*)(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* arg);
