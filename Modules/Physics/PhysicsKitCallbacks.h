#pragma once
// The engine objects the physics kit runs through: the job dispatcher that
// turns kit tasks into engine jobs, the error stream into the log, and the
// allocator under the physics label, all bases of the one PhysicsKitGlobals
// object that also holds the kit pointers; and the completion task a step
// signals when the kit is done.
#include <atomic>
#include <cstdint>
#include "Platform/Physics/PhysicsKit.h"

// Kit tasks become engine jobs without a fence; without a job queue they run at once.
class PhysicsKitJobDispatcher : public PhysicsKit::Dispatcher
{
public:
    void SubmitTask(PhysicsKit::Task& task) override;
    // The job queue's worker threads plus the main thread.
    uint32_t GetWorkerCount() const override;
};

// Kit messages reach the log as "[Physics.Kit] %s", cut to the log buffer's
// 10239 characters; debug and performance warnings are dropped.
class PhysicsKitErrorStream : public PhysicsKit::ErrorCallback
{
public:
    static constexpr int32_t kMessageBufferSize = 10240;
    void ReportError(int32_t code, const char* message, const char* file, int32_t line) override;
};

// Kit memory: 16-byte aligned, under the physics label.
class PhysicsKitAllocator : public PhysicsKit::AllocatorCallback
{
public:
    void* Allocate(size_t size, const char* typeName, const char* file, int32_t line) override;
    void Deallocate(void* pointer) override;
};

struct PhysicsKitGlobals : PhysicsKitJobDispatcher, PhysicsKitErrorStream, PhysicsKitAllocator
{
    PhysicsKit::Foundation* foundation = nullptr;
    PhysicsKit::Physics* physics = nullptr;
};

PhysicsKitGlobals& GetPhysicsKitGlobals();
// Null while the kit is not created (or could not be).
PhysicsKit::Physics* GetPhysicsKitPhysics();

// The task a world runs when its step is done; the main thread waits for it
// by running pending jobs meanwhile.
class PhysicsKitCompletionTask final : public PhysicsKit::Task
{
public:
    void Run() override { m_Done.store(true, std::memory_order_release); }
    void Release() override {}
    const char* GetName() const override { return "Completion Task"; }
    void Prepare(PhysicsKit::World* world);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Runs pending engine jobs on the calling thread until the task ran,
    // yielding the processor when none was ready.
    void Wait();
    PhysicsKit::World* GetWorld() const { return m_World; }

private:
    std::atomic<bool> m_Done{true};
    PhysicsKit::World* m_World = nullptr;
};
