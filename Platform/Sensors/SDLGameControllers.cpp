/*
 * Feeds SDL2 game controller events into the shell's own controllers.
 * ShellHandleSDLControllerEvent takes each event: an added device is opened and given a slot in a
 * fixed table, and later button, axis and removal events find that slot by SDL's instance id and
 * act on its shell controller. The first event handed over, whatever its type, starts SDL's
 * controller subsystem. ShellCloseSDLControllers disconnects what is still open and stops the
 * subsystem, after which a further event would start it again.
 */
#include "Platform/Sensors/SDLGameControllers.h"
#include <SDL2/SDL.h>
#include <algorithm>
#include "Platform/Sensors/ShellGameController.h"

namespace
{
// A table slot, free exactly while sdl is null. A filled slot holds an SDL handle and a shell
// controller that Close lets go together.
struct OpenController
{
    SDL_JoystickID instance = -1;
    SDL_GameController* sdl = nullptr;
    ShellGameController* controller = nullptr;
};

struct SDLControllers
{
    bool started = false;
    OpenController open[kShellMaxGameControllers];
};

SDLControllers gSDLControllers;

// Full positive deflection, 32767, becomes 1. The lowest raw value, -32768, lands just below -1,
// which is why MoveAxis clamps.
constexpr float kAxisScale = 1.0f / 32767.0f;

OpenController* FindOpen(SDL_JoystickID instance)
{
    for (OpenController& entry : gSDLControllers.open)
        if (entry.sdl && entry.instance == instance)
            return &entry;
    return nullptr;
}

// True only with both sticks and both triggers present; a single missing axis makes it false.
bool HasAllAxes(SDL_GameController* sdl)
{
    constexpr SDL_GameControllerAxis kExtendedAxes[] = {SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
                                                        SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
                                                        SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    for (SDL_GameControllerAxis axis : kExtendedAxes)
        if (!SDL_GameControllerHasAxis(sdl, axis))
            return false;
    return true;
}

// An unknown power level counts as not on battery, so such a controller is announced to the shell
// like a wired one.
bool IsOnBattery(SDL_GameController* sdl)
{
    const SDL_JoystickPowerLevel level = SDL_JoystickCurrentPowerLevel(SDL_GameControllerGetJoystick(sdl));
    return level != SDL_JOYSTICK_POWER_WIRED && level != SDL_JOYSTICK_POWER_UNKNOWN;
}

// Takes a device index, which SDL uses only for added devices; the instance id read from the
// opened handle is what later events carry.
void Open(int deviceIndex)
{
    SDL_GameController* sdl = SDL_GameControllerOpen(deviceIndex);
    if (!sdl)
        return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl));
    OpenController* slot = nullptr;
    for (OpenController& entry : gSDLControllers.open)
        if (!entry.sdl && !slot)
            slot = &entry;
    // SDL counts opens of the same device, so closing here for a duplicate drops only the extra
    // reference and the slot's handle stays valid. With a full table it lets the new device go.
    if (FindOpen(instance) || !slot)
    {
        SDL_GameControllerClose(sdl);
        return;
    }
    const char* name = SDL_GameControllerName(sdl);
    ShellGameController* controller = ShellConnectGameController(name ? name : "SDL game controller", HasAllAxes(sdl), !IsOnBattery(sdl));
    // No slot has taken the handle yet, so it has to be closed here or nothing would.
    if (!controller)
    {
        SDL_GameControllerClose(sdl);
        return;
    }
    *slot = OpenController{instance, sdl, controller};
}

// Resetting the entry frees the slot for the next Open and stops FindOpen from matching it.
void Close(OpenController& entry)
{
    ShellDisconnectGameController(entry.controller);
    SDL_GameControllerClose(entry.sdl);
    entry = OpenController();
}

// On false, element is left unwritten, so callers must test the result before reading it.
bool ElementOfButton(uint8_t button, ShellControllerElement& element)
{
    switch (button)
    {
        case SDL_CONTROLLER_BUTTON_A: element = kShellControllerA; return true;
        case SDL_CONTROLLER_BUTTON_B: element = kShellControllerB; return true;
        case SDL_CONTROLLER_BUTTON_X: element = kShellControllerX; return true;
        case SDL_CONTROLLER_BUTTON_Y: element = kShellControllerY; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: element = kShellControllerLeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: element = kShellControllerRightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: element = kShellControllerDpadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: element = kShellControllerDpadRight; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: element = kShellControllerDpadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: element = kShellControllerDpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_START: element = kShellControllerPause; return true;
        default: return false;
    }
}

// SDL's stick Y grows downwards, so both Y axes are negated: a stick pushed fully up, raw -32768,
// is clamped to -1 and passed on as 1. Triggers run from 0 to 32767 in SDL and so arrive as 0 to
// 1.
void MoveAxis(ShellGameController& controller, uint8_t axis, int16_t raw)
{
    const float value = std::clamp(static_cast<float>(raw) * kAxisScale, -1.0f, 1.0f);
    switch (axis)
    {
        case SDL_CONTROLLER_AXIS_LEFTX: controller.SetAxis(kShellControllerLeftX, value); break;
        case SDL_CONTROLLER_AXIS_LEFTY: controller.SetAxis(kShellControllerLeftY, -value); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: controller.SetAxis(kShellControllerRightX, value); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: controller.SetAxis(kShellControllerRightY, -value); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: controller.SetAxis(kShellControllerLeftTriggerAxis, value); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: controller.SetAxis(kShellControllerRightTriggerAxis, value); break;
        default: break;
    }
}
} // namespace

void ShellHandleSDLControllerEvent(const SDL_Event& event)
{
    if (!gSDLControllers.started)
    {
        gSDLControllers.started = true;
        // SIGINT and SIGTERM stay the run's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The hint has to be set before this call, since SDL reads it while starting its event
        // handling.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    switch (event.type)
    {
        case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (OpenController* entry = FindOpen(event.cdevice.which))
                Close(*entry);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            OpenController* entry = FindOpen(event.cbutton.which);
            ShellControllerElement element;
            if (entry && ElementOfButton(event.cbutton.button, element))
            {
                const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                entry->controller->SetButton(element, down, down ? 1.0f : 0.0f);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (OpenController* entry = FindOpen(event.caxis.which))
                MoveAxis(*entry->controller, event.caxis.axis, event.caxis.value);
            break;
        default: break;
    }
}

void ShellCloseSDLControllers()
{
    // Handles are closed before the subsystem that owns them is shut down.
    for (OpenController& entry : gSDLControllers.open)
        if (entry.sdl)
            Close(entry);
    if (gSDLControllers.started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gSDLControllers.started = false;
}
