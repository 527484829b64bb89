// Game controllers as input-system devices: one device per connected
// controller, its whole state ("IGC ") sent whenever an element moves. The
// kit layer here has no change notifications, so the frame's refresh finds
// connects and disconnects and each controller's moved elements.
#include <cstring>
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Platform/Sensors/ShellGameController.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputDevices.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr const char kNewInputGameControllerSourceFile[] = "PlatformDependent/iPhonePlayer/NewInput/NewInputGameController";
constexpr uint32_t kControllerFormat = MakeInputFourCC("IGC ");
// Used both as a bit number in the buttons and as a slot in the analog values.
constexpr int32_t kPauseButton = 14;

#pragma pack(push, 4)
struct ControllerStateEvent
{
    InputStateEventHeader header;
    uint32_t buttons;
    float analog[16];
    float sticks[4]; // left x, y, right x, y
};
#pragma pack(pop)
// The header takes 24 bytes, the buttons 4, the analog values 64 and the sticks 16. The 4-byte
// packing keeps padding out of the record that is sent.
static_assert(sizeof(ControllerStateEvent) == 108);

enum ElementKind : int32_t
{
    kElementButton = 0,
    kElementDirectionalPad = 1,
    kElementThumbstick = 3,
};

struct ElementBinding
{
    int32_t kind;
    // For a button, its bit and analog slot, so it must lie between 0 and 15. For a thumbstick, 4
    // picks the left pair and other values the right pair. A directional pad ignores it.
    int32_t index;
    const void* element; // a ShellControllerButton or ShellControllerPad of the controller
};

// One connected controller and its device. The list holds pointers, so a record keeps its address
// when the list grows or shrinks.
struct ControllerRecord
{
    ShellGameController* controller;
    // Kept between events: an element changes only its own part, and the rest goes out with its
    // last values.
    ControllerStateEvent state;
    dynamic_array<ElementBinding> elements{kMemInput};
    // The gamepad as it was at the end of the last read, against which movement is measured.
    ShellGamepad lastSeen;
    ShellGameController::PauseHandler previousPauseHandler;
    int32_t deviceId;
    // Used only within a refresh, to tell the controllers still connected from those that have
    // gone.
    bool seen;
};
} // namespace

struct NewInputControllers
{
    dynamic_array<ControllerRecord*> records{kMemInput};
};

namespace
{
// The pause callback receives only a controller, so it finds its record through this pointer.
NewInputControllers* gPauseControllers = nullptr;

void SetButtonState(ControllerStateEvent& state, int32_t index, const ShellControllerButton& button)
{
    // Button 12 pressed sets bit 0x1000. The analog value is stored whether the button is pressed
    // or not, so a light pull that does not count as a press is still sent.
    if (button.pressed)
        state.buttons |= 1u << index;
    else
        state.buttons &= ~(1u << index);
    state.analog[index] = button.value;
}

bool SameButton(const ShellControllerButton& a, const ShellControllerButton& b)
{
    // The values are compared exactly, without a dead zone, so even the smallest change counts as
    // movement.
    return a.pressed == b.pressed && a.value == b.value;
}

bool SamePad(const ShellControllerPad& a, const ShellControllerPad& b)
{
    return a.x == b.x && a.y == b.y && SameButton(a.up, b.up) && SameButton(a.down, b.down) &&
           SameButton(a.left, b.left) && SameButton(a.right, b.right);
}

// Where the element lies in the snapshot of the same layout.
template <class T>
const T& InSnapshot(const ShellGameController& controller, const ShellGamepad& snapshot, const void* element)
{
    // The element's byte offset in the live gamepad is applied to the snapshot. This holds only
    // when the element lies inside this controller's gamepad and really is a T; a pointer from
    // elsewhere would give a meaningless offset.
    const auto offset = static_cast<const uint8_t*>(element) - reinterpret_cast<const uint8_t*>(&controller.GetGamepad());
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&snapshot) + offset);
}

// An element of a kind other than the three leaves the state as it is.
void ApplyElement(ControllerStateEvent& state, const ElementBinding& binding)
{
    switch (binding.kind)
    {
        case kElementButton:
            SetButtonState(state, binding.index, *static_cast<const ShellControllerButton*>(binding.element));
            break;
        case kElementDirectionalPad:
        {
            const auto& pad = *static_cast<const ShellControllerPad*>(binding.element);
            // The pad fills button bits and analog slots 0 to 3; its x and y are used to detect
            // movement but are not sent.
            SetButtonState(state, 0, pad.up);
            SetButtonState(state, 1, pad.down);
            SetButtonState(state, 2, pad.left);
            SetButtonState(state, 3, pad.right);
            break;
        }
        case kElementThumbstick:
        {
            const auto& stick = *static_cast<const ShellControllerPad*>(binding.element);
            // Index 4 writes sticks[0] and sticks[1]; index 5 writes sticks[2] and sticks[3].
            const int32_t axis = binding.index == 4 ? 0 : 2;
            state.sticks[axis] = stick.x;
            state.sticks[axis + 1] = stick.y;
            break;
        }
        default:
            SubmitLogEntry(MakeLogEntry("Unknown Game Controller event type", kLogModeError, kNewInputGameControllerSourceFile, __LINE__));
            break;
    }
}

