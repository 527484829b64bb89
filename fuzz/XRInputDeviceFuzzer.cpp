// An input provider driven by arbitrary bytes: DescribeDevice turns the first
// part of the input into definition calls (names and usages cut from the
// input, any type, size, role and feature index), FillDeviceState turns the
// rest into state writes of every kind at any feature index and size; then
// every feature is read back with every typed reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"
#include "fuzz/Support/FuzzByteReader.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
// A text of up to 200 bytes, terminated, or null (first byte 0xFF).
const char* Text(FuzzByteReader& reader, char (&buffer)[256])
{
    const uint8_t length = reader.Byte();
    if (length == 0xFF)
        return nullptr;
    // The length wraps at 200, so 199 is the longest text and 254 gives 54 characters; the
    // terminator therefore fits the 256-byte buffer.
    size_t n = length % 200;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(reader.Byte() | 1); // no early terminator
    buffer[n] = 0;
    return buffer;
}

// Shared by both provider callbacks, which take their bytes from one cursor: what describing
// consumes is gone for filling, so the order of the callbacks decides what each byte means.
FuzzByteReader gReader;

int32_t FuzzDescribe(QuarnSubsystemHandle, void*, uint32_t, IQuarnXRInputDeviceDefinition* definition)
{
    char name[256];
    // A second buffer is needed because the feature-with-usage call passes two texts at once; with
    // one buffer the later text would overwrite the earlier.
    char usage[256];
    const uint8_t count = gReader.Byte() % 24;
    for (uint8_t i = 0; i < count && !gReader.Done(); ++i)
    {
        switch (gReader.Byte() % 8)
        {
        case 0: definition->SetName(Text(gReader, name)); break;
        case 1: definition->SetRole(gReader.Word()); break;
        case 2: definition->SetManufacturer(Text(gReader, name)); break;
        case 3: definition->SetCanQueryForDeviceStateAtTime(gReader.Byte() & 1); break;
        case 4: definition->AddFeature(Text(gReader, name), gReader.Byte() % 12); break;
        case 5: definition->AddCustomFeature(Text(gReader, name), gReader.Byte()); break;
        case 6: definition->AddFeatureWithUsage(Text(gReader, name), gReader.Byte() % 12, Text(gReader, usage)); break;
        // Indices reach 31 while at most 23 calls are made, and a usage may come before any
        // feature, so usages for features that do not exist come up too.
        default: definition->AddFeatureUsage(gReader.Byte() % 32, Text(gReader, usage)); break;
        }
    }
    return 0;
}

int32_t FuzzFill(QuarnSubsystemHandle, void*, uint32_t, uint32_t, XRInputDeviceState* state)
{
    using S = XRInputDeviceState;
    // All zeros, and one byte longer than the largest custom size a single byte can state (255),
    // so the source never runs short in the custom write.
    static const uint8_t record[256] = {};
    // Runs until the input is used up, so a further fill for the same input finds the reader done
    // and writes nothing.
    while (!gReader.Done())
    {
        const uint8_t op = gReader.Byte();
        const uint32_t index = gReader.Byte() % 32;
        // A whole number from 0 to 255, never NaN or infinite; the vector and rotation writes
        // repeat it in each component, so a rotation is not normalised.
        const float v = static_cast<float>(gReader.Byte());
        switch (op % 11)
        {
        case 0: S::SetCustomValue(state, index, record, gReader.Byte()); break;
        case 1: S::SetBinaryValue(state, index, v != 0); break;
        case 2: S::SetDiscreteValue(state, index, gReader.Word()); break;
        case 3: S::SetAxis1DValue(state, index, v); break;
        case 4: S::SetAxis2DValue(state, index, v, v); break;
        case 5: S::SetAxis3DValue(state, index, v, v, v); break;
        case 6: S::SetRotationValue(state, index, v, v, v, v); break;
        case 7: S::SetBoneValue(state, index, record); break;
        case 8: S::SetHandValue(state, index, record); break;
        case 9: S::SetEyesValue(state, index, record); break;
        default: S::SetStateTimestamp(state, static_cast<int32_t>(gReader.Word())); break;
        }
    }
    return 0;
}

int32_t FuzzEvent(QuarnSubsystemHandle, void*, uint32_t, uint32_t, void*, uint32_t)
{
    return 0;
}
int32_t FuzzOk(void*, void*)
{
    return 0;
}
void FuzzNothing(void*, void*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    // Set before the provider is registered, since the callbacks read from it; it also drops the
    // position left by the previous input.
    gReader = FuzzByteReader{data, size};
    XRInputSubsystemDescriptor prototype;
    XRJsonObject* json = prototype.CreateJsonObject(R"({"inputs": [{"id": "fuzz"}]})");
    XRSubsystemDescriptor* descriptor = json->GetDescriptor(0);
    descriptor->SetLifecycleProvider({nullptr, &FuzzOk, &FuzzOk, &FuzzNothing, &FuzzNothing});
    auto* input = static_cast<XRInputSubsystem*>(descriptor->CreateInstance());
    input->SetDescriptor(descriptor);
    input->Initialize();
    const QuarnXRInputProvider provider{nullptr, nullptr, &FuzzDescribe, &FuzzFill, &FuzzEvent, nullptr};
    // The provider goes in before device 1 is reported, so its callbacks are there to describe the
    // device; the registry update follows once the device has been reported.
    input->RegisterInputProvider(&provider);
    input->ReportDeviceConnected(1);
    XRInputDeviceRegistry::Get().Update(kXRInputUpdateFrame);

    uint32_t sum = 0;
    if (const XRInputDevice* device = input->FindDevice(1))
    {
        // The bound is inclusive: with 3 features the indices 0 to 3 are tried, the last one past
        // the end, and with none index 0 is still tried.
        for (uint32_t i = 0; i <= device->definition.features.size(); ++i)
        {
            bool b = false;
            uint32_t d = 0;
            float f = 0;
            Vector2f v2;
            Vector3f v3;
            Quaternionf q;
            // Each reader is tried whatever the feature's type, so mismatched reads are covered;
            // only the results are summed, not the values read.
            sum += TryGetBinary(*device, i, b) + TryGetDiscrete(*device, i, d) + TryGetAxis1D(*device, i, f) + TryGetAxis2D(*device, i, v2) +
                   TryGetAxis3D(*device, i, v3) + TryGetRotation(*device, i, q) + GetFeatureType(*device, i);
        }
        sum += static_cast<uint32_t>(GetFeatureIndexByUsage(*device, "Trigger"));
    }
    input->Shutdown();
    // The instance was given a descriptor obtained from json, so it is deleted before json; the
    // registry goes last, so that the next input does not inherit its devices.
    XRDelete(input);
    XRDelete(json);
    XRInputDeviceRegistry::Destroy();
    return sum == 0xFFFFFFFFu;
}
