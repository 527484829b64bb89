#pragma once
// The engine-wide joystick name table: input devices registered by name get
// joystick numbers after the platform's game controllers, whose names are
// read again at most once a second. Main thread.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class JoystickNameTable;

struct InputDeviceEntry
{
    core::string name;
    uint8_t connected;
};

template <>
struct IsTriviallyRelocatable<InputDeviceEntry> : std::true_type
{
};

// Where the controller names come from: the platform layer, or a test's fake.
struct GameControllerSource
{
    int (*count)();
    void (*name)(int index, char* buffer, uint64_t size);
};

// Empties the list, then appends the name of each controller the source
// reports, in index order, each read through a 128-byte buffer; without a
// source, the platform layer's controllers.
void RefreshJoystickNames(dynamic_array<core::string>& names, const GameControllerSource* source = nullptr);

// The joystick number of the device (added when missing); -1 for a null name.
int32_t RegisterInputDeviceName(const char* name);
// Sets the connected flag of every device entry with that name.
void SetInputDeviceConnected(const char* name, bool connected);
JoystickNameTable& GetJoystickNameTable();

class JoystickNameTable
{
public:
    static constexpr int32_t kControllerNameSize = 128;

    JoystickNameTable();
    JoystickNameTable(const JoystickNameTable&) = delete;
    JoystickNameTable& operator=(const JoystickNameTable&) = delete;

    // -1 for a null name, or for an unregistered one without addWhenMissing;
    // else the device's position plus the number of controller names (read
    // again first when more than a second has passed since the last time).
    int32_t GetIndex(const char* name, bool addWhenMissing);
    void SetConnected(const char* name, bool connected);

    uint64_t GetDeviceCount() const;
    const char* GetDeviceName(uint64_t index) const;
    // -1 outside the list.
    int32_t GetDeviceConnected(uint64_t index) const;
    uint64_t GetControllerNameCount() const;
    const char* GetControllerName(uint64_t index) const;
    double GetLastRefreshTime() const { return m_LastRefresh; }

    // Null restores the platform layer (tests).
    void SetControllerSource(const GameControllerSource* source);
    // Empties both lists and forgets the last refresh (tests).
    void Clear();

private:
    void RefreshControllerNames();

    double m_LastRefresh;
    dynamic_array<core::string> m_ControllerNames;
    dynamic_array<InputDeviceEntry> m_Devices;
    GameControllerSource m_Source;
};
