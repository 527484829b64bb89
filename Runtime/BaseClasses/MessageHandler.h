#pragma once
// Which classes handle which messages, as one flat bit set, and the dispatch.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class MessageIdentifier;
struct Type;

// What a message carries: the parameter's type and one value (a scalar or an
// object pointer). Senders without a parameter pass the all-zero record.
struct MessageData
{
    const Type* type = nullptr;
    uint64_t value = 0;
    uint64_t extra = 0;

    static MessageData FromPointer(const Type* type, const void* pointer)
    {
        MessageData data;
        data.type = type;
        data.value = reinterpret_cast<uintptr_t>(pointer);
        return data;
    }
    void* GetPointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
};

using MessageCallback = void (*)(Object* receiver, int32_t messageID, MessageData& data);
using CanHandleMessageCallback = bool (*)(Object* receiver, int32_t messageID, MessageData& data);

class MessageHandler
{
public:
    MessageHandler();
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    void SetRootTypeAndNumberMessages(const Type* root);
    void RegisterMessageCallback(const Type* type, const MessageIdentifier& message, MessageCallback callback, const Type* parameterType);
    void RegisterGenericCallback(const Type* type, MessageCallback callback, CanHandleMessageCallback canHandle);
    // Inheritance and the support bits; after every class registered.
    void Initialize();
    void Cleanup();

    bool HasMessageCallback(uint32_t runtimeTypeIndex, int32_t messageID) const;
    // Bit m set when HasMessageCallback(runtimeTypeIndex, m), for the first 32
    // messages: one load in place of a call per message.
    uint32_t GetFirstMessageBits(uint32_t runtimeTypeIndex) const
    {
        return runtimeTypeIndex < m_FirstMessageBits.size() ? m_FirstMessageBits[runtimeTypeIndex] : 0;
    }
    void HandleMessage(uint32_t runtimeTypeIndex, Object* receiver, int32_t messageID, MessageData& data) const;
    bool WillHandleMessage(Object* receiver, uint32_t runtimeTypeIndex, const MessageIdentifier& message) const;

    int32_t GetTypeCount() const { return m_TypeCount; }
    int32_t GetMessageCount() const { return m_MessageCount; }

private:
    struct Forwarder;
    void EnsureForwarders(uint32_t runtimeTypeIndex);
    const Forwarder* GetForwarder(uint32_t runtimeTypeIndex) const;

    const Type* m_RootType;
    dynamic_array<uint32_t> m_SupportBits; // bit t + m * type count
    dynamic_array<uint32_t> m_FirstMessageBits; // per type, messages 0..31
    Forwarder* m_Forwarders;
    uint32_t m_ForwarderCount;
    int32_t m_TypeCount;
    int32_t m_MessageCount;
};

MessageHandler& GetMessageHandler();
