/*
 * Ties a script asset to the managed class it names. The stored assembly, namespace and class
 * names are resolved in Rebuild, which runs after the data is read and on awakening, and which
 * swaps the held method cache for that of the class found. The script holds one reference on that
 * cache and gives it back through ReleaseCache. CreateKavexScriptForClass goes the other way: it
 * derives the names from a managed class and then awakens the new script so that it resolves them
 * like a loaded one.
 */
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gKavexScriptType;
constexpr int32_t kKavexScriptVersion = 5;
// Script fields are kept out of the inspector's default view.
constexpr uint32_t kScriptFieldFlags = 0x10;
// A bit of the awake mode, not a value of its own: modes 2 and 3 both have it set.
constexpr int32_t kAwakeFromLoadDidLoadThreaded = 2;

} // namespace

KavexScript::KavexScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ClassName(kMemString), m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

KavexScript::~KavexScript()
{
    // Does nothing after CleanupBeforeDelete, which has already given the reference back and
    // cleared the field.
    ReleaseCache();
}

// Its objects hold no references to other objects.
const TypeAttribute kKavexScriptAttributes[] = {{&kHoldsNoReferencesAttribute, nullptr}};
QUARN_IMPLEMENT_CLASS(KavexScript, TextAsset, 115, .attributes = kKavexScriptAttributes, .attributeCount = 1)

void KavexScript::ReleaseCache()
{
    if (!m_ScriptCache)
        return;
    // The field is cleared before the release, since the release may destroy the cache and the
    // script must not be left pointing at it.
    KavexScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

void KavexScript::CleanupBeforeDelete()
{
    ReleaseCache();
    TextAsset::CleanupBeforeDelete();
}

void KavexScript::AwakeFromLoad(int32_t mode)
{
    TextAsset::AwakeFromLoad(mode);
    // A threaded load skips the rebuild at this point; AfterDataRead does it for scripts that are
    // read from data.
    if ((mode & kAwakeFromLoadDidLoadThreaded) == 0)
        Rebuild();
}

void KavexScript::AfterDataRead()
{
    TextAsset::AfterDataRead();
    Rebuild();
}

// Sets the names only. The cache still belongs to the former names until Rebuild runs, so callers
// awaken the script afterwards. The execution order is left as it is.
void KavexScript::Init(const core::string& text, const core::string& className, const core::string& nameSpace,
                       const core::string& assemblyName)
{
    SetScriptText(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = Hash128();
}

core::string KavexScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    // Namespace "Game" and class "Outer/Inner" give "Game.Outer/Inner"; the nesting separator
    // stays as stored.
    return m_Namespace + "." + m_ClassName;
}

// Null before the first successful Rebuild, and also when the cache is of the "no class" kind.
ScriptingClassPtr KavexScript::GetClass() const
{
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

void KavexScript::Rebuild()
{
    // Without assemblies no name could be resolved, so an existing cache is kept instead of being
    // replaced by an empty one.
    const ScriptingManager* manager = GetScriptingManager();
    if (!manager || manager->GetAssemblyCount() == 0)
        return;
    // Nested classes are named by their path ("Outer/Inner").
    ScriptingClassPtr klass =
        CommonScriptingClasses::GetClass(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    ReleaseCache();
    // A class that is not found still gets its cache, of the "no class" kind.
    m_ScriptCache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // The lookup does not count a reference for its caller; this call takes the one that
    // ReleaseCache gives back.
    m_ScriptCache->Retain();
}

template <class TransferFunction>
void KavexScript::Transfer(TransferFunction& transfer)
{
    // The field names and their order below describe the stored data, so a change to them needs a
    // matching step in the version.
    transfer.SetVersion(kKavexScriptVersion);
    TransferNamedPart(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldFlags);
    // Written and described like the other names, so a script the player
    // writes reads back with its assembly.
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldFlags);
}

IMPLEMENT_OBJECT_TRANSFER(KavexScript)

namespace
{
// "A/B/C" for C nested in B nested in A; the outermost class is returned too.
core::string NestedClassPath(ScriptingClassPtr klass, ScriptingClassPtr& outermost)
{
    core::string path(Scripting::GetClassName(klass));
    outermost = klass;
    // For C in B in A the path grows from "C" to "B/C" to "A/B/C", while outermost moves from C to
    // A.
    for (ScriptingClassPtr outer = Scripting::GetDeclaringClass(klass); outer; outer = Scripting::GetDeclaringClass(outer))
    {
        path = core::string(Scripting::GetClassName(outer)) + "/" + path;
        outermost = outer;
    }
    return path;
}
} // namespace

KavexScript* CreateKavexScriptForClass(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    KavexScript* script = NewRegisteredObject<KavexScript>(kMemBaseObject);
    if (!script)
        return nullptr;
    script->Reset();
    ScriptingClassPtr outermost = nullptr;
    const core::string path = NestedClassPath(klass, outermost);
    // The namespace comes from the outermost class, because a nested class carries none of its own
    // in its metadata.
    const char* nameSpace = Scripting::GetClassNamespace(outermost);
    const char* assembly = Scripting::GetClassAssemblyName(klass);
    script->Init(core::string(), path, core::string(nameSpace ? nameSpace : ""), core::string(assembly ? assembly : ""));
    // The script joins the manager's list with its names already set. Without a manager it is
    // still returned, but Rebuild then leaves it without a cache.
    if (KavexManager* manager = static_cast<KavexManager*>(GetScriptingManager()))
        RegisterScript(manager->GetScriptList(), script);
    script->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return script;
}
