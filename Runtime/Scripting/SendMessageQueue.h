#pragma once
// Script messages that wait for the next frame: a game object named by name
// or path, a method name and one argument, delivered on the main thread by
// the frame's drain as if a script had called SendMessage.
//
// There is deliberately no entry through which code outside the process (a
// native plug-in, a URL, a network message) can post. Such an entry would let
// outside input call any method by name on any object of the scene; whoever
// adds one must check every message against an allowlist of game objects and
// methods before it reaches PostScriptMessage.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;

enum MessageArgumentKind : int32_t
{
    kMessageArgumentNone = 0,
    kMessageArgumentNull = 1,
    kMessageArgumentInt = 2,
    kMessageArgumentFloat = 3,
    kMessageArgumentString = 4,
    kMessageArgumentArray = 5,
};

// One argument, also the element of argument arrays. It owns its characters
// and items.
struct MessageArgument
{
    int32_t kind = kMessageArgumentNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    int32_t stringLength = 0; // UTF-16 code units
    char16_t* stringChars = nullptr; // null means empty
    int32_t arrayCount = 0;
    MessageArgument* arrayItems = nullptr;
};

MessageArgument MakeIntMessageArgument(int32_t value);
MessageArgument MakeFloatMessageArgument(float value);
// Copies the characters; a negative length or null characters give an empty string.
MessageArgument MakeStringMessageArgument(const char16_t* chars, int32_t length);
// An array of `count` arguments of kind none, to be filled in place; a
// negative count gives an empty array.
MessageArgument MakeArrayMessageArgument(int32_t count);
// Frees the characters and items (recursively) and leaves kind none.
void DestroyMessageArgument(MessageArgument& argument);

struct QueuedMessage
{
    char* gameObjectName = nullptr; // null means the empty name
    char* methodName = nullptr;
    MessageArgument argument;
};

struct SendMessageQueue
{
    Mutex m_Mutex;
    dynamic_array<QueuedMessage> m_Messages;
    // Set during a pass (under the mutex): a drain from inside a delivery
    // returns at once and leaves the messages to the running pass.
    bool m_Delivering = false;

    SendMessageQueue();
};

// Created on first use; lives until the process ends.
SendMessageQueue* GetSendMessageQueue();

// Appends a message under the queue's lock; the queue takes the argument
// over (the caller's record is left empty). Engine code only: see above.
void PostScriptMessage(SendMessageQueue& queue, const char* gameObjectName, const char* methodName, MessageArgument& argument);

// Delivers every queued message, including those posted during the pass by
// the delivering thread, then frees them all and empties the queue.
void ProcessSendMessageQueue(SendMessageQueue* queue);

// The managed value a script method receives; at most 10 nested levels are
// converted, deeper ones arrive as null.
ScriptingObjectPtr ConvertMessageArgument(const MessageArgument& argument);

// How delivery hands a message to the game object's scripts; true when a
// script received it: the scripting services' SendMessage unless replaced.
using ScriptMessageSender = bool (*)(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// Null leaves every message without receiver.
void SetScriptMessageSender(ScriptMessageSender sender);

// Empties the queue without delivering, restores the sender, clears the nesting count.
void ResetSendMessageQueueForTests();
