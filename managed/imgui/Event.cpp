// QuarnEngine.Event: the native event's fields, the master event, Use, and
// equality, hashing and text. The key-string parser is in EventKeyboard.cpp.
#include "managed/imgui/Event.h"
#include <cstdio>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/GUIText.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Gives managed code its view of native GUI events: an Event holds a native record in m_Ptr, and
// its accessors reach engine functions by name through EventCall sites. The constructors create
// the record and Finalize destroys it. Internal_MakeMasterEventCurrent keeps one shared event in
// gMasterEvent, makes it the one get_current returns and hands its record to the engine. Equals,
// GetHashCode, ToString and the key and mouse tests are built on the accessors, so they ask the
// engine again on each call. The class block at the end declares the names that the sites use.
Event* gMasterEvent = nullptr;
// Starts out null, so get_current can return null before Internal_MakeMasterEventCurrent has run.
Event* gCurrentEvent = nullptr;

// The signature lists the instance as an explicit first parameter. The number passed to a site's
// constructor leaves that instance out: set_type takes an Event* and an int32_t and passes 1.
template <class Signature>
using EventCall = KavexInternalCallSite<Signature>;

// Indexed by the event type's number, so the order is fixed: 0 is "MouseDown", 7 is "Repaint" and
// 14 is "ExecuteCommand".
const char* const kEventTypeNames[] = {"MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown",      "KeyUp",
                                       "ScrollWheel", "Repaint", "Layout",   "DragUpdated", "DragPerform", "Ignore",
                                       "Used",      "ValidateCommand", "ExecuteCommand"};

std::string TypeName(int32_t type)
{
    // A type outside the table is shown as its number, for instance "16", which get_isMouse counts
    // as a mouse event.
    if (type >= 0 && type < int32_t(std::size(kEventTypeNames)))
        return kEventTypeNames[type];
    return std::to_string(type);
}

std::string ModifierNames(int32_t modifiers)
{
    static const struct
    {
        int32_t bit;
        const char* name;
    } kNames[] = {{kModifierShift, "Shift"},       {kModifierControl, "Control"},   {kModifierAlt, "Alt"},
                  {kModifierCommand, "Command"},   {kModifierCapsLock, "CapsLock"}, {kModifierFunctionKey, "FunctionKey"}};
    // Names follow the order of the table, not that of the bits: Control with Shift gives "Shift,
    // Control". A bit without an entry is left out, so a value holding only such bits reads
    // "None".
    std::string text;
    for (const auto& entry : kNames)
    {
        if (modifiers & entry.bit)
            text += (text.empty() ? "" : ", ") + std::string(entry.name);
    }
    return text.empty() ? "None" : text;
}

void* CreateNativeEvent(int32_t displayIndex)
{
    static const EventCall<void*(int32_t)> site(&gKavexClassSlot<Event>, "Internal_Create", 1);
    return site(displayIndex);
}
} // namespace

// Allocation and construction are separate steps: KavexObjectNew gives the object, and only ctor
// gives it a native record. A null result raises before ctor could run on it.
Event* NewEvent()
{
    auto* event = static_cast<Event*>(KavexObjectNew(gKavexClassSlot<Event>));
    if (!event)
        CorlibRaise("InvalidOperationException", "Out of memory making a GUI event");
    event->ctor();
    return event;
}

void Event::ctor()
{
    // The old value of m_Ptr is overwritten without being destroyed, so a constructor must run
    // just once, on a new object.
    m_Ptr = CreateNativeEvent(0);
}

void Event::ctorDisplay(int32_t displayIndex)
{
    m_Ptr = CreateNativeEvent(displayIndex);
}

void Event::Finalize()
{
    if (!m_Ptr)
        return;
    static const EventCall<void(void*)> site(&gKavexClassSlot<Event>, "Internal_Destroy", 1);
    // m_Ptr is cleared before the native call, so a second Finalize finds null and returns instead
    // of destroying the same record again.
    void* const owned = m_Ptr;
    m_Ptr = nullptr;
    site(owned);
}

