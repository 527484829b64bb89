/*
 * Keeps script references sorted by instance id, so that membership tests and insertion can use a
 * binary search. Both rely on that order: a list filled in any other way must go through
 * SortAndRemoveDuplicates first. Searches by class or name cannot use the order and walk the list
 * from the lowest id, returning the first match.
 */
#include "Runtime/Kavex/KavexScriptList.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexScript.h"

namespace
{
bool IdLess(const PPtr<KavexScript>& a, const PPtr<KavexScript>& b)
{
    return a.GetInstanceID() < b.GetInstanceID();
}

bool Equals(const core::string& text, const char* start, size_t length)
{
    // The length test comes first, so memcmp never reads past either text.
    return text.size() == length && (length == 0 || memcmp(text.c_str(), start, length) == 0);
}
} // namespace

void KavexScriptList::SortAndRemoveDuplicates()
{
    // Sorting has to come first, because std::unique drops only equal neighbours: 7, 3, 7 becomes
    // 3, 7, 7 and then 3, 7.
    std::sort(begin(), end(), IdLess);
    PPtr<KavexScript>* last = std::unique(begin(), end());
    erase(last, end());
}

bool KavexScriptList::Contains(int32_t instanceID) const
{
    const PPtr<KavexScript> key = PPtr<KavexScript>::FromInstanceID(instanceID);
    const PPtr<KavexScript>* found = std::lower_bound(begin(), end(), key, IdLess);
    // The search gives the first id that is not smaller, so looking for 5 in 3, 7 lands on 7; only
    // the comparison tells a hit from a miss.
    return found != end() && found->GetInstanceID() == instanceID;
}

void RegisterScript(KavexScriptList& list, const KavexScript* script)
{
    if (!script)
        return;
    const PPtr<KavexScript> key = PPtr<KavexScript>::FromInstanceID(script->GetInstanceID());
    PPtr<KavexScript>* found = std::lower_bound(list.begin(), list.end(), key, IdLess);
    if (found != list.end() && found->GetInstanceID() == key.GetInstanceID())
        return;
    // The position found is the first larger id or the end, so inserting there keeps the order.
    list.insert(found, key);
}

KavexScript* FindScriptByClass(const KavexScriptList& list, ScriptingClassPtr klass)
{
    for (const PPtr<KavexScript>& entry : list)
    {
        KavexScript* script = entry.Resolve();
        if (script && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

KavexScript* FindScriptByFullName(const KavexScriptList& list, const char* fullName)
{
    if (!fullName)
        return nullptr;
    // "A.B.C" splits into class "C" and namespace "A.B", with a namespace length of 3.
    const char* dot = strrchr(fullName, '.');
    const char* className = dot ? dot + 1 : fullName;
    const size_t classLength = strlen(className);
    const size_t namespaceLength = dot ? size_t(dot - fullName) : 0;
    for (const PPtr<KavexScript>& entry : list)
    {
        KavexScript* script = entry.Resolve();
        if (!script || !Equals(script->GetScriptClassName(), className, classLength))
            continue;
        // A name without a dot matches the class in whatever namespace it is, while ".C" asks for
        // an empty namespace.
        if (!dot || Equals(script->GetNamespace(), fullName, namespaceLength))
            return script;
    }
    return nullptr;
}
