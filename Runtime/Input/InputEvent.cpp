/*
 * Gives each event its own heap copy of the command name, so copies can be changed and destroyed
 * independently. Construction, assignment and SetCommandName share one copying helper, and the
 * buffer is released under the label it was allocated with.
 */
#include "Runtime/Input/InputEvent.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

// With 8-byte pointers, the fields before the name take 48 bytes, the pointer ends at 56 and the
// flag at 57, padded to 64.
static_assert(sizeof(InputEvent) == 64, "the native input event is 64 bytes");

namespace
{
const char* const kSourceFile = "Runtime/Input/InputEvent";

char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(AllocateMemory(length + 1, 1, kMemInput, 0, kSourceFile, __LINE__));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(int32_t display)
    : type(kIgnore), button(0), modifiers(0), pressure(0.0f), clickCount(0), character(0), keyCode(0),
      displayIndex(display), commandName(nullptr), used(false)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), displayIndex(other.displayIndex), commandName(CopyText(other.commandName)), used(other.used)
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // Self-assignment has nothing to copy and skips a needless reallocation.
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    SetCommandName(other.commandName);
    used = other.used;
    return *this;
}

InputEvent::~InputEvent()
{
    if (commandName)
        FreeMemory(commandName, kMemInput);
}

void InputEvent::SetCommandName(const char* name)
{
    // Copies before freeing, so a name that points into this event's own buffer is still readable.
    char* copy = CopyText(name);
    if (commandName)
        FreeMemory(commandName, kMemInput);
    commandName = copy;
}
