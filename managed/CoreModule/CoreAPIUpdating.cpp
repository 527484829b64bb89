// The API updater's two lookups (QuarnEngine._Scripting.APIUpdating): where a
// type was moved from, and where an obsolete type's replacement lives, read
// from its obsolete message after the updater marker. Also the base of the
// attributes that serialized fields carry.
#include "managed/CoreModule/CoreAPIUpdating.h"
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine
{
// Answers two questions about a script type by reading one attribute from it: where it was moved
// from, and what replaces it if it is obsolete. Both lookups go through SingleAttribute, clear
// their three outputs first and return true only after filling them. The move data is copied
// straight from the attribute's fields, while the replacement has to be parsed out of the obsolete
// message. The class descriptions at the end register the lookups and the attribute fields they
// depend on.
struct PropertyAttribute : System::Attribute {};
} // namespace QuarnEngine

namespace QuarnEngine::_Scripting::APIUpdating
{
struct APIUpdaterRuntimeHelpers : KavexObject {};
} // namespace QuarnEngine::_Scripting::APIUpdating

namespace
{
using QuarnEngine::Scripting::APIUpdating::MovedFromAttribute;

// What the engine's obsolete messages put before a replacement's name.
constexpr char kUpdaterMarker[] = "(QuarnUpgradable) -> ";

// The type's only attribute of that class, or null when it has none or several.
KavexObject* SingleAttribute(KavexTypeObject* type, KavexClass* attributeClass)
{
    // A null type and a type without a runtime class both end as "no attribute", so callers need
    // no check of their own before calling.
    KavexClass* klass = type ? KavexClassFromSystemType(type) : nullptr;
    if (!klass)
        return nullptr;
    KavexCustomAttrInfo* info = KavexCustomAttrsFromClass(klass);
    if (!info)
        return nullptr;
    auto* all = static_cast<KavexArrayOf<KavexObject*>*>(KavexCustomAttrsConstruct(info));
    // The info is needed to construct the attribute objects, so it is freed only afterwards; the
    // loop works on the array alone.
    KavexCustomAttrsFree(info);
    KavexObject* found = nullptr;
    int32_t count = 0;
    for (uintptr_t i = 0; all && i < all->Length(); ++i)
    {
        if (KavexClassIsSubclassOf(KavexObjectGetClass((*all)[i]), attributeClass, false))
        {
            found = (*all)[i];
            ++count;
        }
    }
    // The variable found holds the last match, so the count decides: two matches leave found set
    // but still give null.
    return count == 1 ? found : nullptr;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

core::string Trimmed(const core::string& text)
{
    size_t first = 0, end = text.size();
    while (first < end && IsBlank(text[first]))
        ++first;
    while (end > first && IsBlank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

// Derives from the registered helper type only to hold the static functions; it adds no fields.
struct UpdaterMembers : QuarnEngine::_Scripting::APIUpdating::APIUpdaterRuntimeHelpers
{
    static bool GetMovedFromAttributeDataForType(KavexTypeObject* type, KavexOut<KavexString*> assembly,
                                                 KavexOut<KavexString*> nameSpace, KavexOut<KavexString*> className)
    {
        // Clearing first means that every return of false leaves three nulls rather than the
        // caller's old values.
        assembly.Set(nullptr);
        nameSpace.Set(nullptr);
        className.Set(nullptr);
        auto* moved = static_cast<MovedFromAttribute*>(SingleAttribute(type, gKavexClassSlot<MovedFromAttribute>));
        if (!moved)
            return false;
        assembly.Set(moved->m_AssemblyName);
        nameSpace.Set(moved->m_NameSpace);
        className.Set(moved->m_ClassName);
        return true;
    }

    // Example: a message ending in "(QuarnUpgradable) -> [My.Asm] My.Space.Thing" gives assembly
    // "My.Asm", namespace "My.Space" and class "Thing". With only "Thing" after the marker, the
    // assembly and namespace are those of the obsolete type itself.
    static bool GetObsoleteTypeRedirection(KavexTypeObject* type, KavexOut<KavexString*> assembly, KavexOut<KavexString*> nameSpace,
                                           KavexOut<KavexString*> className)
    {
        assembly.Set(nullptr);
        nameSpace.Set(nullptr);
        className.Set(nullptr);
        auto* obsolete = static_cast<System::ObsoleteAttribute*>(SingleAttribute(type, gKavexClassSlot<System::ObsoleteAttribute>));
        if (!obsolete)
            return false;
        // An obsolete attribute without a message raises an exception here, whereas a message
        // without the marker is an ordinary false.
        if (!obsolete->_message)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        const core::string message = ::Scripting::ScriptingStringToCoreString(obsolete->_message);
        const size_t marker = message.find(kUpdaterMarker);
        if (marker == core::string::npos)
            return false;
        core::string rest = Trimmed(message.substr(marker + strlen(kUpdaterMarker)));
        // This check also makes reading rest[0] below valid.
        if (rest.empty())
            return false;

        KavexClass* klass = KavexClassFromSystemType(type);
        core::string assemblyName;
        if (rest[0] == '[')
        {
            // An opening bracket without a closing one is treated as no redirection at all, not as
            // part of a type name.
            const size_t close = rest.find(']');
            if (close == core::string::npos)
                return false;
            // Starts after '[' and takes close - 1 characters: for "[Asm] T" close is 4, so 3
            // characters, "Asm".
            assemblyName = rest.substr(1, close - 1);
            rest = Trimmed(rest.substr(close + 1));
        }
        else
        {
            assemblyName = KavexImageGetAssemblyName(KavexClassGetImage(klass));
        }
        // The split is at the last dot, so "A.B.C" becomes namespace "A.B" and class "C".
        const size_t dot = rest.rfind('.');
        core::string name = dot == core::string::npos ? rest : rest.substr(dot + 1);
        core::string space = dot == core::string::npos ? core::string() : rest.substr(0, dot);
        if (space.empty())
            space = KavexClassGetNamespace(klass);
        assembly.Set(KavexStringNew(assemblyName.c_str()));
        nameSpace.Set(KavexStringNew(space.c_str()));
        className.Set(KavexStringNew(name.c_str()));
        return true;
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PropertyAttribute", QuarnEngine::PropertyAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Scripting.APIUpdating", "MovedFromAttribute", MovedFromAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // GetMovedFromAttributeDataForType reads these three fields, so each name has to stay paired
    // with its own member.
    kx.Field("m_ClassName", &Self::m_ClassName, kKavexFieldPrivate);
    kx.Field("m_NameSpace", &Self::m_NameSpace, kKavexFieldPrivate);
    kx.Field("m_AssemblyName", &Self::m_AssemblyName, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine._Scripting.APIUpdating", "APIUpdaterRuntimeHelpers",
         QuarnEngine::_Scripting::APIUpdating::APIUpdaterRuntimeHelpers, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    kx.StaticMethod<&UpdaterMembers::GetMovedFromAttributeDataForType>("GetMovedFromAttributeDataForType");
    kx.StaticMethod<&UpdaterMembers::GetObsoleteTypeRedirection>("GetObsoleteTypeRedirection");
KX_END()