bool ElementMoved(const ControllerRecord& record, const ElementBinding& binding)
{
    // An element of an unknown kind is compared as a button, so its pointer must lead to a
    // ShellControllerButton.
    if (binding.kind != kElementDirectionalPad && binding.kind != kElementThumbstick)
        return !SameButton(*static_cast<const ShellControllerButton*>(binding.element),
                           InSnapshot<ShellControllerButton>(*record.controller, record.lastSeen, binding.element));
    return !SamePad(*static_cast<const ShellControllerPad*>(binding.element),
                    InSnapshot<ShellControllerPad>(*record.controller, record.lastSeen, binding.element));
}

void BindElements(ControllerRecord& record)
{
    // The bindings point into the controller's live gamepad, so they may be read only while the
    // controller exists.
    const ShellGamepad& pad = record.controller->GetGamepad();
    const ElementBinding common[] = {{kElementButton, 12, &pad.buttonA},        {kElementButton, 10, &pad.buttonX},
                                     {kElementButton, 13, &pad.buttonB},        {kElementButton, 11, &pad.buttonY},
                                     {kElementButton, 6, &pad.leftShoulder},    {kElementButton, 7, &pad.rightShoulder},
                                     {kElementDirectionalPad, 0, &pad.dpad}};
    // The order of binding is also the order in which elements that moved in the same frame send
    // their events.
    for (const ElementBinding& binding : common)
        record.elements.push_back(binding);
    // Without the extended gamepad the triggers and thumbsticks stay unbound, and their slots in
    // the state stay zero.
    if (record.controller->HasExtendedGamepad())
    {
        const ElementBinding extended[] = {{kElementButton, 8, &pad.leftTrigger},
                                           {kElementButton, 9, &pad.rightTrigger},
                                           {kElementThumbstick, 4, &pad.leftThumbstick},
                                           {kElementThumbstick, 5, &pad.rightThumbstick}};
        for (const ElementBinding& binding : extended)
            record.elements.push_back(binding);
    }
}

ControllerRecord* FindRecord(NewInputControllers& controllers, const ShellGameController* controller)
{
    for (ControllerRecord* record : controllers.records)
        if (record->controller == controller)
            return record;
    return nullptr;
}

// A pause press is a press and a release at the same time.
void OnNewInputControllerPaused(ShellGameController* controller)
{
    // A pause that arrives after the controllers were removed, or for a controller without a
    // record, is ignored.
    ControllerRecord* record = gPauseControllers ? FindRecord(*gPauseControllers, controller) : nullptr;
    if (!record)
        return;
    // Both events carry this one time. The other buttons and sticks go out with the values they
    // last had.
    record->state.header.header.time = GetInputTime();
    record->state.buttons |= 1u << kPauseButton;
    record->state.analog[kPauseButton] = 1.0f;
    QueueInputEvent(&record->state.header.header);
    record->state.buttons &= ~(1u << kPauseButton);
    record->state.analog[kPauseButton] = 0.0f;
    QueueInputEvent(&record->state.header.header);
    // The replaced handler is called after both events are queued, so the legacy side also learns
    // of the pause.
    if (record->previousPauseHandler)
        record->previousPauseHandler(controller);
}

// The legacy joysticks claim a controller's pause only when no one has: keep theirs
// working beside this device.
ShellGameController::PauseHandler LegacyPauseHandler(const ShellGameController& controller)
{
    if (ShellGameController::PauseHandler handler = controller.GetPauseHandler())
        return handler;
    // Null when legacy input is off and nobody holds the handler; the pause callback tests for
    // that before it calls.
    return IsLegacyInputEnabled() ? &OnControllerPaused : nullptr;
}

ControllerRecord* AddController(ShellGameController* controller)
{
    DeviceDescriptionFieldsWithCapabilities fields;
    fields.interface = core::string("iOS");
    fields.type = core::string("iOSGameController");
    const char* vendor = controller->GetVendorName();
    // A null or empty vendor name gives the product "Unknown".
    fields.product = core::string(vendor && *vendor ? vendor : "Unknown");
    fields.capabilities = core::string(controller->HasExtendedGamepad() ? "{\"controllerType\":1}" : "{\"controllerType\":0}");
    const int32_t id = RegisterDeviceFromFields(fields, nullptr);

    void* memory = AllocateMemory(sizeof(ControllerRecord), alignof(ControllerRecord), kMemInput, 0, __FILE__, __LINE__);
    // The snapshot starts as the current gamepad while the state starts at zero, so a button
    // already held at connection is not reported until it changes. The pause handler in place is
    // read here, before it is replaced below; read afterwards, it would be this device's own
    // callback and would call itself.
    auto* record = new (memory) ControllerRecord{controller, {}, dynamic_array<ElementBinding>(kMemInput),
                                                 controller->GetGamepad(), LegacyPauseHandler(*controller), id, true};
    // The time is filled in before each send.
    record->state.header.header = {kInputEventState, uint16_t(sizeof(ControllerStateEvent)), uint16_t(id), 0.0, 0};
    record->state.header.stateFormat = kControllerFormat;
    controller->SetPauseHandler(&OnNewInputControllerPaused);
    BindElements(*record);
    return record;
}

