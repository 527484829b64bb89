/*
 * Keeps two lists, the controller names read from a source and the devices registered by name, and
 * numbers the second after the first. GetIndex finds or appends the device, rereads the controller
 * names when they are stale, then adds their count to the device's position. Entries stay in place
 * until Clear, so a device's position is stable, while its number moves when the controller count
 * changes.
 */
#include "Runtime/Input/InputDevices.h"
#include <cstring>
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Two seconds before zero, so even a first lookup at time 0 sees an age of 2, above the interval
// of 1, and reads the names.
constexpr double kNeverRefreshed = -2.0;
constexpr double kRefreshInterval = 1.0;

int PlatformControllerCount()
{
    return GetGameControllerCount();
}

void PlatformControllerName(int index, char* buffer, uint64_t size)
{
    GetGameControllerName(index, buffer, static_cast<size_t>(size));
}

constexpr GameControllerSource kPlatformControllers{&PlatformControllerCount, &PlatformControllerName};

bool NameEquals(const core::string& stored, const char* name)
{
    const size_t length = std::strlen(name);
    return stored.size() == length && std::memcmp(stored.c_str(), name, length) == 0;
}

RuntimeStatic<JoystickNameTable> gJoystickNameTable(kMemInput);
} // namespace

JoystickNameTable::JoystickNameTable()
    : m_LastRefresh(kNeverRefreshed), m_ControllerNames(kMemInput), m_Devices(kMemInput), m_Source(kPlatformControllers)
{
}

void RefreshJoystickNames(dynamic_array<core::string>& names, const GameControllerSource* source)
{
    const GameControllerSource& from = source ? *source : kPlatformControllers;
    names.clear();
    const int count = from.count();
    for (int i = 0; i < count; ++i)
    {
        // Zeroed for each controller, so a source that writes nothing yields an empty name and
        // list positions still match controller indexes.
        char text[JoystickNameTable::kControllerNameSize] = {};
        from.name(i, text, sizeof(text));
        // Ends a name that fills the buffer, leaving at most 127 characters.
        text[sizeof(text) - 1] = '\0';
        names.push_back(core::string(text, kMemInput));
    }
}

void JoystickNameTable::RefreshControllerNames()
{
    RefreshJoystickNames(m_ControllerNames, &m_Source);
}

int32_t JoystickNameTable::GetIndex(const char* name, bool addWhenMissing)
{
    if (!name)
        return -1;
    dynamic_array<InputDeviceEntry>& devices = m_Devices;
    int32_t index = -1;
    for (uint64_t i = 0; i < devices.size() && index < 0; ++i)
    {
        if (NameEquals(devices[i].name, name))
            index = static_cast<int32_t>(i);
    }
    if (index < 0)
    {
        if (!addWhenMissing)
            return -1;
        // A new device starts as connected; one found by the search above keeps its flag, which
        // SetConnected changes.
        devices.push_back(InputDeviceEntry{core::string(name, kMemInput), 1});
        index = static_cast<int32_t>(devices.size() - 1);
    }
    const double now = GetTimeSinceStartup();
    if (now - m_LastRefresh > kRefreshInterval)
    {
        RefreshControllerNames();
        m_LastRefresh = now;
    }
    // With two controllers, the device at position 0 gets number 2; if a third is found at a later
    // refresh, it gets 3.
    return index + static_cast<int32_t>(m_ControllerNames.size());
}

void JoystickNameTable::SetConnected(const char* name, bool connected)
{
    if (!name)
        return;
    for (InputDeviceEntry& entry : m_Devices)
    {
        if (NameEquals(entry.name, name))
            entry.connected = connected ? 1 : 0;
    }
}

uint64_t JoystickNameTable::GetDeviceCount() const
{
    return m_Devices.size();
}

const char* JoystickNameTable::GetDeviceName(uint64_t index) const
{
    return index < m_Devices.size() ? m_Devices[index].name.c_str() : nullptr;
}

int32_t JoystickNameTable::GetDeviceConnected(uint64_t index) const
{
    return index < m_Devices.size() ? m_Devices[index].connected : -1;
}

uint64_t JoystickNameTable::GetControllerNameCount() const
{
    return m_ControllerNames.size();
}

const char* JoystickNameTable::GetControllerName(uint64_t index) const
{
    return index < m_ControllerNames.size() ? m_ControllerNames[index].c_str() : nullptr;
}

// Copies the function pointers, so the caller's struct need not outlive the call. The names
// already read stay until the next refresh.
void JoystickNameTable::SetControllerSource(const GameControllerSource* source)
{
    m_Source = source ? *source : kPlatformControllers;
}

void JoystickNameTable::Clear()
{
    m_ControllerNames.clear_dealloc();
    m_Devices.clear_dealloc();
    // Makes the next successful GetIndex read the controller names at once; the chosen source is
    // kept.
    m_LastRefresh = kNeverRefreshed;
}

JoystickNameTable& GetJoystickNameTable()
{
    return *gJoystickNameTable;
}

int32_t RegisterInputDeviceName(const char* name)
{
    return GetJoystickNameTable().GetIndex(name, true);
}

void SetInputDeviceConnected(const char* name, bool connected)
{
    GetJoystickNameTable().SetConnected(name, connected);
}
