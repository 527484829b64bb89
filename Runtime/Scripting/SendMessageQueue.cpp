/*
 * Holds messages posted by name until the queue is processed, then sends each to an active game
 * object found by name. Posting copies the names and takes over the argument;
 * ProcessSendMessageQueue converts that native argument tree to managed objects, hands it to the
 * current sender, and frees the batch after the last message. The queue's mutex guards the list
 * and the delivering flag and is held through the whole delivery, so posts from other threads wait
 * for it to end.
 */
#include "Runtime/Scripting/SendMessageQueue.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingSendMessage.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CStringCopy.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kFile[] = "Runtime/Scripting/SendMessageQueue";
// Depth counts from 1 at the outermost argument: an int inside nine nested arrays is at depth 10
// and is converted, inside ten it would be at 11 and becomes null.
constexpr int32_t kMaxArgumentNesting = 10;

ScriptMessageSender gSender = &Scripting::SendScriptingMessage;
int32_t gConversionDepth = 0;

struct ConversionDepthScope
{
    ConversionDepthScope() { ++gConversionDepth; }
    ~ConversionDepthScope() { --gConversionDepth; }
    ConversionDepthScope(const ConversionDepthScope&) = delete;
    ConversionDepthScope& operator=(const ConversionDepthScope&) = delete;
};

char* CopyQueuedName(const char* name)
{
    return DuplicateCString(name, kMemNewDelete, kFile, __LINE__);
}

void FreeName(char*& name)
{
    FreeMemory(name, kMemNewDelete);
    name = nullptr;
}

// Copies size bytes straight into the boxed object, so value must have the layout of klass; the
// callers pair int32 with the int field and single with the float field.
ScriptingObjectPtr NewBoxed(ScriptingClassPtr klass, const void* value, size_t size)
{
    ScriptingObjectPtr boxed = Scripting::NewObjectOrNull(klass);
    if (boxed)
        memcpy(Scripting::UnboxObject(boxed), value, size);
    return boxed;
}

