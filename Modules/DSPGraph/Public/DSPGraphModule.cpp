/*
 * Creates the output hook manager at start-up, flushes it on three engine events, and takes
 * everything down at shutdown. The presence of the global manager is what marks the module as
 * started.
 */
#include "Modules/DSPGraph/Public/DSPGraphModule.h"
#include <new>
#include "Modules/DSPGraph/Public/AudioOutputHookManager.h"
#include "Modules/DSPGraph/Public/DSPGraphFactory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void StartDSPGraphModule(void*)
{
    DSPGraphModuleStartup();
}

void StopDSPGraphModule(void*)
{
    DSPGraphModuleShutdown();
}

void FlushAudioOutputHooks()
{
    if (AudioOutputHookManager* manager = GetAudioOutputHookManager())
        manager->Flush();
}

constexpr int kOutputHookFlushEventCount = 3;

// Start-up and shutdown both walk this one table, so they register and unregister on the same
// events. The index must be 0 to 2, and a new event needs the count raised with it.
CallbackArray<>* OutputHookFlushEvent(int index)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    CallbackArray<>* const events[kOutputHookFlushEventCount] = {&callbacks.beforeDomainUnload, &callbacks.exitPlayMode, &callbacks.playerCleanup};
    return events[index];
}
} // namespace

void DSPGraphModuleStartup()
{
    if (GetAudioOutputHookManager())
        return;
    void* memory = AllocateMemory(sizeof(AudioOutputHookManager), alignof(AudioOutputHookManager), kMemAudio, 0, __FILE__, __LINE__);
    SetAudioOutputHookManager(new (memory) AudioOutputHookManager());
    for (int i = 0; i < kOutputHookFlushEventCount; ++i)
        if (!OutputHookFlushEvent(i)->IsRegistered(&FlushAudioOutputHooks))
            OutputHookFlushEvent(i)->Register(&FlushAudioOutputHooks);
}

void DSPGraphModuleShutdown()
{
    // Done ahead of the manager check, so a graph factory is released even when there is no
    // manager.
    DestroyDSPGraphFactory();
    AudioOutputHookManager* manager = GetAudioOutputHookManager();
    if (!manager)
        return;
    // Unregistered before the manager is freed, so no event keeps a callback for a stopped module.
    for (int i = 0; i < kOutputHookFlushEventCount; ++i)
        OutputHookFlushEvent(i)->Unregister(&FlushAudioOutputHooks);
    // Flushed while the global pointer is still set, so dispose functions can reach the manager
    // through it; the destructor's own flush then finds no jobs left.
    manager->Flush();
    SetAudioOutputHookManager(nullptr);
    manager->~AudioOutputHookManager();
    FreeMemory(manager, kMemAudio);
}

// The module starts with the engine's static initialisers and stops with their clean-ups.
static StaticInitCleanupEntry gDSPGraphModuleStaticInit(&StartDSPGraphModule, &StopDSPGraphModule, 0);