int32_t Event::get_rawType()
{
    static const EventCall<int32_t(Event*)> site(&gKavexClassSlot<Event>, "get_rawType", 0);
    return site(this);
}

int32_t Event::get_type()
{
    static const EventCall<int32_t(Event*)> site(&gKavexClassSlot<Event>, "get_type", 0);
    return site(this);
}

void Event::set_type(int32_t type)
{
    static const EventCall<void(Event*, int32_t)> site(&gKavexClassSlot<Event>, "set_type", 1);
    site(this, type);
}

Vector2 Event::get_mousePosition()
{
    static const EventCall<void(Event*, Vector2&)> site(&gKavexClassSlot<Event>, "get_mousePosition_Injected", 1);
    // The engine function returns nothing and writes the vector through the reference; get_delta
    // works the same way.
    Vector2 position(0.0f, 0.0f);
    site(this, position);
    return position;
}

Vector2 Event::get_delta()
{
    static const EventCall<void(Event*, Vector2&)> site(&gKavexClassSlot<Event>, "get_delta_Injected", 1);
    Vector2 delta(0.0f, 0.0f);
    site(this, delta);
    return delta;
}

int32_t Event::get_modifiers()
{
    static const EventCall<int32_t(Event*)> site(&gKavexClassSlot<Event>, "get_modifiers", 0);
    return site(this);
}

void Event::set_modifiers(int32_t modifiers)
{
    static const EventCall<void(Event*, int32_t)> site(&gKavexClassSlot<Event>, "set_modifiers", 1);
    site(this, modifiers);
}

int32_t Event::get_clickCount()
{
    static const EventCall<int32_t(Event*)> site(&gKavexClassSlot<Event>, "get_clickCount", 0);
    return site(this);
}

char16_t Event::get_character()
{
    static const EventCall<uint16_t(Event*)> site(&gKavexClassSlot<Event>, "get_character", 0);
    return static_cast<char16_t>(site(this));
}

void Event::set_character(char16_t character)
{
    static const EventCall<void(Event*, uint16_t)> site(&gKavexClassSlot<Event>, "set_character", 1);
    site(this, static_cast<uint16_t>(character));
}

int32_t Event::get_keyCode()
{
    static const EventCall<uint16_t(Event*)> site(&gKavexClassSlot<Event>, "get_keyCode", 0);
    // The 16-bit result widens without a sign, so the code is always in 0 to 65535.
    return site(this);
}

void Event::set_keyCode(int32_t keyCode)
{
    static const EventCall<void(Event*, uint16_t)> site(&gKavexClassSlot<Event>, "set_keyCode", 1);
    // Only the low 16 bits get through: 0x10041 arrives as 0x0041.
    site(this, static_cast<uint16_t>(keyCode));
}

void Event::set_displayIndex(int32_t displayIndex)
{
    static const EventCall<void(Event*, int32_t)> site(&gKavexClassSlot<Event>, "set_displayIndex", 1);
    site(this, displayIndex);
}

KavexString* Event::get_commandName()
{
    static const EventCall<KavexString*(Event*)> site(&gKavexClassSlot<Event>, "get_commandName", 0);
    return site(this);
}

int32_t Event::GetTypeForControl(int32_t controlID)
{
    static const EventCall<int32_t(Event*, int32_t)> site(&gKavexClassSlot<Event>, "GetTypeForControl", 1);
    return site(this, controlID);
}

bool Event::get_shift()
{
    return (get_modifiers() & kModifierShift) != 0;
}

bool Event::get_control()
{
    return (get_modifiers() & kModifierControl) != 0;
}

bool Event::get_alt()
{
    return (get_modifiers() & kModifierAlt) != 0;
}

bool Event::get_command()
{
    return (get_modifiers() & kModifierCommand) != 0;
}

bool Event::get_isKey()
{
    const int32_t type = get_type();
    return type == kEventKeyDown || type == kEventKeyUp;
}

