/*
 * Decides which callback a class runs for a message and answers quickly whether it has one.
 * Registration fills one Forwarder per runtime type index with specific callbacks by message ID
 * and at most one generic callback. Initialize() then copies missing callbacks down from base
 * classes and condenses the result into bit tables, which HasMessageCallback() and
 * GetFirstMessageBits() read. HandleMessage() and WillHandleMessage() work on the forwarders
 * themselves. Registrations made after Initialize() do not show in the bits until it runs again.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/MessageHandler";
}

// The callbacks of one class. Both arrays are indexed by message ID and keep the same length, so
// an index valid in one is valid in the other.
struct MessageHandler::Forwarder
{
    dynamic_array<MessageCallback> handlers{kMemBaseObject};
    dynamic_array<const Type*> parameterTypes{kMemBaseObject};
    MessageCallback generic = nullptr;
    CanHandleMessageCallback canHandle = nullptr;

    // Only ever lengthens. The new slots are set to null explicitly because null is what marks a
    // message as unhandled and lets a base class fill it in.
    void Grow(uint64_t count)
    {
        if (handlers.size() >= count)
            return;
        const uint64_t old = handlers.size();
        handlers.resize(count);
        parameterTypes.resize(count);
        for (uint64_t i = old; i < count; ++i)
        {
            handlers[i] = nullptr;
            parameterTypes[i] = nullptr;
        }
    }
    MessageCallback HandlerFor(int32_t messageID) const
    {
        // The cast turns a negative ID into a huge unsigned number, so the one comparison rejects
        // both -1 and IDs past the end.
        return static_cast<uint64_t>(messageID) < handlers.size() ? handlers[messageID] : nullptr;
    }
};

MessageHandler::MessageHandler()
    : m_RootType(nullptr), m_SupportBits(kMemBaseObject), m_FirstMessageBits(kMemBaseObject), m_Forwarders(nullptr), m_ForwarderCount(0), m_TypeCount(0), m_MessageCount(0)
{
}

MessageHandler::~MessageHandler()
{
    Cleanup();
}

void MessageHandler::SetRootTypeAndNumberMessages(const Type* root)
{
    m_RootType = root;
    InitializeMessageIdentifiers();
}

// Growth moves the whole array, so a Forwarder reference taken before this call may dangle after
// it. Callers index m_Forwarders only afterwards.
void MessageHandler::EnsureForwarders(uint32_t runtimeTypeIndex)
{
    uint32_t needed = runtimeTypeIndex + 1;
    if (m_RootType && m_RootType->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
    {
        // Sizing by the root's range avoids regrowing for each class: with the root at index 0,
        // descendantCount 200 and type 7 registering, needed rises from 8 to 200.
        const uint32_t lastUnderRoot = m_RootType->runtimeTypeIndex + m_RootType->descendantCount;
        needed = needed > lastUnderRoot ? needed : lastUnderRoot;
    }
    if (needed <= m_ForwarderCount)
        return;
    Forwarder* grown = static_cast<Forwarder*>(
        AllocateMemory(sizeof(Forwarder) * needed, alignof(Forwarder), kMemBaseObject, 0, kSourceFile, __LINE__));
    // The memory is raw, so each element is constructed before it is assigned to, and the old ones
    // are destroyed by hand before their block is freed.
    for (uint32_t i = 0; i < needed; ++i)
        new (&grown[i]) Forwarder();
    for (uint32_t i = 0; i < m_ForwarderCount; ++i)
    {
        grown[i] = std::move(m_Forwarders[i]);
        m_Forwarders[i].~Forwarder();
    }
    if (m_Forwarders)
        FreeMemory(m_Forwarders, kMemBaseObject);
    m_Forwarders = grown;
    m_ForwarderCount = needed;
}

const MessageHandler::Forwarder* MessageHandler::GetForwarder(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_ForwarderCount ? &m_Forwarders[runtimeTypeIndex] : nullptr;
}

// An unassigned type or a negative message ID is ignored silently. Registering the same pair again
// replaces the earlier callback.
void MessageHandler::RegisterMessageCallback(const Type* type, const MessageIdentifier& message, MessageCallback callback,
                                             const Type* parameterType)
{
    if (!type || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || message.m_MessageID < 0)
        return;
    EnsureForwarders(type->runtimeTypeIndex);
    Forwarder& forwarder = m_Forwarders[type->runtimeTypeIndex];
    forwarder.Grow(static_cast<uint64_t>(message.m_MessageID) + 1);
    forwarder.handlers[message.m_MessageID] = callback;
    forwarder.parameterTypes[message.m_MessageID] = parameterType;
}

void MessageHandler::RegisterGenericCallback(const Type* type, MessageCallback callback, CanHandleMessageCallback canHandle)
{
    if (!type || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    EnsureForwarders(type->runtimeTypeIndex);
    m_Forwarders[type->runtimeTypeIndex].generic = callback;
    m_Forwarders[type->runtimeTypeIndex].canHandle = canHandle;
}

void MessageHandler::Initialize()
{
    const TypeManager* types = TypeManager::Get();
    const RuntimeTypeArray& runtimeTypes = types->GetRuntimeTypes();
    // Passing the last existing index keeps the current size, or extends it to the root's range.
    // With nothing registered, index 0 still yields at least one forwarder.
    EnsureForwarders(m_ForwarderCount == 0 ? 0 : m_ForwarderCount - 1);

    // 1. Inheritance: the nearest ancestor fills each empty slot.
    for (uint32_t i = 0; i < m_ForwarderCount && i < runtimeTypes.count; ++i)
    {
        Forwarder& own = m_Forwarders[i];
        // Walking from the direct base upwards makes the nearest definition win: if C derives from
        // B and B from A, and both bases handle message 2, C takes B's callback and A then finds
        // the slot filled. An inherited specific callback also takes precedence over the class's
        // own generic one.
        for (const Type* ancestor = runtimeTypes.types[i]->base; ancestor; ancestor = ancestor->base)
        {
            const Forwarder* inherited = GetForwarder(ancestor->runtimeTypeIndex);
            if (!inherited)
                continue;
            own.Grow(inherited->handlers.size());
            for (uint64_t m = 0; m < inherited->handlers.size(); ++m)
            {
                if (!own.handlers[m] && inherited->handlers[m])
                {
                    own.handlers[m] = inherited->handlers[m];
                    own.parameterTypes[m] = inherited->parameterTypes[m];
                }
            }
            // The generic callback and its canHandle test are taken as a pair, so a class's own
            // callback is never combined with a base's test.
            if (!own.generic && inherited->generic)
            {
                own.generic = inherited->generic;
                own.canHandle = inherited->canHandle;
            }
        }
    }

    // 2-4. The support bits.
    const MessageIdentifierList& messages = GetMessageIdentifierList();
    m_TypeCount = static_cast<int32_t>(m_ForwarderCount);
    m_MessageCount = static_cast<int32_t>(messages.size());
    // Widened before multiplying so that the product cannot overflow 32 bits. The size rounds up
    // to whole words: 100 types and 3 messages need 300 bits, hence 10 words.
    const uint64_t bitCount = static_cast<uint64_t>(m_TypeCount) * static_cast<uint64_t>(m_MessageCount);
    m_SupportBits.resize_zeroed((bitCount + 31) / 32);
    // Bits are only OR-ed in below, so every word must start at zero, also when Initialize() runs
    // again.
    for (uint64_t w = 0; w < m_SupportBits.size(); ++w)
        m_SupportBits[w] = 0;
    for (const MessageIdentifier* message : messages)
    {
        const int32_t m = message->m_MessageID;
        // The ID serves as the row number in the bit table; one outside the range would write past
        // its end.
        if (m < 0 || m >= m_MessageCount)
            continue;
        for (int32_t t = 0; t < m_TypeCount; ++t)
        {
            const Forwarder& forwarder = m_Forwarders[t];
            const MessageCallback specific = forwarder.HandlerFor(m);
            bool supported = specific || (forwarder.generic && message->HasOption(MessageIdentifier::kSendToScripts));
            // A callback registered without a parameter type is not checked, nor is a generic one.
            // On a mismatch the bit stays clear, even if the class has a generic callback too.
            const Type* declared = specific ? forwarder.parameterTypes[m] : nullptr;
            if (supported && declared && declared != message->m_ParameterType)
            {
                char text[4096];
                snprintf(text, sizeof(text),
                         "The message: %s in the class with type index: %d uses a parameter type that is different from the message's "
                         "parameter type: %s != %s.",
                         message->m_Name, static_cast<int>(t), declared->className,
                         message->m_ParameterType ? message->m_ParameterType->className : "null");
                SubmitLogEntry(MakeLogEntry(text, kLogModeError, kSourceFile, __LINE__));
                supported = false;
            }
            if (supported)
            {
                // With 100 types, type 7 and message 3 give bit 307, which is bit 19 of word 9.
                // HasMessageCallback() must use the same formula.
                const uint64_t bit = static_cast<uint64_t>(t) + static_cast<uint64_t>(m) * static_cast<uint64_t>(m_TypeCount);
                m_SupportBits[bit / 32] |= 1u << (bit % 32);
            }
        }
    }
    // Built last because HasMessageCallback() reads the finished support bits and both counts.
    m_FirstMessageBits.resize_zeroed(static_cast<uint64_t>(m_TypeCount));
    for (int32_t t = 0; t < m_TypeCount; ++t)
    {
        uint32_t bits = 0;
        for (int32_t m = 0; m < m_MessageCount && m < 32; ++m)
            bits |= HasMessageCallback(static_cast<uint32_t>(t), m) ? 1u << m : 0u;
        m_FirstMessageBits[static_cast<uint64_t>(t)] = bits;
    }
}

// Resetting the pointer and counts makes a second call harmless, as when the destructor follows an
// explicit Cleanup(), and makes later queries answer false.
void MessageHandler::Cleanup()
{
    m_RootType = nullptr;
    m_SupportBits.clear_dealloc();
    m_FirstMessageBits.clear_dealloc();
    for (uint32_t i = 0; i < m_ForwarderCount; ++i)
        m_Forwarders[i].~Forwarder();
    if (m_Forwarders)
        FreeMemory(m_Forwarders, kMemBaseObject);
    m_Forwarders = nullptr;
    m_ForwarderCount = 0;
    m_TypeCount = 0;
    m_MessageCount = 0;
}

bool MessageHandler::HasMessageCallback(uint32_t runtimeTypeIndex, int32_t messageID) const
{
    if (runtimeTypeIndex >= static_cast<uint32_t>(m_TypeCount) || messageID < 0 || messageID >= m_MessageCount)
        return false;
    const uint64_t bit = runtimeTypeIndex + static_cast<uint64_t>(messageID) * static_cast<uint64_t>(m_TypeCount);
    return (m_SupportBits[bit / 32] >> (bit % 32) & 1u) != 0;
}

// Does not consult the support bits: the generic callback receives any message lacking a specific
// one, whatever its options. Callers wanting the option and parameter type rules applied test
// HasMessageCallback() first.
void MessageHandler::HandleMessage(uint32_t runtimeTypeIndex, Object* receiver, int32_t messageID, MessageData& data) const
{
    const Forwarder* forwarder = GetForwarder(runtimeTypeIndex);
    if (!forwarder)
        return;
    MessageCallback callback = forwarder->HandlerFor(messageID);
    if (!callback)
        callback = forwarder->generic;
    if (callback)
        callback(receiver, messageID, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, uint32_t runtimeTypeIndex, const MessageIdentifier& message) const
{
    const Forwarder* forwarder = GetForwarder(runtimeTypeIndex);
    if (!forwarder)
        return false;
    // A specific callback settles the answer without asking canHandle, which is consulted only for
    // the generic path.
    if (forwarder->HandlerFor(message.m_MessageID))
        return true;
    if (!forwarder->generic || !message.HasOption(MessageIdentifier::kSendToScripts))
        return false;
    MessageData empty;
    // Without a canHandle test, the generic callback counts as accepting. The test gets an empty
    // record, so its answer can rest only on the receiver and the message ID.
    return !forwarder->canHandle || forwarder->canHandle(receiver, message.m_MessageID, empty);
}

namespace
{
RuntimeStatic<MessageHandler> gMessageHandler(kMemBaseObject, "BaseClasses", "MessageHandler", RuntimeStaticCreation::kOnFirstUse);
}

MessageHandler& GetMessageHandler()
{
    return *gMessageHandler.Get();
}
