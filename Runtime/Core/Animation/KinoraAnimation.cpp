/*
 * Holds the atomic pointer to the animation module and two fixed tables: the bindings registered
 * so far and the functions waiting for a module. RegisterAnimationBinding stores a binding and
 * also forwards it to a module already set; ConnectAnimationBindings replays the table to a new
 * module, then runs the waiting functions. Setting the pointer connects nothing, so
 * SetKinoraAnimation has to come before ConnectAnimationBindings for waiting functions to find the
 * module.
 */
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include <atomic>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Core/Animation/KinoraAnimation";
// The engine's classes register about a dozen bindings.
constexpr uint32_t kMaxKeptBindings = 64;
constexpr uint32_t kMaxWaitingRegistrations = 32;

struct KeptBinding
{
    const Type* type;
    int32_t kind;
    IAnimationBinding* binding;
};

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees what
// was written before it was set.
std::atomic<IKinoraAnimation*> gKinoraAnimation{nullptr};
// Main thread only, like registration itself.
KeptBinding gKeptBindings[kMaxKeptBindings];
uint32_t gKeptBindingCount = 0;
void (*gWaitingRegistrations[kMaxWaitingRegistrations])() = {};
uint32_t gWaitingCount = 0;

void ReportFull(const char* what)
{
    SubmitLogEntry(MakeLogEntry(what, kLogModeError, kSourceFile, __LINE__));
}
} // namespace

IKinoraAnimation* GetKinoraAnimation()
{
    return gKinoraAnimation.load(std::memory_order_acquire);
}

void SetKinoraAnimation(IKinoraAnimation* animation)
{
    gKinoraAnimation.store(animation, std::memory_order_release);
}

void ConnectAnimationBindings(IKinoraAnimation& animation)
{
    // Replayed before the waiting functions run: a binding they register reaches the module at
    // once, and would be handed over twice if this loop came later.
    for (uint32_t i = 0; i < gKeptBindingCount; ++i)
        animation.RegisterCustomBinding(gKeptBindings[i].type, gKeptBindings[i].kind, gKeptBindings[i].binding);
    // A registration may ask to wait again (it finds no module set): take the list first.
    void (*waiting[kMaxWaitingRegistrations])() = {};
    const uint32_t count = gWaitingCount;
    for (uint32_t i = 0; i < count; ++i)
        waiting[i] = gWaitingRegistrations[i];
    // Emptied before the calls, so a function that asks to wait again is added to a fresh list and
    // is not lost.
    gWaitingCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        waiting[i]();
}

// Clears only the pointer; kept bindings and waiting functions stay for the next module.
void ResetKinoraAnimationForTests()
{
    gKinoraAnimation.store(nullptr, std::memory_order_release);
}

void RegisterAnimationBinding(const Type* type, int32_t kind, IAnimationBinding* binding)
{
    if (!binding)
        return;
    if (gKeptBindingCount == kMaxKeptBindings)
    {
        // A module already set still gets the binding below; only modules connected later miss it.
        ReportFull("Too many animation bindings are registered; the binding is not kept.");
    }
    else
    {
        gKeptBindings[gKeptBindingCount++] = KeptBinding{type, kind, binding};
    }
    if (IKinoraAnimation* animation = GetKinoraAnimation())
        animation->RegisterCustomBinding(type, kind, binding);
}

void UnregisterAnimationBinding(IAnimationBinding* binding)
{
    // A running module keeps the binding too; it must not outlive the class's free.
    if (IKinoraAnimation* animation = GetKinoraAnimation(); animation && binding)
        animation->UnregisterCustomBinding(binding);
    uint32_t kept = 0;
    // Compacts in place and keeps the order, dropping each entry of this binding: removing A from
    // A, B, A moves B to slot 0 and leaves a count of 1.
    for (uint32_t i = 0; i < gKeptBindingCount; ++i)
    {
        if (gKeptBindings[i].binding != binding)
            gKeptBindings[kept++] = gKeptBindings[i];
    }
    gKeptBindingCount = kept;
}

uint64_t GetRegisteredAnimationBindingCount()
{
    return gKeptBindingCount;
}

void RegisterWhenAnimationModuleStarts(void (*registration)())
{
    if (!registration)
        return;
    // Looked up before the capacity test, so asking twice stays silent even when the list is full.
    for (uint32_t i = 0; i < gWaitingCount; ++i)
    {
        if (gWaitingRegistrations[i] == registration)
            return;
    }
    if (gWaitingCount == kMaxWaitingRegistrations)
    {
        ReportFull("Too many classes wait for the animation module; the registration is dropped.");
        return;
    }
    gWaitingRegistrations[gWaitingCount++] = registration;
}

void CancelAnimationModuleWait(void (*registration)())
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < gWaitingCount; ++i)
    {
        if (gWaitingRegistrations[i] != registration)
            gWaitingRegistrations[kept++] = gWaitingRegistrations[i];
    }
    gWaitingCount = kept;
}
