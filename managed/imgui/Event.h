#pragma once
// QuarnEngine.Event: the script's handle on one native GUI input event. Every
// field lives in the native event; the native GUI makes one master event
// current before each pass. Events built from a key string ("#a", "^left")
// compare and hash by type, modifiers and key (or mouse position), so they
// can key a map.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/imgui/IMGUIModuleTypes.h"

namespace QuarnEngine
{
struct Event : KavexObject
{
    void* m_Ptr; // the native event; null once destroyed

    // A new native event of display 0, or of the display given.
    void ctor();
    void ctorDisplay(int32_t displayIndex);
    void Finalize();

    int32_t get_rawType();
    // The type as the display's GUI state shows it (Ignore in place of some types).
    int32_t get_type();
    void set_type(int32_t type);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    int32_t get_modifiers();
    void set_modifiers(int32_t modifiers);
    int32_t get_clickCount();
    char16_t get_character();
    void set_character(char16_t character);
    int32_t get_keyCode();
    void set_keyCode(int32_t keyCode);
    void set_displayIndex(int32_t displayIndex);
    // Empty when the event has none.
    KavexString* get_commandName();
    int32_t GetTypeForControl(int32_t controlID);

    bool get_shift();
    bool get_control();
    bool get_alt();
    bool get_command();
    bool get_isKey();
    bool get_isMouse();

    // Marks the event used; warns first when it is a Repaint or Layout event.
    void Use();

    // Fills the event from the input queue; false when it is empty.
    static bool PopEvent(Event* outEvent);
    // Null outside a GUI pass.
    static Event* get_current();
    // The master event, made on first use, becomes current for the display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // A KeyDown event from a key string: the prefixes "#" (Shift), "^"
    // (Control), "&" (Alt) and "%" (Command), then a key name or one character.
    static Event* KeyboardEvent(KavexString* key);

    int32_t GetHashCode();
    // CapsLock is ignored; events other than keys and mouse events equal only themselves.
    bool Equals(KavexObject* other);
    KavexString* ToString();
};

// A new event of display 0, constructed.
Event* NewEvent();
} // namespace QuarnEngine
