/*
 * Collects the static message identifiers, checks them against each other and numbers them.
 * Constructing an identifier links a start-up entry, and running that entry appends the identifier
 * to one global list. InitializeMessageIdentifiers then sorts the list and writes the ids, so it
 * has to run after those entries. The list and the mask-message count are shared state, reset when
 * the start-up entries are cleaned up.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/MessageIdentifier";

MessageIdentifierList* gIdentifiers = nullptr;
// Stays 0 until the overload without parameters has numbered the global list.
uint32_t gMaskMessageCount = 0;

// Null equals only null. A null method name and one spelled out like the message name therefore
// count as different, though GetScriptingMethodName returns the same text for both.
bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

void LogConflict(const char* prefix, const char* name, const char* suffix)
{
    char message[1024];
    // A message longer than 1023 characters is cut, still with its terminator.
    snprintf(message, sizeof(message), "%s%s%s", prefix, name, suffix);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

void CreateIdentifierList(void*)
{
    void* memory = AllocateMemory(sizeof(MessageIdentifierList), alignof(MessageIdentifierList), kMemPermanent, 0, kSourceFile, __LINE__);
    gIdentifiers = new (memory) MessageIdentifierList(kMemPermanent);
}

void DestroyIdentifierList(void*)
{
    if (gIdentifiers)
    {
        // The list was built by placement new, so it is destroyed by hand and freed under its
        // creation label. It holds plain pointers; the identifiers themselves are left alone.
        gIdentifiers->~MessageIdentifierList();
        FreeMemory(gIdentifiers, kMemPermanent);
        gIdentifiers = nullptr;
    }
    gMaskMessageCount = 0;
}

// Before the identifiers (order 0) add themselves.
StaticInitCleanupEntry gIdentifierListStaticInit(&CreateIdentifierList, &DestroyIdentifierList, -1);
}

// Both strings are kept as pointers, so they must outlive the identifier. The id is -1 until the
// numbering pass.
MessageIdentifier::MessageIdentifier(const char* name, int32_t options, const Type* parameterType, const char* scriptingMethodName,
                                     StaticInitCleanupList& list)
    : m_Name(name)
    , m_ScriptingMethodName(scriptingMethodName)
    , m_ParameterType(parameterType)
    , m_Options(options)
    , m_MessageID(-1)
    , m_Entry(&AddToGlobalList, nullptr, 0, this, list)
{
}

void MessageIdentifier::AddToGlobalList(void* identifier)
{
    if (!gIdentifiers)
        CreateIdentifierList(nullptr);
    gIdentifiers->push_back(static_cast<MessageIdentifier*>(identifier));
}

MessageIdentifierList& GetMessageIdentifierList()
{
    if (!gIdentifiers)
        CreateIdentifierList(nullptr);
    return *gIdentifiers;
}

uint32_t GetMaskMessageCount()
{
    return gMaskMessageCount;
}

uint32_t InitializeMessageIdentifiers(MessageIdentifierList& list)
{
    // 1. Conflicts against the first definition of each name.
    dynamic_array<MessageIdentifier*> firsts(kMemTempAlloc);
    auto byName = [](const MessageIdentifier* a, const char* name) { return strcmp(a->m_Name, name) < 0; };
    for (MessageIdentifier* identifier : list)
    {
        // The list of firsts stays sorted because each new name is inserted at its lower bound.
        MessageIdentifier** at = std::lower_bound(firsts.begin(), firsts.end(), identifier->m_Name, byName);
        if (at == firsts.end() || strcmp((*at)->m_Name, identifier->m_Name) != 0)
        {
            firsts.insert(at, identifier);
            continue;
        }
        const MessageIdentifier* first = *at;
        // Later definitions are compared with the first one only. A conflict is logged and the
        // pass goes on, with the duplicate still in the list.
        if (first->m_ParameterType != identifier->m_ParameterType || !SameText(first->m_ScriptingMethodName, identifier->m_ScriptingMethodName))
            LogConflict("There are conflicting definitions of the message: ", identifier->m_Name,
                        ". The parameter of one message has to be the same across all definitions of that message.");
        if (first->m_Options != identifier->m_Options)
            LogConflict("There are conflicting options of the message: ", identifier->m_Name, "");
    }

    // 2. Mask messages first, each group by name.
    std::stable_sort(list.begin(), list.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        const bool aMask = a->HasOption(MessageIdentifier::kSupportedMessagesMask);
        const bool bMask = b->HasOption(MessageIdentifier::kSupportedMessagesMask);
        if (aMask != bMask)
            return aMask;
        return strcmp(a->m_Name, b->m_Name) < 0;
    });

    // 3. Ids are positions.
    uint32_t maskCount = 0;
    for (uint64_t i = 0; i < list.size(); ++i)
    {
        // With B (options 0), C and A (both 8), the order is A, C, B: ids 0, 1, 2 and a result of
        // 2. Mask messages thus hold exactly the ids below the count.
        list[i]->m_MessageID = static_cast<int32_t>(i);
        if (list[i]->HasOption(MessageIdentifier::kSupportedMessagesMask))
            ++maskCount;
    }
    return maskCount;
}

void InitializeMessageIdentifiers()
{
    gMaskMessageCount = InitializeMessageIdentifiers(GetMessageIdentifierList());
}
