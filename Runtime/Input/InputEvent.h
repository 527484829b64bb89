#pragma once
// The native input event: 64 bytes, its type first. The input back ends fill it,
// the GUI event queue keeps copies, the immediate-mode GUI dispatches them.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

// A point in pixels with the origin at the top left.
struct InputEvent
{
    // Type codes used by the input back ends; the queue only filters on numbers.
    enum Type : int64_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kIgnore = 11, // a new event
    };

    // Type 11, every other field 0.
    explicit InputEvent(int32_t display = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Copies the text into the event's own buffer (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName ? commandName : ""; }

    int64_t type;
    Vector2f mousePosition{0.0f, 0.0f};
    Vector2f delta{0.0f, 0.0f};
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;

private:
    char* commandName; // owned; freed with the event

public:
    bool used;
};
