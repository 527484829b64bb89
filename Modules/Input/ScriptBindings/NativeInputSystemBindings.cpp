#include "Modules/Input/ScriptBindings/NativeInputSystemBindings.h"
#include "Modules/Input/InputBackend.h"

void NativeInputSystemBindings::set_hasDeviceDiscoveredCallback(bool value)
{
    SetInputDeviceDiscoveredCallback(value);
}