bool Event::get_isMouse()
{
    const int32_t type = get_type();
    // The range test relies on the mouse types from MouseDown to MouseDrag having consecutive
    // numbers. ScrollWheel lies outside it and does not count as a mouse event here.
    return (type >= kEventMouseDown && type <= kEventMouseDrag) || type == 16 || type == 20 || type == 21;
}

void Event::Use()
{
    const int32_t type = get_type();
    // Such a call only earns a warning; the event is still passed to Internal_Use below.
    if (type == kEventRepaint || type == kEventLayout)
    {
        const std::string text = "Event.Use() was called on a " + TypeName(type) + " event; Repaint and Layout events are not meant to be used";
        DebugLogWarning(KavexStringNew(text.c_str()), nullptr);
    }
    static const EventCall<void(Event*)> site(&gKavexClassSlot<Event>, "Internal_Use", 0);
    site(this);
}

bool Event::PopEvent(Event* outEvent)
{
    // PopEvent is static, so the Event* here is its one real argument and the count is 1, unlike
    // the instance getters with 0.
    static const EventCall<bool(Event*)> site(&gKavexClassSlot<Event>, "PopEvent", 1);
    return site(outEvent);
}

Event* Event::get_current()
{
    return gCurrentEvent;
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    // The master event is made on the first call and reused by later ones. It is stored only once
    // its constructor has finished, so an exception before that leaves gMasterEvent null and the
    // next call tries again.
    if (!gMasterEvent)
    {
        auto* event = static_cast<Event*>(KavexObjectNew(gKavexClassSlot<Event>));
        if (!event)
            CorlibRaise("InvalidOperationException", "Out of memory making the master GUI event");
        event->ctorDisplay(displayIndex);
        KavexGCWriteBarrier(&gMasterEvent, event);
    }
    // An existing master event may have been made for another display. After a call with 0 and
    // then one with 1, it is the same object with its index set to 1.
    gMasterEvent->set_displayIndex(displayIndex);
    gCurrentEvent = gMasterEvent;
    static const EventCall<void(void*)> site(&gKavexClassSlot<Event>, "Internal_SetNativeEvent", 1);
    site(gMasterEvent->m_Ptr);
}

int32_t Event::GetHashCode()
{
    // Events that are neither key nor mouse events keep this 1, so they hash to 37 combined with
    // their modifiers. Key code 65 without modifiers gives 65 * 37 = 2405. The multiplication
    // below is unsigned because signed overflow is undefined, and hashes of positions can be
    // large.
    int32_t value = 1;
    if (get_isKey())
        value = static_cast<uint16_t>(get_keyCode());
    if (get_isMouse())
        value = get_mousePosition().GetHashCode();
    // CapsLock is left out as equality leaves it out: equal events must hash alike.
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 37u) | (get_modifiers() & ~kModifierCapsLock);
}

bool Event::Equals(KavexObject* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The cast below is unchecked, so the classes must match first; the null test above must in
    // turn come before the class is read.
    if (KavexObjectGetClass(other) != KavexObjectGetClass(this))
        return false;
    auto* event = static_cast<Event*>(other);
    if (get_type() != event->get_type())
        return false;
    if ((get_modifiers() & ~kModifierCapsLock) != (event->get_modifiers() & ~kModifierCapsLock))
        return false;
    if (get_isKey())
        return get_keyCode() == event->get_keyCode();
    if (get_isMouse())
        return get_mousePosition() == event->get_mousePosition();
    // Two separate events of another type, such as Layout, are unequal even when type and
    // modifiers agree. Such an event equals only itself, through the identity test above.
    return false;
}

