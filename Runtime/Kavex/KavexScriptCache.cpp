/*
 * Works out which methods of a script class the engine calls and keeps the result in a
 * reference-counted cache that scripts of the class share. GetOrCreateScriptCache asks the manager
 * for a cache by class key and otherwise has PopulateMethods build one. Populate sorts the class
 * into a kind, gathers its instance methods by name and matches them first against the fixed
 * slots, then against the registered messages. Unsuitable methods are logged and their slot stays
 * null. A cache joins the manager's map on Retain, not on creation, so callers must retain what
 * they get; the last Release frees it.
 */
#include "Runtime/Kavex/KavexScriptCache.h"
#include <cstring>
#include <new>
#include <xxhash.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/ScriptingRecordMemory.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/KavexScriptCache";
const char kCoreModule[] = "QuarnEngine.CoreModule.dll";

// A null name marks an unused slot, which Populate skips. A slot with a checker leaves the whole
// parameter check to it; one without accepts only methods that take no parameters.
struct MessageSlot
{
    const char* name;
    size_t length;
    KavexScriptCache::Checker checker;
};

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host, ScriptingManager* manager);
ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host,
                                          ScriptingManager* manager);

// sizeof counts the terminating zero, hence the subtraction: "Update" takes 7 bytes and has length
// 6.
#define QUARN_SLOT(name) {name, sizeof(name) - 1, nullptr}
// The position in this table is the slot number, so the order has to agree with the slot
// constants. Start and Main appear twice: once for the plain method and once for the slot that
// also admits a coroutine. The table is writable because RegisterMessageSlot replaces entries.
MessageSlot gMessageSlots[kFixedSlotCount] = {
    QUARN_SLOT("Update"),         QUARN_SLOT("LateUpdate"),        QUARN_SLOT("FixedUpdate"),
    QUARN_SLOT("Awake"),          QUARN_SLOT("__internalAwake"),   QUARN_SLOT("Start"),
    QUARN_SLOT("Main"),           QUARN_SLOT("OnRenderObject"),    QUARN_SLOT("OnEnable"),
    QUARN_SLOT("OnEnableINTERNAL"), QUARN_SLOT("OnDisable"),       QUARN_SLOT("OnDisableINTERNAL"),
    QUARN_SLOT("Start"),          QUARN_SLOT("Main"),              {"OnRenderImage", 13, &CheckOnRenderImage},
    QUARN_SLOT("OnDrawGizmos"),   QUARN_SLOT("OnGUI"),             QUARN_SLOT("OnValidate"),
    QUARN_SLOT("OnDestroy"),      {"OnAudioFilterRead", 17, &CheckOnAudioFilterRead},
    QUARN_SLOT("OnDidApplyAnimationProperties"),
};
#undef QUARN_SLOT

void LogScriptMessage(const core::string& text, int32_t mode, const Object* host)
{
    LogEntry entry = MakeLogEntry(text.c_str(), mode, kSourceFile, __LINE__);
    // Instance ID 0 stands for "no object" when a message has no host.
    entry.instanceID = host ? host->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

void LogScriptError(const core::string& text, const Object* host)
{
    LogScriptMessage(text, kLogModeError, host);
}

ScriptingClassPtr CoreModuleClass(const char* name)
{
    return Scripting::GetClassFromName(Scripting::OpenAssembly(kCoreModule), "QuarnEngine", name);
}

ScriptingClassPtr CachedCorlibClass(const char* nameSpace, const char* name)
{
    return Scripting::GetClassFromName(Scripting::GetCorlibImage(), nameSpace, name);
}

// Null when the parameter's type cannot be read; CheckParameters treats that as a mismatch.
ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int32_t index)
{
    ScriptingTypePtr type = Scripting::GetMethodParamType(method, index);
    return type ? Scripting::ClassFromType(type) : nullptr;
}

