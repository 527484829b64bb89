#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include <cstdio>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/RuntimeInitializeOnLoadManager";
constexpr int32_t kLoadModeFirstScene = 2;
constexpr int32_t kLoadModeSubsystems = 4;

Type gRuntimeInitializeOnLoadManagerType;
bool gHooksRegistered = false;
LoadedTransformHierarchyBuilder gHierarchyBuilder = &BuildLoadedTransformHierarchies;

// Stored field names by kind: the engine's list, then the game's.
const char* const kOrderListNames[kRuntimeInitializeLoadTypeCount][2] = {
    {"m_AfterQuarnMethodExecutionOrders", "m_AfterMethodExecutionOrders"},
    {"m_BeforeQuarnMethodExecutionOrders", "m_BeforeMethodExecutionOrders"},
    {"m_AfterAssembliesLoadedQuarnMethodExecutionOrders", "m_AfterAssembliesLoadedMethodExecutionOrders"},
    {"m_BeforeSplashScreenQuarnMethodExecutionOrders", "m_BeforeSplashScreenMethodExecutionOrders"},
    {"m_SubsystemRegistrationQuarnMethodExecutionOrders", "m_SubsystemRegistrationMethodExecutionOrders"},
};

bool IsValidKind(int32_t kind)
{
    return kind >= 0 && kind < kRuntimeInitializeLoadTypeCount;
}

template <class T>
const T* ElementAt(const dynamic_array<T>& array, int32_t index)
{
    if (index < 0 || static_cast<uint64_t>(index) >= array.size())
        return nullptr;
    return &array[static_cast<uint64_t>(index)];
}

// The four names of one recorded method, copied so that they stay valid while
// the method runs and perhaps changes the manager.
struct MethodNames
{
    core::string assembly;
    core::string nameSpace;
    core::string className;
    core::string methodName;
};

// False when the entry or one of the indices it leads to is out of range.
bool ResolveNames(const RuntimeInitializeOnLoadManager& manager, int32_t methodIndex, MethodNames& out)
{
    const RuntimeInitializeOnLoadManager::ClassMethodInfo* method = ElementAt(manager.GetClassMethodInfos(), methodIndex);
    if (!method)
        return false;
    const RuntimeInitializeOnLoadManager::ClassInfo* klass = ElementAt(manager.GetClassInfos(), method->m_ClassIndex);
    if (!klass)
        return false;
    const core::string* assembly = ElementAt(manager.GetAssemblyNames(), klass->m_AssemblyNameIndex);
    const core::string* nameSpace = ElementAt(manager.GetNamespaceNames(), klass->m_NamespaceIndex);
    if (!assembly || !nameSpace)
        return false;
    out.assembly = *assembly;
    out.nameSpace = *nameSpace;
    out.className = klass->m_ClassName;
    out.methodName = method->m_MethodName;
    return true;
}

