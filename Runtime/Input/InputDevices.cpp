#include "Runtime/Input/InputDevices.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct InputDeviceEntry
{
    core::string name;
    int32_t state;
};
} // namespace

template <>
struct IsTriviallyRelocatable<InputDeviceEntry> : std::true_type
{
};

namespace
{
struct InputDeviceList
{
    dynamic_array<InputDeviceEntry> entries{kMemInput};
};

RuntimeStatic<InputDeviceList> gInputDevices(kMemInput);

bool NameEquals(const core::string& stored, const char* name)
{
    const size_t length = std::strlen(name);
    return stored.size() == length && std::memcmp(stored.c_str(), name, length) == 0;
}
} // namespace

int32_t FindOrAddInputDevice(const char* name)
{
    if (!name)
        return -1;
    dynamic_array<InputDeviceEntry>& entries = gInputDevices->entries;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (NameEquals(entries[i].name, name))
            return static_cast<int32_t>(i);
    }
    entries.push_back(InputDeviceEntry{core::string(name, kMemInput), 0});
    return static_cast<int32_t>(entries.size() - 1);
}

void SetInputDeviceState(const char* name, int32_t state)
{
    if (!name)
        return;
    for (InputDeviceEntry& entry : gInputDevices->entries)
    {
        if (NameEquals(entry.name, name))
            entry.state = state;
    }
}

int32_t GetInputDeviceState(int32_t index)
{
    const dynamic_array<InputDeviceEntry>& entries = gInputDevices->entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return -1;
    return entries[index].state;
}

int32_t GetInputDeviceCount()
{
    return static_cast<int32_t>(gInputDevices->entries.size());
}

void ClearInputDevices()
{
    gInputDevices->entries.clear_dealloc();
}