bool MethodReturnsEnumerator(ScriptingMethodPtr method, ScriptingClassPtr enumerator)
{
    ScriptingTypePtr type = Scripting::GetMethodReturnType(method);
    return enumerator && type && Scripting::ClassFromType(type) == enumerator;
}

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host, ScriptingManager* manager)
{
    // If the class cannot be found, both expected entries are null, and then only parameters
    // declared as System.Object pass.
    ScriptingClassPtr renderTexture = CoreModuleClass("RenderTexture");
    const ScriptingClassPtr expected[2] = {renderTexture, renderTexture};
    return KavexScriptCache::CheckParameters(method, klass, expected, 2, host, manager) ? method : nullptr;
}

ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host,
                                          ScriptingManager* manager)
{
    // Expects a one-dimensional float array followed by an int. The array class is derived from
    // Single, so it is asked for only if Single was found.
    ScriptingClassPtr single = CachedCorlibClass("System", "Single");
    const ScriptingClassPtr expected[2] = {single ? Scripting::GetArrayClass(single, 1) : nullptr, CachedCorlibClass("System", "Int32")};
    return KavexScriptCache::CheckParameters(method, klass, expected, 2, host, manager) ? method : nullptr;
}

struct MethodNameHasher
{
    static constexpr uint32_t kSeed = 0x8F37154B;
    // Hashes the characters and not the storage, so a borrowed name finds an entry whatever buffer
    // its key points to.
    uint32_t operator()(const core::string& name) const { return XXH32(name.c_str(), name.size(), kSeed); }
};
using MethodNameMap = core::hash_map<core::string, ScriptingMethodPtr, MethodNameHasher>;

core::string BorrowedName(const char* name)
{
    // Refers to the caller's characters without copying them; they must outlive the string, and
    // the map when it serves as a key.
    return core::string(core::not_owned, name, strlen(name));
}

ScriptingMethodPtr FindByName(const MethodNameMap& map, const char* name, size_t length)
{
    const auto found = map.find(core::string(core::not_owned, name, length));
    return found == map.end() ? nullptr : found->second;
}

const char* ClassNameOf(ScriptingClassPtr klass)
{
    const char* name = klass ? Scripting::GetClassName(klass) : nullptr;
    return name ? name : "";
}

// The reason must end in a line break, because the closing sentence is appended directly to it.
core::string MessageError(const char* name, const core::string& reason)
{
    return core::string("Script error: ") + name + "\n" + reason + "The message will be ignored.";
}

// Whether the single parameter of a message method fits the message's declared type.
bool CheckMessageParameter(ScriptingMethodPtr method, const MessageIdentifier& message, ScriptingManager* manager, Object* host)
{
    const char* name = message.GetScriptingMethodName();
    const Type* declared = message.GetParameterType();
    // This function is called for methods with exactly one parameter, so a message without data
    // already rules the method out.
    if (!declared || declared == GetMessageParameterType(kMessageParameterVoid))
    {
        LogScriptError(MessageError(name, "The message may not have any parameters.\n"), host);
        return false;
    }
    ScriptingTypePtr type = Scripting::GetMethodParamType(method, 0);
    ScriptingClassPtr parameter = type ? Scripting::ClassFromType(type) : nullptr;
    const core::string typeName = declared->GetName();
    // Tested before the types that accept nearly anything, so a by-reference parameter is refused
    // even if it is a System.Object.
    if (type && Scripting::TypeIsByRef(type))
    {
        const char* keyword = Scripting::TypeIsOutParameter(type) ? "out" : "ref";
        LogScriptError(MessageError(name, core::string(keyword) + " keyword is not allowed in " + typeName + " parameter.\n"), host);
        return false;
    }
    // The null test keeps an unreadable parameter type from matching a System.Object class that
    // was not found.
    if (parameter && parameter == CachedCorlibClass("System", "Object"))
        return true;
    // Messages whose data already is a managed object take any class.
    if (declared == GetMessageParameterType(kMessageParameterKavexObject))
        return true;
    // Covers data types whose managed class bears the same name as the engine type.
    ScriptingClassPtr named = Scripting::GetClassFromImage("QuarnEngine.dll", "QuarnEngine", declared->GetName());
    if (named && parameter == named)
        return true;
    const Type* engineType = manager && parameter ? manager->GetEngineTypeForClass(parameter) : nullptr;
    // A declared type with a size may be received as one of its base types: if the message carries
    // D and D derives from B, a parameter of class B fits. Types without a runtime index are left
    // out of that ancestry test.
    if (declared->GetSize() > 0)
    {
        if (engineType && engineType->GetRuntimeTypeIndex() != kRuntimeTypeIndexUnassigned &&
            declared->GetRuntimeTypeIndex() != kRuntimeTypeIndexUnassigned && declared->IsDerivedFrom(engineType))
            return true;
    }
    else if (engineType == declared)
    {
        // Types of size zero must match exactly. An unknown parameter class gives a null engine
        // type, which cannot equal the declared type here.
        return true;
    }
    LogScriptError(MessageError(name, "This message parameter has to be of type: " + typeName + "\n"), host);
    return false;
}
} // namespace