KavexString* Event::ToString()
{
    const int32_t type = get_type();
    // snprintf cuts longer text to 255 characters and still ends it with a zero, so a long command
    // name is shortened.
    char text[256];
    if (get_isKey())
    {
        const char16_t character = get_character();
        // A key event without a character leaves that field out. With one, its number is printed:
        // 'a' gives "Character:97".
        if (character == 0)
            snprintf(text, sizeof(text), "Event:%s   Modifiers:%s   KeyCode:%d", TypeName(type).c_str(), ModifierNames(get_modifiers()).c_str(),
                     get_keyCode());
        else
            snprintf(text, sizeof(text), "Event:%s   Character:%d   Modifiers:%s   KeyCode:%d", TypeName(type).c_str(), int(character),
                     ModifierNames(get_modifiers()).c_str(), get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        snprintf(text, sizeof(text), "Event: %s   Position: (%g, %g) Modifiers: %s", TypeName(type).c_str(), position.x, position.y,
                 ModifierNames(get_modifiers()).c_str());
    }
    else if (type == kEventCommandQuery || type == kEventCommandExecute)
        snprintf(text, sizeof(text), "Event: %s  \"%s\"", TypeName(type).c_str(), GUIUtf8Of(get_commandName()).c_str());
    else
        snprintf(text, sizeof(text), "%s", TypeName(type).c_str());
    return KavexStringNew(text);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

// Each name that an EventCall site uses needs its entry here with the same parameters, so change
// both together.
KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "Event", Event, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.StaticField("s_Current", &gCurrentEvent, kKavexFieldPrivate);
    kx.StaticField("s_MasterEvent", &gMasterEvent, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // Both constructors share the name ".ctor" and differ in their parameters: none, or the
    // display index.
    kx.Method<&Self::ctorDisplay>(".ctor");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    // Static calls list all their arguments, which is why PopEvent names its Event*. The
    // InternalCall entries further down omit the instance that the sites' signatures spell out.
    kx.StaticInternalCall<void*(int32_t)>("Internal_Create");
    kx.StaticInternalCall<void(void*)>("Internal_Destroy");
    kx.StaticInternalCall<void(void*)>("Internal_SetNativeEvent");
    kx.StaticInternalCall<bool(Event*)>("PopEvent");
    kx.InternalCall<int32_t()>("get_rawType");
    kx.InternalCall<int32_t()>("get_type");
    kx.InternalCall<void(int32_t)>("set_type");
    kx.InternalCall<void(Vector2&)>("get_mousePosition_Injected");
    kx.InternalCall<void(Vector2&)>("get_delta_Injected");
    kx.InternalCall<int32_t()>("get_modifiers");
    kx.InternalCall<void(int32_t)>("set_modifiers");
    kx.InternalCall<int32_t()>("get_clickCount");
    kx.InternalCall<uint16_t()>("get_character");
    kx.InternalCall<void(uint16_t)>("set_character");
    kx.InternalCall<uint16_t()>("get_keyCode");
    kx.InternalCall<void(uint16_t)>("set_keyCode");
    kx.InternalCall<void(int32_t)>("set_displayIndex");
    kx.InternalCall<KavexString*()>("get_commandName");
    kx.InternalCall<int32_t(int32_t)>("GetTypeForControl");
    kx.InternalCall<void()>("Internal_Use");
    KX_METHOD(get_rawType)
    KX_METHOD(get_type)
    KX_METHOD(set_type)
    KX_METHOD(get_mousePosition)
    KX_METHOD(get_delta)
    KX_METHOD(get_modifiers)
    KX_METHOD(set_modifiers)
    KX_METHOD(get_clickCount)
    KX_METHOD(get_character)
    KX_METHOD(set_character)
    KX_METHOD(get_keyCode)
    KX_METHOD(set_keyCode)
    KX_METHOD(set_displayIndex)
    KX_METHOD(get_commandName)
    KX_METHOD(GetTypeForControl)
    KX_METHOD(get_shift)
    KX_METHOD(get_control)
    KX_METHOD(get_alt)
    KX_METHOD(get_command)
    KX_METHOD(get_isKey)
    KX_METHOD(get_isMouse)
    KX_METHOD(Use)
    KX_STATIC(PopEvent)
    KX_STATIC(get_current)
    KX_STATIC(Internal_MakeMasterEventCurrent)
    KX_STATIC(KeyboardEvent)
    kx.Method<&Self::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    // Equals and GetHashCode both mask out CapsLock; a change to what one compares must be made in
    // the other, or equal events could land in different hash buckets.
    kx.Method<&Self::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