void FreeRecord(ControllerRecord* record)
{
    // The counterpart of the placement new in AddController: the destructor releases the element
    // list, then the block goes back under the label it was allocated with.
    record->~ControllerRecord();
    FreeMemory(record, kMemInput);
}
} // namespace

void SetUpGameControllers(NewInputBackend& backend)
{
    if (!backend.controllers)
    {
        void* memory = AllocateMemory(sizeof(NewInputControllers), alignof(NewInputControllers), kMemInput, 0, __FILE__, __LINE__);
        backend.controllers = new (memory) NewInputControllers();
    }
    // Set before the refresh, which installs the pause callback on the controllers it adds.
    gPauseControllers = backend.controllers;
    RefreshGameControllers(backend);
}

void RefreshGameControllers(NewInputBackend& backend)
{
    if (!backend.controllers)
        return;
    NewInputControllers& controllers = *backend.controllers;
    // All marks are cleared first, then set again for the controllers the shell still lists;
    // records left unmarked are removed. New records are created already marked, so they survive
    // the removal below.
    for (ControllerRecord* record : controllers.records)
        record->seen = false;
    for (uint32_t i = 0; i < ShellGameControllerCount(); ++i)
    {
        ShellGameController* controller = ShellGameControllerAt(i);
        if (ControllerRecord* record = FindRecord(controllers, controller))
            record->seen = true;
        else
            controllers.records.push_back(AddController(controller));
    }
    // The index moves on only past a kept record. With records A, B, C and B gone, erasing index 1
    // moves C there, and the next round looks at index 1 again.
    for (size_t i = 0; i < controllers.records.size();)
    {
        ControllerRecord* record = controllers.records[i];
        if (record->seen)
        {
            ++i;
            continue;
        }
        // The device id is read from the record, so the device is removed before the record is
        // freed.
        RemoveInputDevice(record->deviceId, -1);
        FreeRecord(record);
        controllers.records.erase(controllers.records.begin() + i);
    }
}

void DeliverNewInputControllerChanges(NewInputBackend& backend)
{
    // Refreshing first drops the records of disconnected controllers, so the loop below does not
    // read elements through their pointers.
    RefreshGameControllers(backend);
    if (!backend.controllers)
        return;
    for (ControllerRecord* record : backend.controllers->records)
    {
        for (const ElementBinding& binding : record->elements)
        {
            // Each moved element queues its own event. If A and X change in the same frame, the
            // first event has only the change of A and the second has both.
            if (!ElementMoved(*record, binding))
                continue;
            record->state.header.header.time = GetInputTime();
            ApplyElement(record->state, binding);
            QueueInputEvent(&record->state.header.header);
        }
        // Updated after all elements are compared; doing it inside the loop would make the
        // remaining elements look unmoved and lose their changes.
        record->lastSeen = record->controller->GetGamepad();
    }
}

void BindNewInputControllerElement(NewInputBackend& backend, const ShellGameController& controller, int32_t kind, int32_t index,
                                   const void* element)
{
    // Does nothing for a controller without a record. The new element is compared with the
    // existing snapshot, so it is sent only once it differs from the last read.
    if (ControllerRecord* record = backend.controllers ? FindRecord(*backend.controllers, &controller) : nullptr)
        record->elements.push_back(ElementBinding{kind, index, element});
}

void RemoveControllerObservers(NewInputBackend& backend)
{
    if (!backend.controllers)
        return;
    for (ControllerRecord* record : backend.controllers->records)
    {
        // The controller must still be listed before it is touched, since a record can outlast its
        // controller until the next refresh. The old handler goes back only if this device's
        // callback is still installed, so one set later by someone else stays.
        if (ShellGameControllerIndex(record->controller) >= 0 &&
            record->controller->GetPauseHandler() == &OnNewInputControllerPaused)
            record->controller->SetPauseHandler(record->previousPauseHandler);
        FreeRecord(record);
    }
    backend.controllers->~NewInputControllers();
    FreeMemory(backend.controllers, kMemInput);
    // Both pointers are cleared, so a late pause callback finds no records and a new set-up
    // allocates a fresh list.
    backend.controllers = nullptr;
    gPauseControllers = nullptr;
}