KavexScriptCache::KavexScriptCache() : methods(kMemScriptManager)
{
}

// Affects caches populated from now on; existing ones keep the methods they found. The name is
// stored as a pointer, so its characters must stay valid as long as the slot is in use. A slot out
// of range is ignored.
void KavexScriptCache::RegisterMessageSlot(int32_t slot, Checker checker, const char* name)
{
    if (slot < 0 || slot >= kFixedSlotCount)
        return;
    gMessageSlots[slot].name = name;
    gMessageSlots[slot].length = name ? strlen(name) : 0;
    gMessageSlots[slot].checker = checker;
}

const char* KavexScriptCache::GetSlotName(int32_t slot)
{
    return slot >= 0 && slot < kFixedSlotCount ? gMessageSlots[slot].name : nullptr;
}

void KavexScriptCache::ResetModuleSlotsForTests()
{
    // Only slots from the first module slot on are emptied; the ones below keep their names and
    // checkers.
    for (int32_t slot = kSlotFirstModuleSlot; slot < kFixedSlotCount; ++slot)
        gMessageSlots[slot] = MessageSlot{nullptr, 0, nullptr};
}

bool KavexScriptCache::CheckParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                       int32_t count, Object* host, ScriptingManager*)
{
    const char* className = ClassNameOf(klass);
    const char* methodName = method ? Scripting::GetMethodName(method) : "";
    // The count is tested first, so the loop below can ask for each index below count.
    if (!method || Scripting::GetMethodParamCount(method) != count)
    {
        const core::string first = Format("Script error (%s): %s.\n", className, methodName);
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", first.c_str(), count, "The function will be ignored."),
                       host);
        return false;
    }
    ScriptingClassPtr systemObject = CachedCorlibClass("System", "Object");
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        // The test runs from the expected class to the declared one: a script may declare a base
        // class of what it will be handed, but not a more derived class. A null expected entry
        // leaves System.Object as the only match.
        if (parameter && (parameter == systemObject || (expected[i] && Scripting::ClassIsSubclassOf(expected[i], parameter))))
            continue;
        core::string text = Format("Script error(%s): %s.\n", className, methodName);
        text += "The function parameters have to be of type: ";
        // Lists the complete expected signature, not just the failing parameter, as in
        // "RenderTexture and RenderTexture".
        for (int32_t k = 0; k < count; ++k)
        {
            if (k > 0)
                text += " and ";
            text += ClassNameOf(expected[k]);
        }
        text += ".\nThe function will be ignored.";
        LogScriptError(text, host);
        return false;
    }
    return true;
}

KavexScriptCache* KavexScriptCache::PopulateMethods(ScriptingClassPtr klass, Object* host, int32_t executionOrder)
{
    // The record is allocated by hand and built in place, so Release has to run the destructor
    // itself and free the memory under the same label.
    void* memory = AllocateScriptingRecord(sizeof(KavexScriptCache), alignof(KavexScriptCache), kMemScriptManager, kSourceFile, __LINE__);
    KavexScriptCache* cache = new (memory) KavexScriptCache();
    cache->klass = klass;
    cache->key = MakeKey(klass);
    cache->executionOrder = executionOrder;
    cache->Populate(host);
    // Invoked once the slots are filled, so listeners see the finished cache. It is not in the
    // manager's map yet unless a listener retains it.
    GlobalCallbacks::Get().scriptMethodsPopulated.Invoke(cache);
    return cache;
}

