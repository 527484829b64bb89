#pragma once
// Threads known to plug-in profilers: an identifier, a group name and a thread
// name each. Callbacks see every thread registered before them and every
// thread registered after them. Nothing in the engine creates a registry yet;
// the plug-in entry points report failure while none exists.
#include <cstdint>

struct ProfilerThreadDescriptor
{
    uint64_t threadId;
    const char* groupName;
    const char* threadName;
};

using ProfilerThreadCallback = void (*)(const ProfilerThreadDescriptor* thread, void* userData);

class ProfilerThreadRegistryState;

class ProfilerThreadRegistry
{
public:
    ProfilerThreadRegistry();
    ~ProfilerThreadRegistry();
    ProfilerThreadRegistry(const ProfilerThreadRegistry&) = delete;
    ProfilerThreadRegistry& operator=(const ProfilerThreadRegistry&) = delete;

    void RegisterThread(uint64_t threadId, const char* groupName, const char* threadName);
    // Calls the callback once per registered thread, then keeps it.
    void RegisterThreadCallback(ProfilerThreadCallback callback, void* userData);
    // Removes the first matching pair; later entries move up.
    void UnregisterThreadCallback(ProfilerThreadCallback callback, void* userData);
    uint64_t GetThreadCount() const;

private:
    ProfilerThreadRegistryState* m_State;
};
