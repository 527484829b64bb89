#pragma once
// A global object allocated from a memory label, created at start-up by the
// static initialiser pass (or on first use, whichever comes first) and destroyed
// by the static clean-up pass. Any thread may ask for the instance; creation
// happens once.
//
//     static RuntimeStatic<LogOnceSet> gLogOnceSet(kMemUtility, "Log System", "LogMessages");
//     ...
//     gLogOnceSet->Insert(...);
//
// Like every static initialiser, the constructor only records the label and
// names and links the entry: ask for the instance from engine code, never from
// another unit's static constructor. At process exit the object only unlinks its
// entry; the instance is freed by the clean-up pass.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

enum class RuntimeStaticCreation
{
    kAtStartup, // the initialiser pass creates the instance
    kOnFirstUse, // only the first request creates it; the clean-up pass still destroys it
};

// Type-independent part: names, storage and the once-only creation.
class RuntimeStaticBase
{
public:
    static constexpr size_t kNameCapacity = 32;
    using ConstructCallback = void (*)(void* memory);
    using DestroyCallback = void (*)(void* object);

    RuntimeStaticBase(const RuntimeStaticBase&) = delete;
    RuntimeStaticBase& operator=(const RuntimeStaticBase&) = delete;

    // Copies each name bounded to 31 characters; a null name gives the empty text.
    void SetNames(const char* areaName, const char* objectName);
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }
    MemLabelId GetLabel() const { return m_Label; }
    bool IsCreated() const { return m_Instance.load(std::memory_order_acquire) != nullptr; }

protected:
    RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                      StaticInitCleanupEntry::Callback init, StaticInitCleanupEntry::Callback cleanup,
                      StaticInitCleanupList& list);
    ~RuntimeStaticBase() = default;

    // Creates the instance if absent and returns it; null when memory ran out.
    void* InitializeInstance(size_t size, ConstructCallback construct);
    void DestroyInstance(DestroyCallback destroy);
    void* LoadInstance() const { return m_Instance.load(std::memory_order_acquire); }

private:
    std::atomic<void*> m_Instance{nullptr};
    MemLabelId m_Label;
    uint64_t m_Alignment;
    char m_AreaName[kNameCapacity] = {};
    char m_ObjectName[kNameCapacity] = {};
    StaticInitCleanupEntry m_Entry;
    ReadWriteSpinLock m_Lock;
};

template <class T>
class RuntimeStatic : public RuntimeStaticBase
{
public:
    explicit RuntimeStatic(MemLabelId label, const char* areaName = nullptr, const char* objectName = nullptr,
                           RuntimeStaticCreation creation = RuntimeStaticCreation::kAtStartup,
                           StaticInitCleanupList& list = gStaticInitCleanupList)
        : RuntimeStaticBase(label, alignof(T) > 16 ? alignof(T) : 16, areaName, objectName,
                            creation == RuntimeStaticCreation::kAtStartup ? &Create : nullptr, &Destroy, list)
    {
    }

    T* Get()
    {
        if (void* instance = LoadInstance())
            return static_cast<T*>(instance);
        return static_cast<T*>(InitializeInstance(sizeof(T), &Construct));
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void DestroyObject(void* object) { static_cast<T*>(object)->~T(); }
    static void Create(void* self) { static_cast<RuntimeStatic*>(self)->Get(); }
    static void Destroy(void* self) { static_cast<RuntimeStatic*>(self)->DestroyInstance(&DestroyObject); }
};