void KavexScriptCache::Populate(Object* host)
{
    // The early returns here and below record the kind alone: the method table stays empty and the
    // class's default execution order is not looked up.
    if (!klass)
    {
        scriptType = kScriptTypeNoClass;
        return;
    }
    if (Scripting::ClassIsAbstract(klass) || Scripting::ClassIsInterface(klass))
    {
        scriptType = kScriptTypeAbstract;
        return;
    }
    if (Scripting::ClassIsGeneric(klass) || Scripting::ClassIsInflated(klass))
    {
        scriptType = kScriptTypeGeneric;
        return;
    }
    ScriptingClassPtr behaviour = CoreModuleClass("KavexBehaviour");
    ScriptingClassPtr scriptable = CoreModuleClass("ScriptableObject");
    if (behaviour && Scripting::ClassIsSubclassOf(klass, behaviour))
        scriptType = kScriptTypeKavexBehaviour;
    else if (scriptable && Scripting::ClassIsSubclassOf(klass, scriptable))
        scriptType = kScriptTypeScriptableObject;
    else
    {
        scriptType = kScriptTypeNotDerived;
        return;
    }

    const MessageIdentifierList& messages = GetMessageIdentifierList();
    // One table holds both groups, the fixed slots in front and one slot per registered message
    // behind them. A null entry means the class does not receive that call.
    methods.resize_filled(kFixedSlotCount + messages.size(), nullptr);

    // Derived class first, up to and including QuarnEngine.Object.
    dynamic_array<ScriptingMethodPtr> all(kMemTempAlloc);
    ScriptingClassPtr root = CoreModuleClass("Object");
    for (ScriptingClassPtr level = klass; level; level = Scripting::GetParentClass(level))
    {
        Scripting::GetClassMethods(level, all);
        if (level == root)
            break;
    }
    // Filled from the end, each insertion overwriting: the most derived class
    // wins, and within one class the method listed first.
    MethodNameMap byName(kMemTempAlloc);
    // If the derived class lists Update at index 0 and its base at index 5, the base's method goes
    // in first and index 0 replaces it last.
    for (size_t i = all.size(); i > 0; --i)
    {
        ScriptingMethodPtr method = all[i - 1];
        // Static methods are passed over, so a static Update in a derived class does not hide an
        // inherited instance method of that name.
        if (!Scripting::MethodIsInstance(method))
            continue;
        // insert leaves an existing entry alone, so the assignment through the returned iterator
        // is what makes the later method win.
        byName.insert(BorrowedName(Scripting::GetMethodName(method)), method).first->second = method;
    }

    ScriptingManager* manager = GetScriptingManager();
    ScriptingClassPtr enumerator = CachedCorlibClass("System.Collections", "IEnumerator");
    const char* className = ClassNameOf(klass);
    for (int32_t slot = 0; slot < kFixedSlotCount; ++slot)
    {
        const MessageSlot& entry = gMessageSlots[slot];
        if (!entry.name)
            continue;
        ScriptingMethodPtr method = FindByName(byName, entry.name, entry.length);
        if (!method)
            continue;
        if (entry.checker)
        {
            // The checker has logged its own reason if it answers null, and the slot then stays
            // empty.
            methods[slot] = entry.checker(method, klass, host, manager);
            continue;
        }
        if (Scripting::GetMethodParamCount(method) != 0)
        {
            LogScriptError(core::string("Script error (") + className + "): " + entry.name + "() can not take parameters.", host);
            continue;
        }
        // A Start that returns IEnumerator is kept only in the coroutine slot, while a plain Start
        // lands in both slots; Main works alike. An empty kSlotStart beside a filled coroutine
        // slot thus tells the two forms apart. In other slots without a checker, a coroutine is an
        // error.
        if (MethodReturnsEnumerator(method, enumerator))
        {
            if (slot == kSlotStart || slot == kSlotMain)
                continue;
            if (slot != kSlotStartCoroutine && slot != kSlotMainCoroutine)
            {
                LogScriptError(core::string("Script error (") + className + "): " + entry.name + "() can not be a coroutine.", host);
                continue;
            }
        }
        methods[slot] = method;
    }

    for (size_t j = 0; j < messages.size(); ++j)
    {
        const MessageIdentifier& message = *messages[j];
        // Messages not meant for scripts keep their null slot, so the numbering of the others does
        // not shift.
        if (!message.HasOption(MessageIdentifier::kSendToScripts))
            continue;
        const char* name = message.GetScriptingMethodName();
        ScriptingMethodPtr method = FindByName(byName, name, strlen(name));
        if (!method)
            continue;
        // Only a warning: the method still goes through the parameter checks and is registered if
        // it passes.
        if (strcmp(name, "OnLevelWasLoaded") == 0)
        {
            LogScriptMessage(Format("%s was found on %s\n%s", name, className,
                                    "This message has been deprecated and will be removed in a later version of Quarn.\n"
                                    "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene "
                                    "loading has completed"),
                             kLogModeWarningWithFileLine, host);
        }
        const int32_t count = Scripting::GetMethodParamCount(method);
        if (count > 1)
        {
            LogScriptError(MessageError(name, "The message must have 0 or 1 parameters.\n"), host);
            continue;
        }
        // A method without parameters is accepted for any message, whatever data the message
        // carries.
        if (count == 1 && !CheckMessageParameter(method, message, manager, host))
            continue;
        methods[GetMessageSlot(static_cast<int32_t>(j))] = method;
    }

    // An order set on the script takes precedence; 0 counts as "not set" and lets the class's own
    // default apply.
    if (executionOrder == 0)
    {
        if (const ManagedAttributeManager* attributes = GetManagedAttributeManager())
            executionOrder = attributes->GetDefaultExecutionOrder(klass);
    }
}

