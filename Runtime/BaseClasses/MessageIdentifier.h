#pragma once
// Named messages between the components of a game object. Each message is one
// static identifier; at start-up the identifiers are checked, sorted and
// numbered (mask messages first, each group by name).
#include <cstdint>
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

class MessageIdentifier
{
public:
    enum Options : int32_t
    {
        kNoOptions = 0,
        kSendToScripts = 1 << 0,
        kDontSendToDisabled = 1 << 2,
        kSupportedMessagesMask = 1 << 3, // part of a game object's supported-messages mask
    };

    // Links the identifier for collection by the start-up pass; nothing else.
    MessageIdentifier(const char* name, int32_t options, const Type* parameterType = nullptr, const char* scriptingMethodName = nullptr,
                      StaticInitCleanupList& list = gStaticInitCleanupList);

    const char* GetName() const { return m_Name; }
    const char* GetScriptingMethodName() const { return m_ScriptingMethodName ? m_ScriptingMethodName : m_Name; }
    const Type* GetParameterType() const { return m_ParameterType; }
    int32_t GetOptions() const { return m_Options; }
    bool HasOption(int32_t option) const { return (m_Options & option) != 0; }
    int32_t GetMessageID() const { return m_MessageID; }

    const char* m_Name;
    const char* m_ScriptingMethodName; // null when it is the name
    const Type* m_ParameterType;
    int32_t m_Options;
    int32_t m_MessageID;

private:
    static void AddToGlobalList(void* identifier);
    StaticInitCleanupEntry m_Entry;
};

using MessageIdentifierList = dynamic_array<MessageIdentifier*>;

MessageIdentifierList& GetMessageIdentifierList();
uint32_t GetMaskMessageCount();
// Checks, sorts and numbers the global list.
void InitializeMessageIdentifiers();
// The same on any list; returns the mask-message count.
uint32_t InitializeMessageIdentifiers(MessageIdentifierList& list);