ScriptingObjectPtr NewArgumentArray(const CommonScriptingClasses& common, const MessageArgument& argument)
{
    // A negative count, or a count without items, is an empty array.
    const int32_t count = argument.arrayItems && argument.arrayCount > 0 ? argument.arrayCount : 0;
    ScriptingArrayPtr array = Scripting::NewScriptingArray(common.systemObject, sizeof(ScriptingObjectPtr), uint32_t(count));
    if (!array)
        return nullptr;
    // Each element goes back through ConvertMessageArgument and so counts one level deeper; an
    // element that cannot be converted is stored as null.
    for (int32_t i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElement(array, uint32_t(i), ConvertMessageArgument(argument.arrayItems[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

const char* NameOrEmpty(const char* name)
{
    return name ? name : "";
}
} // namespace

MessageArgument MakeIntMessageArgument(int32_t value)
{
    MessageArgument argument;
    argument.kind = kMessageArgumentInt;
    argument.intValue = value;
    return argument;
}

MessageArgument MakeFloatMessageArgument(float value)
{
    MessageArgument argument;
    argument.kind = kMessageArgumentFloat;
    argument.floatValue = value;
    return argument;
}

MessageArgument MakeStringMessageArgument(const char16_t* chars, int32_t length)
{
    MessageArgument argument;
    argument.kind = kMessageArgumentString;
    // Also the state after a failed allocation: a string argument without characters, which later
    // converts to the empty string.
    if (!chars || length <= 0)
        return argument;
    const size_t bytes = size_t(length) * sizeof(char16_t);
    argument.stringChars = static_cast<char16_t*>(AllocateMemory(bytes, alignof(char16_t), kMemNewDelete, 0, kFile, __LINE__));
    if (!argument.stringChars)
        return argument;
    // Length counts UTF-16 units and no terminator is stored: 5 units take 10 bytes.
    memcpy(argument.stringChars, chars, bytes);
    argument.stringLength = length;
    return argument;
}

MessageArgument MakeArrayMessageArgument(int32_t count)
{
    MessageArgument argument;
    argument.kind = kMessageArgumentArray;
    if (count <= 0)
        return argument;
    void* memory = AllocateMemory(sizeof(MessageArgument) * size_t(count), alignof(MessageArgument), kMemNewDelete, 0, kFile,
                                  __LINE__);
    if (!memory)
        return argument;
    argument.arrayItems = static_cast<MessageArgument*>(memory);
    for (int32_t i = 0; i < count; ++i)
        new (&argument.arrayItems[i]) MessageArgument();
    // Set only after the items are constructed, since DestroyMessageArgument walks this many.
    argument.arrayCount = count;
    return argument;
}

void DestroyMessageArgument(MessageArgument& argument)
{
    FreeMemory(argument.stringChars, kMemNewDelete);
    if (argument.arrayItems)
    {
        // Items are destroyed before their block, because nested strings and arrays are reachable
        // only through it.
        for (int32_t i = 0; i < argument.arrayCount; ++i)
            DestroyMessageArgument(argument.arrayItems[i]);
        FreeMemory(argument.arrayItems, kMemNewDelete);
    }
    // Resetting drops the freed pointers, so destroying the same argument again finds nothing to
    // free.
    argument = MessageArgument();
}

SendMessageQueue::SendMessageQueue() : m_Messages(kMemNewDelete) {}

SendMessageQueue* GetSendMessageQueue()
{
    // Built once, on first use; a failed allocation is remembered too, and each later call returns
    // null.
    static SendMessageQueue* queue = [] {
        void* memory = AllocateMemory(sizeof(SendMessageQueue), alignof(SendMessageQueue), kMemNewDelete, 0, kFile, __LINE__);
        return memory ? new (memory) SendMessageQueue() : nullptr;
    }();
    return queue;
}

void PostScriptMessage(SendMessageQueue& queue, const char* gameObjectName, const char* methodName, MessageArgument& argument)
{
    QueuedMessage message;
    message.gameObjectName = CopyQueuedName(gameObjectName);
    message.methodName = CopyQueuedName(methodName);
    message.argument = argument;
    // The queued message now owns the string and items; emptying the caller's argument keeps both
    // from freeing them.
    argument = MessageArgument();
    const Mutex::AutoLock lock(queue.m_Mutex);
    queue.m_Messages.push_back(message);
}

void ProcessSendMessageQueue(SendMessageQueue* queue)
{
    if (!queue)
        return;
    const Mutex::AutoLock lock(queue->m_Mutex);
    // Reached when a receiver processes the queue from inside a delivery on this thread; the outer
    // pass goes on to the remaining messages.
    if (queue->m_Delivering)
        return;
    queue->m_Delivering = true;
    // The count is read again after each message: a receiver that posts on
    // this thread (the mutex is recursive) gets its message into this pass.
    for (size_t i = 0; i < queue->m_Messages.size(); ++i)
    {
        // The names stay where they are when a post moves the array.
        const char* gameObjectName = NameOrEmpty(queue->m_Messages[i].gameObjectName);
        const char* methodName = NameOrEmpty(queue->m_Messages[i].methodName);
        Transform* found = FindActiveGameObject(gameObjectName);
        GameObject* gameObject = found ? found->GetGameObjectPtr() : nullptr;
        if (!gameObject)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", gameObjectName);
            continue;
        }
        // Converted fully before the send, so a receiver's post that moves the array cannot
        // disturb the argument in use.
        ScriptingObjectPtr argument = ConvertMessageArgument(queue->m_Messages[i].argument);
        // With the sender set to null, each message whose object is found is reported as having no
        // receiver.
        if (!gSender || !gSender(*gameObject, methodName, argument))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", gameObjectName, methodName);
    }
    for (size_t i = queue->m_Messages.size(); i > 0; --i)
    {
        QueuedMessage& message = queue->m_Messages[i - 1];
        FreeName(message.gameObjectName);
        FreeName(message.methodName);
        DestroyMessageArgument(message.argument);
    }
    queue->m_Messages.clear();
    queue->m_Delivering = false;
}

ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument)
{
    // Counts this call for as long as it runs, early returns included, so the depth is back at its
    // old value on every exit.
    const ConversionDepthScope depth;
    if (gConversionDepth > kMaxArgumentNesting)
        return nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (!common)
        return nullptr;
    switch (argument.kind)
    {
    case kMessageArgumentInt:
        return NewBoxed(common->int32, &argument.intValue, sizeof(argument.intValue));
    case kMessageArgumentFloat:
        return NewBoxed(common->single, &argument.floatValue, sizeof(argument.floatValue));
    case kMessageArgumentString:
    {
        // A negative length, or a length without characters, is the empty string.
        static const char16_t kEmpty[1] = {0};
        const bool empty = !argument.stringChars || argument.stringLength <= 0;
        return reinterpret_cast<ScriptingObjectPtr>(
            Scripting::NewStringUTF16(empty ? kEmpty : argument.stringChars, empty ? 0 : argument.stringLength));
    }
    case kMessageArgumentArray:
        return NewArgumentArray(*common, argument);
    default:
        return nullptr;
    }
}

void SetScriptMessageSender(ScriptMessageSender sender)
{
    gSender = sender;
}

// Pending messages are freed without being sent, and the sender and depth return to their starting
// values.
void ResetSendMessageQueueForTests()
{
    if (SendMessageQueue* queue = GetSendMessageQueue())
    {
        const Mutex::AutoLock lock(queue->m_Mutex);
        for (QueuedMessage& message : queue->m_Messages)
        {
            FreeName(message.gameObjectName);
            FreeName(message.methodName);
            DestroyMessageArgument(message.argument);
        }
        queue->m_Messages.clear();
        queue->m_Delivering = false;
    }
    gSender = &Scripting::SendScriptingMessage;
    gConversionDepth = 0;
}