void ReportBadEntries(int32_t kind, bool quarnMethods, uint64_t badCount, uint64_t totalCount)
{
    char message[256];
    snprintf(message, sizeof(message),
             "RuntimeInitializeOnLoadManager: skipped the entries of %s that point past the stored tables (%llu of %llu).",
             RuntimeInitializeOnLoadManager::GetExecutionOrdersName(kind, quarnMethods), static_cast<unsigned long long>(badCount),
             static_cast<unsigned long long>(totalCount));
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

void ReportMethodWithParameters(const MethodNames& names)
{
    char message[512];
    snprintf(message, sizeof(message),
             "RuntimeInitializeOnLoadManager: %s.%s::%s takes parameters and cannot be called on load; it was skipped.",
             names.nameSpace.c_str(), names.className.c_str(), names.methodName.c_str());
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

void CallRecordedMethod(const MethodNames& names)
{
    ScriptingClassPtr klass = Scripting::GetClassFromImage(names.assembly.c_str(), names.nameSpace.c_str(), names.className.c_str());
    if (!klass)
        return;
    ScriptingMethodPtr method = Scripting::GetMethod(klass, names.methodName.c_str());
    if (!method)
        return;
    // The call passes no arguments; a method that expects some would read
    // arguments that are not there.
    if (Scripting::GetMethodParamCount(method) != 0)
    {
        ReportMethodWithParameters(names);
        return;
    }
    const ScriptingInvocation invocation(method);
    invocation.InvokeChecked();
}

// A method may also destroy the manager; a registered one is looked up again
// after every call.
bool IsStillAlive(const RuntimeInitializeOnLoadManager& manager, int32_t instanceID, bool wasRegistered)
{
    return !wasRegistered || Object::IDToPointer(instanceID) == &manager;
}

// False when a method destroyed the manager.
bool RunList(RuntimeInitializeOnLoadManager& manager, int32_t kind, bool quarnMethods)
{
    // A method may change the manager, so the list is walked on a copy and
    // every entry is resolved afresh.
    const dynamic_array<int32_t>& stored = manager.GetExecutionOrders(kind, quarnMethods);
    if (stored.empty())
        return true;
    dynamic_array<int32_t> order(kMemTempAlloc);
    order.reserve(stored.size());
    for (const int32_t index : stored)
        order.push_back(index);

    const int32_t instanceID = manager.GetInstanceID();
    const bool wasRegistered = Object::IDToPointer(instanceID) == &manager;
    uint64_t badEntries = 0;
    MethodNames names;
    for (const int32_t methodIndex : order)
    {
        if (!IsStillAlive(manager, instanceID, wasRegistered))
            return false;
        if (!ResolveNames(manager, methodIndex, names))
        {
            ++badEntries;
            continue;
        }
        CallRecordedMethod(names);
    }
    if (badEntries != 0)
        ReportBadEntries(kind, quarnMethods, badEntries, order.size());
    return IsStillAlive(manager, instanceID, wasRegistered);
}

void RunKind(int32_t kind)
{
    RunInitializeOnLoadMethods(GetRuntimeInitializeOnLoadManager(), kind);
}

void RegisterHooks()
{
    if (gHooksRegistered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Register(&RuntimeInitializeOnLoadCalls::AfterSceneLoaded);
    callbacks.initializedPlayerGraphics.Register(&RuntimeInitializeOnLoadCalls::SubsystemRegistration);
    callbacks.initializedPlayerGraphics.Register(&RuntimeInitializeOnLoadCalls::AfterAssembliesLoaded);
    callbacks.beforeLoadFirstScene.Register(&RuntimeInitializeOnLoadCalls::BeforeSplashScreen);
    gHooksRegistered = true;
}

void UnregisterHooks()
{
    if (!gHooksRegistered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeLoadFirstScene.Unregister(&RuntimeInitializeOnLoadCalls::BeforeSplashScreen);
    callbacks.initializedPlayerGraphics.Unregister(&RuntimeInitializeOnLoadCalls::AfterAssembliesLoaded);
    callbacks.initializedPlayerGraphics.Unregister(&RuntimeInitializeOnLoadCalls::SubsystemRegistration);
    callbacks.sceneLoadedBeforeAwake.Unregister(&RuntimeInitializeOnLoadCalls::AfterSceneLoaded);
    gHooksRegistered = false;
}
} // namespace

template <class TransferFunction>
void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsQuarnClass, "m_IsQuarnClass");
    transfer.Align();
}

template <class TransferFunction>
void RuntimeInitializeClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_AssemblyNames(label)
    , m_NamespaceNames(label)
    , m_ClassInfos(label)
    , m_ClassMethodInfos(label)
    , m_BeforeQuarnMethodExecutionOrders(label)
    , m_AfterQuarnMethodExecutionOrders(label)
    , m_BeforeMethodExecutionOrders(label)
    , m_AfterMethodExecutionOrders(label)
    , m_AfterAssembliesLoadedQuarnMethodExecutionOrders(label)
    , m_AfterAssembliesLoadedMethodExecutionOrders(label)
    , m_BeforeSplashScreenQuarnMethodExecutionOrders(label)
    , m_BeforeSplashScreenMethodExecutionOrders(label)
    , m_SubsystemRegistrationQuarnMethodExecutionOrders(label)
    , m_SubsystemRegistrationMethodExecutionOrders(label)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

QUARN_IMPLEMENT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &RegisterHooks, .cleanupClass = &UnregisterHooks)

const dynamic_array<int32_t>& RuntimeInitializeOnLoadManager::GetExecutionOrders(int32_t kind, bool quarnMethods) const
{
    return const_cast<RuntimeInitializeOnLoadManager*>(this)->GetExecutionOrdersForEditing(kind, quarnMethods);
}

dynamic_array<int32_t>& RuntimeInitializeOnLoadManager::GetExecutionOrdersForEditing(int32_t kind, bool quarnMethods)
{
    switch (kind)
    {
        case kRuntimeInitializeAfterSceneLoad:
            return quarnMethods ? m_AfterQuarnMethodExecutionOrders : m_AfterMethodExecutionOrders;
        case kRuntimeInitializeBeforeSceneLoad:
            return quarnMethods ? m_BeforeQuarnMethodExecutionOrders : m_BeforeMethodExecutionOrders;
        case kRuntimeInitializeAfterAssembliesLoaded:
            return quarnMethods ? m_AfterAssembliesLoadedQuarnMethodExecutionOrders : m_AfterAssembliesLoadedMethodExecutionOrders;
        case kRuntimeInitializeBeforeSplashScreen:
            return quarnMethods ? m_BeforeSplashScreenQuarnMethodExecutionOrders : m_BeforeSplashScreenMethodExecutionOrders;
        default:
            return quarnMethods ? m_SubsystemRegistrationQuarnMethodExecutionOrders : m_SubsystemRegistrationMethodExecutionOrders;
    }
}