void KavexScriptCache::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
    // The first Retain puts a new cache into the map; later ones find it there. With no manager
    // the cache is just counted.
    if (ScriptingManager* manager = GetScriptingManager(); manager && manager->FindScriptCache(key) != this)
        manager->AddScriptCache(key, this);
}

void KavexScriptCache::Release()
{
    // Release order makes each holder's writes visible to the thread that finally destroys the
    // cache, which is why this is stronger than the relaxed increment in Retain.
    int32_t left = m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // The creation reference belongs to the manager's map (or to nobody
    // without a manager): the last holder gone, it goes too.
    if (left == 1)
    {
        // With one holder the count goes from 2 to 1, the map entry is released, and the second
        // subtraction reaches 0. The comparison with this leaves alone another cache filed under
        // the same key.
        if (ScriptingManager* manager = GetScriptingManager(); manager && manager->FindScriptCache(key) == this)
            manager->ReleaseScriptCache(key);
        left = m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if (left != 0)
        return;
    // Nothing may touch a member after this point, so the key was used for the map beforehand.
    this->~KavexScriptCache();
    FreeMemory(this, kMemScriptManager);
}

KavexScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder)
{
    const uint64_t key = KavexScriptCache::MakeKey(klass);
    ScriptingManager* manager = GetScriptingManager();
    KavexScriptCache* cache = manager ? manager->FindScriptCache(key) : nullptr;
    // Order 0 never overwrites what a shared cache already has, whereas any other value replaces
    // it for every script using the cache. The host matters only when a cache is built, as the
    // object that logged errors point to.
    if (!cache)
        cache = KavexScriptCache::PopulateMethods(klass, host, executionOrder);
    else if (executionOrder != 0)
        cache->executionOrder = executionOrder;
    return cache;
}
