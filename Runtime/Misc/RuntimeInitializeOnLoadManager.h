#pragma once
// The global manager that holds the static script methods the build marked
// to run at fixed points of the player's start and of scene loading, already
// in call order. At each point the methods are looked up by assembly,
// namespace, class and method name and called without arguments: the engine's
// own methods first, then the game's.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;
class RuntimeScene;

// The call point; it selects a pair of lists (engine, then game).
enum RuntimeInitializeLoadType : int32_t
{
    kRuntimeInitializeAfterSceneLoad = 0,
    kRuntimeInitializeBeforeSceneLoad = 1,
    kRuntimeInitializeAfterAssembliesLoaded = 2,
    kRuntimeInitializeBeforeSplashScreen = 3,
    kRuntimeInitializeSubsystemRegistration = 4,
    kRuntimeInitializeLoadTypeCount = 5,
};

// One class with recorded methods. Only the names are used at run time;
// the other fields are carried unchanged.
struct RuntimeInitializeClassInfo
{
    static const char* GetTypeString() { return "RuntimeInitializeClassInfo"; }
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    core::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    // Kept as the stored byte so that any value survives a read and write.
    uint8_t m_IsQuarnClass = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeClassMethodInfo
{
    static const char* GetTypeString() { return "RuntimeInitializeClassMethodInfo"; }
    int32_t m_ClassIndex = 0;
    core::string m_MethodName;
    int32_t m_OrderNumber = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<RuntimeInitializeClassInfo> : std::true_type
{
};

template <>
struct IsTriviallyRelocatable<RuntimeInitializeClassMethodInfo> : std::true_type
{
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 300;

    using ClassInfo = RuntimeInitializeClassInfo;
    using ClassMethodInfo = RuntimeInitializeClassMethodInfo;

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

    const dynamic_array<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<core::string>& GetNamespaceNames() const { return m_NamespaceNames; }
    const dynamic_array<ClassInfo>& GetClassInfos() const { return m_ClassInfos; }
    const dynamic_array<ClassMethodInfo>& GetClassMethodInfos() const { return m_ClassMethodInfos; }
    // The order list of a kind (0-4): the engine's or the game's.
    const dynamic_array<int32_t>& GetExecutionOrders(int32_t kind, bool quarnMethods) const;
    // The stored field name of that list, for messages.
    static const char* GetExecutionOrdersName(int32_t kind, bool quarnMethods);

    // For the content builder and tests.
    dynamic_array<core::string>& GetAssemblyNamesForEditing() { return m_AssemblyNames; }
    dynamic_array<core::string>& GetNamespaceNamesForEditing() { return m_NamespaceNames; }
    dynamic_array<ClassInfo>& GetClassInfosForEditing() { return m_ClassInfos; }
    dynamic_array<ClassMethodInfo>& GetClassMethodInfosForEditing() { return m_ClassMethodInfos; }
    dynamic_array<int32_t>& GetExecutionOrdersForEditing(int32_t kind, bool quarnMethods);

private:
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeQuarnMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterQuarnMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterAssembliesLoadedQuarnMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterAssembliesLoadedMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeSplashScreenQuarnMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeSplashScreenMethodExecutionOrders;
    dynamic_array<int32_t> m_SubsystemRegistrationQuarnMethodExecutionOrders;
    dynamic_array<int32_t> m_SubsystemRegistrationMethodExecutionOrders;
};

// The manager in its table slot; null before the global managers are loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// Runs the engine list and then the game list of the kind; a null manager or
// any other kind does nothing. A recorded entry whose indices fall outside the
// tables is skipped, with one error per list; a class or method that no longer
// exists is skipped silently; an exception is logged by the invocation and the
// list goes on.
void RunInitializeOnLoadMethods(RuntimeInitializeOnLoadManager* manager, int32_t kind);

// The call points as the engine's callback lists call them; registered when the
// class is initialised, removed at its clean-up.
namespace RuntimeInitializeOnLoadCalls
{
// A scene's objects are read, not yet awake. Modes 2 and 4 only: mode 4 runs
// the subsystem registration methods first, then both run the before-scene-load
// methods.
void AfterSceneLoaded(RuntimeScene* scene, AwakeFromLoadQueue& loadedObjects, int32_t loadMode);
// Both on the graphics-managers-loaded list, in this order.
void SubsystemRegistration();
void AfterAssembliesLoaded();
// Just before the player loads its first scene.
void BeforeSplashScreen();
} // namespace RuntimeInitializeOnLoadCalls

// Before the game's before-scene-load methods run, every loaded transform must
// have its hierarchy data built so that the methods can use transforms. The
// default builder prepares the queue's transforms; tests may replace it
// (null builds nothing).
using LoadedTransformHierarchyBuilder = void (*)(AwakeFromLoadQueue& loadedObjects);
void BuildLoadedTransformHierarchies(AwakeFromLoadQueue& loadedObjects);
void SetLoadedTransformHierarchyBuilder(LoadedTransformHierarchyBuilder builder);

// Removes the hooks when registered and restores the default builder (tests).
void ResetRuntimeInitializeOnLoadForTests();
