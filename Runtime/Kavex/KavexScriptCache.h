#pragma once
// One per managed class behind script components: the script kind of the
// class, its execution order and the table of message methods the engine
// calls, resolved once and checked against each message's rules.
#include <atomic>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class ScriptingManager;
struct ClassSerializationCommands;

// Script kinds; the negative ones say why a class cannot be used.
enum KavexScriptType : int32_t
{
    kScriptTypeNoClass = -7,
    kScriptTypeGeneric = -6,
    kScriptTypeInterface = -5,
    kScriptTypeAbstract = -4,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeNotDerived = -2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeKavexBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeScriptableObjectKind = 2,
};

// The fixed message slots.
enum KavexMessageSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate,
    kSlotFixedUpdate,
    kSlotAwake,
    kSlotInternalAwake,
    kSlotStart,
    kSlotMain,
    kSlotOnRenderObject,
    kSlotOnEnable,
    kSlotOnEnableInternal,
    kSlotOnDisable,
    kSlotOnDisableInternal,
    kSlotStartCoroutine,
    kSlotMainCoroutine,
    kSlotOnRenderImage,
    kSlotOnDrawGizmos,
    kSlotOnGUI,
    kSlotOnValidate,
    kSlotOnDestroy,
    kSlotOnAudioFilterRead,
    kSlotOnDidApplyAnimationProperties,
    kSlotFirstModuleSlot = 21, // 21..27: filled by modules at start-up
    kFixedSlotCount = 28,
};

class KavexScriptCache
{
public:
    // Validates a method found for a slot: the method to keep, or null to reject it.
    using Checker = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host,
                                           ScriptingManager* manager);

    // A new record (count 1) filled for the class; errors name the host's id.
    static KavexScriptCache* PopulateMethods(ScriptingClassPtr klass, Object* host, int32_t executionOrder);

    // Puts a name and a checker into one of the fixed slots (before any cache is populated).
    static void RegisterMessageSlot(int32_t slot, Checker checker, const char* name);
    static const char* GetSlotName(int32_t slot);
    // Empties the module slots (21..27) again; tests.
    static void ResetModuleSlotsForTests();

    // True when the method's parameters fit the expected classes (each one
    // System.Object or a base of the expected class); else logs and rejects.
    static bool CheckParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                int32_t count, Object* host, ScriptingManager* manager);

    // The manager's map holds one more reference while the cache is in it.
    void Retain();
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    ScriptingMethodPtr GetMethod(int32_t slot) const
    {
        return slot >= 0 && size_t(slot) < methods.size() ? methods[slot] : nullptr;
    }
    // The slot of registered message j.
    static int32_t GetMessageSlot(int32_t messageID) { return kFixedSlotCount + messageID; }
    uint64_t GetKey() const { return key; }
    static uint64_t MakeKey(ScriptingClassPtr klass) { return ~reinterpret_cast<uint64_t>(klass); }

    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType = kScriptTypeNotInitialized;
    uint64_t key = 0;
    bool isStateMachineBehaviour = false;
    bool isSharedBetweenAnimators = false;
    int32_t executionOrder = 0;
    // The class's serialization command lists, filled by the first transfer
    // of one of its objects; owned by the serialization cache.
    ClassSerializationCommands* serializationCommands = nullptr;

private:
    KavexScriptCache();
    ~KavexScriptCache() = default;
    void Populate(Object* host);

    std::atomic<int32_t> m_ReferenceCount{1};
};

// The cache of the class from the scripting manager's map, populated when
// absent; a non-zero order overwrites the cache's. The caller owns one reference.
KavexScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder);