const char* RuntimeInitializeOnLoadManager::GetExecutionOrdersName(int32_t kind, bool quarnMethods)
{
    if (!IsValidKind(kind))
        return "";
    return kOrderListNames[kind][quarnMethods ? 0 : 1];
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Transfer(m_BeforeQuarnMethodExecutionOrders, "m_BeforeQuarnMethodExecutionOrders");
    transfer.Transfer(m_AfterQuarnMethodExecutionOrders, "m_AfterQuarnMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Transfer(m_AfterAssembliesLoadedQuarnMethodExecutionOrders, "m_AfterAssembliesLoadedQuarnMethodExecutionOrders");
    transfer.Transfer(m_AfterAssembliesLoadedMethodExecutionOrders, "m_AfterAssembliesLoadedMethodExecutionOrders");
    transfer.Transfer(m_BeforeSplashScreenQuarnMethodExecutionOrders, "m_BeforeSplashScreenQuarnMethodExecutionOrders");
    transfer.Transfer(m_BeforeSplashScreenMethodExecutionOrders, "m_BeforeSplashScreenMethodExecutionOrders");
    transfer.Transfer(m_SubsystemRegistrationQuarnMethodExecutionOrders, "m_SubsystemRegistrationQuarnMethodExecutionOrders");
    transfer.Transfer(m_SubsystemRegistrationMethodExecutionOrders, "m_SubsystemRegistrationMethodExecutionOrders");
    transfer.Align();
}

template void RuntimeInitializeOnLoadManager::Transfer(BinaryWriteTransfer&);
template void RuntimeInitializeOnLoadManager::Transfer(BinaryReadTransfer&);
template void RuntimeInitializeOnLoadManager::Transfer(PPtrRemapTransfer&);
template void RuntimeInitializeOnLoadManager::Transfer(TypeTreeBuildTransfer&);
template void RuntimeInitializeOnLoadManager::Transfer(SafeBinaryRead&);

void RuntimeInitializeOnLoadManager::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void RuntimeInitializeOnLoadManager::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void RuntimeInitializeOnLoadManager::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void RuntimeInitializeOnLoadManager::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void RuntimeInitializeOnLoadManager::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetManagerPtrFromIndex(kManagerRuntimeInitializeOnLoadManager));
}

void RunInitializeOnLoadMethods(RuntimeInitializeOnLoadManager* manager, int32_t kind)
{
    if (!manager || !IsValidKind(kind))
        return;
    if (RunList(*manager, kind, true))
        RunList(*manager, kind, false);
}

void RuntimeInitializeOnLoadCalls::AfterSceneLoaded(RuntimeScene*, AwakeFromLoadQueue& loadedObjects, int32_t loadMode)
{
    if (loadMode != kLoadModeFirstScene && loadMode != kLoadModeSubsystems)
        return;
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    if (!manager)
        return;
    if (!manager->GetExecutionOrders(kRuntimeInitializeBeforeSceneLoad, false).empty() && gHierarchyBuilder)
        gHierarchyBuilder(loadedObjects);
    if (loadMode == kLoadModeSubsystems)
        RunInitializeOnLoadMethods(manager, kRuntimeInitializeSubsystemRegistration);
    // The subsystem methods may have replaced the manager.
    RunKind(kRuntimeInitializeBeforeSceneLoad);
}

void RuntimeInitializeOnLoadCalls::SubsystemRegistration()
{
    RunKind(kRuntimeInitializeSubsystemRegistration);
}

void RuntimeInitializeOnLoadCalls::AfterAssembliesLoaded()
{
    RunKind(kRuntimeInitializeAfterAssembliesLoaded);
}

void RuntimeInitializeOnLoadCalls::BeforeSplashScreen()
{
    RunKind(kRuntimeInitializeBeforeSplashScreen);
}

void BuildLoadedTransformHierarchies(AwakeFromLoadQueue& loadedObjects)
{
    loadedObjects.PrepareTransforms();
}

void SetLoadedTransformHierarchyBuilder(LoadedTransformHierarchyBuilder builder)
{
    gHierarchyBuilder = builder;
}

void ResetRuntimeInitializeOnLoadForTests()
{
    UnregisterHooks();
    gHierarchyBuilder = &BuildLoadedTransformHierarchies;
}
