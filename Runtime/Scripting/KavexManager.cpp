/*
 * Brings the scripting domain up once the manager's data is loaded and takes its shared tables
 * down on destruction. AwakeFromLoad drives the sequence: it opens the assemblies named in the
 * transferred list, runs managed start-up calls, rebuilds the shared class tables and then fires
 * the ready callbacks. OpenAssemblies fills an image list parallel to the names plus a name index,
 * which GetAssemblyIndexFromName searches. The order matters, as method pointers from the core
 * table must be fetched again after SetupCommonClasses rebuilds it.
 */
#include "Runtime/Scripting/KavexManager.h"
#include <cstring>
#include <xxhash.h>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptStackTraceProvider.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
Type gKavexManagerType;
// Null until SetScriptingManagedProxyFunctions supplies them, so the callers test both before use.
ScriptingDomainStepFunction gCleanupManagedProxies = nullptr;
ScriptingDomainStepFunction gInitializeManagedProxies = nullptr;

// "Folder/Name.dll" -> "Name".
core::string AssemblyStem(const core::string& name)
{
    // Goes by the last slash and the last dot: "Lib/A.B.dll" gives "A.B", and a name without a dot
    // is kept whole after the slash.
    const char* text = name.c_str();
    const char* slash = strrchr(text, '/');
    const char* start = slash ? slash + 1 : text;
    const char* dot = strrchr(start, '.');
    const size_t length = dot ? size_t(dot - start) : strlen(start);
    return core::string(start, length);
}
} // namespace

uint32_t KavexAssemblyNameHasher::operator()(const core::string& name) const
{
    // Hashes size() bytes without the terminator, so a borrowed key finds the entry stored under
    // an owned string of the same text.
    return XXH32(name.c_str(), name.size(), kSeed);
}

void SetScriptingManagedProxyFunctions(ScriptingDomainStepFunction cleanup, ScriptingDomainStepFunction initialize)
{
    gCleanupManagedProxies = cleanup;
    gInitializeManagedProxies = initialize;
}

KavexManager::KavexManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyNameIndex(kMemHashMap)
{
}

KavexManager::~KavexManager()
{
    // Taken off before the tables go, so that log entries made during destruction do not reach the
    // provider.
    SetScriptStackTraceCallback(nullptr);
    m_AssemblyNameIndex.clear();
    // The proxies hold classes and arrays of this domain: they go first, then
    // every generated table built for it (a later use builds it again).
    if (gCleanupManagedProxies)
        gCleanupManagedProxies();
    FreeScriptingClassesTables();
}

QUARN_IMPLEMENT_CLASS(KavexManager, GlobalGameManager, 116, .isSealed = true)

int32_t KavexManager::GetAssemblyIndexFromName(const char* name) const
{
    if (!name)
        return -1;
    // A borrowed key: lookups run for every class lookup and allocate nothing.
    const auto found = m_AssemblyNameIndex.find(core::string(core::not_owned, name, strlen(name)));
    return found == m_AssemblyNameIndex.end() ? -1 : found->second;
}

void KavexManager::OpenAssemblies()
{
    m_AssemblyNameIndex.clear();
    m_Images.clear();
    // One entry per name, null where the name is empty or the image did not open, so image and
    // name indices stay the same.
    m_Images.resize_filled(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        // Assemblies are images compiled into the binary: opening one is a lookup by name.
        ScriptingImagePtr image = Scripting::OpenAssembly(name.c_str());
        if (!image)
            continue;
        m_Images[i] = image;
        const int32_t index = static_cast<int32_t>(i);
        // Both the full name and the stem lead to the index: "Game.dll" at position 3 is found as
        // "Game.dll" and as "Game". Assigning through the insert result makes the later assembly
        // win when two share a key.
        m_AssemblyNameIndex.insert(name, index).first->second = index;
        m_AssemblyNameIndex.insert(AssemblyStem(name), index).first->second = index;
    }
}

void KavexManager::SetupCommonClasses()
{
    // Same order as in the destructor: the proxies are released before the tables are freed, and
    // set up again once the new tables and the corlib classes are in place.
    if (gCleanupManagedProxies)
        gCleanupManagedProxies();
    FreeScriptingClassesTables();
    m_CommonClasses.Clear();
    BuildScriptingClassesTables();
    if (ScriptingClassPtr object = GetCoreScriptingClasses()->Object)
        m_CommonClasses.coreModuleImage = Scripting::GetClassImage(object);
    m_CommonClasses.ResolveCorlib();
    if (gInitializeManagedProxies)
        gInitializeManagedProxies();
}

void KavexManager::SetProjectFolder()
{
    ScriptingMethodPtr method = GetCoreScriptingClasses()->StackTraceUtility_SetProjectFolder;
    if (!method)
        return;
    core::string folder;
    if (const VirtualFileSystem* fileSystem = GetFileSystem())
        folder = fileSystem->GetCurrentDirectory();
    // "/data" becomes "/data/", while an empty folder stays empty rather than turning into the
    // root "/".
    if (!folder.empty())
        folder += "/";
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddString(folder.c_str());
    invocation.InvokeChecked();
}

void KavexManager::AwakeFromLoad(int32_t mode)
{
    ScriptingManager::AwakeFromLoad(mode);
    OpenAssemblies();
    GlobalCallbacks::Get().scriptAssembliesLoaded.Invoke();
    // The core table's first use: built here, rebuilt with the others below.
    CoreScriptingInvokers::QuarnSynchronizationContext_InitializeSynchronizationContext();
    if (ScriptingMethodPtr catcher = Scripting::GetMethodFromImage("QuarnEngine.dll", "QuarnEngine", "UnhandledExceptionHandler",
                                                                   "RegisterUECatcher"))
    {
        const ScriptingInvocation invocation(catcher);
        invocation.InvokeChecked();
    }
    SetupCommonClasses();
    // Must follow the rebuild: it takes its method from the core table, which SetupCommonClasses
    // has just replaced.
    SetProjectFolder();
    RebuildClassTables();
    SetScriptStackTraceCallback(&ProvideScriptStackTrace);
    InitializeTransferFunctionScriptingTraitsCaches();
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
}

// Reading fills m_AssemblyNames, which OpenAssemblies walks later, so the transfer has to be done
// before AwakeFromLoad runs.
template <class TransferFunction>
void KavexManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    ScriptingManager::Transfer(transfer);
    transfer.Transfer(m_Scripts, "m_Scripts");
    // Registration and the lookups rely on the order: stored lists need not have it.
    if constexpr (TransferFunction::IsReading())
        m_Scripts.SortAndRemoveDuplicates();
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
}

IMPLEMENT_OBJECT_TRANSFER(KavexManager)
