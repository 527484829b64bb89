// XR input devices bridged to the newer input system, driven by arbitrary
// bytes: the first part describes a device (features of any type and custom
// size, names and usages cut from the input), the rest is a sequence of state
// writes, updates and device commands of any code and size. Payloads are
// exact-size heap blocks, the provider reads every byte it is given and the
// input system every byte of each event, so a size that disagrees with its
// bytes shows as an overread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/XR/Subsystems/Input/XRInputToVantu.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/Modules/InputModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/FuzzByteReader.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
// A text of up to 63 bytes with no early terminator.
const char* Text(FuzzByteReader& reader, char (&buffer)[64])
{
    const size_t n = reader.Byte() % sizeof(buffer);
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(reader.Byte() | 1);
    buffer[n] = 0;
    return buffer;
}

// The input system's side: every queued event is read to its stated size.
struct CheckingInput : IInput
{
    void Initialize() override {}
    void Shutdown() override {}
    void NotifyDeviceConfigurationChanged(int32_t, double) override {}
    double GetCurrentTime() override { return 1.0; }
    void SetRunState(int64_t) override {}
    bool QueueEvent(InputEventHeader* event) override
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
        uint16_t size = 0;
        std::memcpy(&size, bytes + 4, sizeof(size));
        for (uint16_t i = 0; i < size; ++i)
            sum += bytes[i];
        return true;
    }
    void QueueValueEvent(uint32_t, int32_t, uint32_t, double) override {}
    void RemoveDevice(int32_t, double) override {}
    int32_t RegisterDevice(const DeviceDescriptionFields&, InputDeviceCallbacks*) override { return 0; }
    int32_t RegisterDevice(const core::string& description, InputDeviceCallbacks*) override
    {
        return static_cast<int32_t>(description.size() % 65536);
    }
    int32_t RegisterDevice(const DeviceDescriptionFieldsWithCapabilities&, InputDeviceCallbacks*) override { return 0; }
    uint32_t sum = 0;
};

// The provider's side of the commands that pass through.
struct ReadingSubsystem : IXRInputSubsystem
{
    void Update(XRInputUpdateKind) override {}
    int32_t HandleDeviceEvent(uint32_t type, XRInputDeviceId, void* buffer, uint32_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        for (uint32_t i = 0; bytes && i < size; ++i)
            sum += bytes[i];
        return static_cast<int32_t>(type & 3);
    }
    XRInputDevice* GetDevice(XRInputDeviceId) override { return nullptr; }
    dynamic_array<XRInputDeviceId> GetDeviceIds() const override { return dynamic_array<XRInputDeviceId>(); }
    XRInputDevice* FindDevice(uint32_t) override { return nullptr; }
    const char* GetId() const override { return "fuzz"; }
    int32_t QueryDeviceStateAtTime(XRInputDeviceId, int64_t) override { return 0; }
    uint32_t sum = 0;
};

void Describe(FuzzByteReader& reader, QuarnXRInputDeviceDefinition& definition)
{
    char name[64];
    char usage[64];
    const uint8_t count = reader.Byte() % 40;
    for (uint8_t i = 0; i < count && !reader.Done(); ++i)
    {
        switch (reader.Byte() % 5)
        {
        case 0: definition.SetName(Text(reader, name)); break;
        case 1: definition.SetSerialNumber(Text(reader, name)); break;
        case 2: definition.AddFeature(Text(reader, name), reader.Byte() % 12); break;
        case 3: definition.AddCustomFeature(Text(reader, name), reader.Byte()); break;
        default: definition.AddFeatureUsage(reader.Byte() % 40, Text(reader, usage)); break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    FuzzByteReader reader{data, size};
    static CheckingInput input;
    IInput* previous = GetIInput();
    SetIInput(&input);
    ReadingSubsystem subsystem;
    const uint32_t index = XRInputDeviceRegistry::Get().RegisterSubsystem(&subsystem);

    QuarnXRInputDeviceDefinition definition(MakeXRInputDeviceId(index, reader.Word()));
    Describe(reader, definition);
    XRInputDevice device(definition);
    int64_t results = 0;
    if (XRToVantuDevice* bridged = XRToVantuDevice::Create(&device))
    {
        while (!reader.Done())
        {
            const uint8_t op = reader.Byte();
            if (op % 3 == 0)
            {
                const uint32_t slot = reader.Byte() % 48;
                XRInputDeviceState::SetDiscreteValue(&device.state, slot, reader.Word());
                XRInputDeviceState::SetBinaryValue(&device.state, slot, op & 8);
            }
            else if (op % 3 == 1)
                bridged->SendStateIfChanged();
            else
            {
                const uint8_t pick = reader.Byte() % 3;
                const uint32_t code = pick == 0 ? kXRVantuCommandQueryInterface : pick == 1 ? kXRVantuCommandSync : reader.Word();
                // Negative sizes too, as a caller may pass them.
                const int32_t claimed = static_cast<int8_t>(reader.Byte());
                ExactSizeBuffer payload(claimed < 0 ? 0 : static_cast<size_t>(claimed));
                std::memset(payload.Data(), 0, payload.Size());
                results += bridged->ExecuteCommand(static_cast<int32_t>(code), payload.Data(), claimed);
            }
        }
        XRDelete(bridged);
    }
    XRInputDeviceRegistry::Get().UnregisterSubsystem(index);
    XRInputDeviceRegistry::Destroy();
    SetIInput(previous);
    return results == INT64_MIN && input.sum + subsystem.sum == 1;
}
