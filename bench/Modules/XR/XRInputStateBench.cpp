// Sixteen input devices through two updates: the provider fills every state
// and the reads take every feature back, against a memcpy of the same
// state buffers (the goal: at most 4 times the copy). A third row is the
// floor the provider interface sets: the same provider call per device and
// six writer calls through a table of function pointers into the same
// buffers, each writer storing at its slot without a check, and unchecked
// reads.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputSubsystem.h"

namespace
{
// Three benchmarks share one fixture, which builds an input subsystem around the callbacks below,
// connects the devices and runs a first update before any timing. The first benchmark goes through
// the subsystem's Update and the TryGet readers, the second only copies the state buffers, and the
// third writes and reads those buffers through raw offsets. Each timing iteration makes two passes
// over all devices, and no item count is set, so the figures compare per iteration. The feature
// indices 0 to 5 tie the description, the fill, the reads and the floor together.
constexpr uint32_t kInputBenchDevices = 16;

// The order of these calls gives each feature its index, from trigger at 0 to rotation at 5.
// BenchFill, the timed reads and the floor's offsets use the bare indices, so a feature that is
// moved or inserted here has to be changed in all of them.
int32_t BenchDescribe(QuarnSubsystemHandle, void*, uint32_t, IQuarnXRInputDeviceDefinition* definition)
{
    definition->SetRole(kXRInputRoleRightHanded);
    definition->AddFeatureWithUsage("trigger", kXRFeatureAxis1D, "Trigger");
    definition->AddFeatureWithUsage("primary", kXRFeatureBinary, "PrimaryButton");
    definition->AddFeatureWithUsage("stick", kXRFeatureAxis2D, "Primary2DAxis");
    definition->AddFeatureWithUsage("state", kXRFeatureDiscrete, "TrackingState");
    definition->AddFeatureWithUsage("position", kXRFeatureAxis3D, "DevicePosition");
    definition->AddFeatureWithUsage("rotation", kXRFeatureRotation, "DeviceRotation");
    return 0;
}
// Values follow from the id so that devices differ: id 3 stores 3.0 in the trigger and in each
// stick and position component. The button, the tracking value 3 and the identity rotation are the
// same for all ids.
int32_t BenchFill(QuarnSubsystemHandle, void*, uint32_t id, uint32_t, XRInputDeviceState* state)
{
    using S = XRInputDeviceState;
    const float v = static_cast<float>(id);
    S::SetAxis1DValue(state, 0, v);
    S::SetBinaryValue(state, 1, true);
    S::SetAxis2DValue(state, 2, v, v);
    S::SetDiscreteValue(state, 3, 3);
    S::SetAxis3DValue(state, 4, v, v, v);
    S::SetRotationValue(state, 5, 0, 0, 0, 1);
    return 0;
}
int32_t BenchEvent(QuarnSubsystemHandle, void*, uint32_t, uint32_t, void*, uint32_t)
{
    return 0;
}
int32_t BenchOk(void*, void*)
{
    return 0;
}
void BenchNothing(void*, void*) {}

struct InputBenchSetup
{
    // The registry is destroyed first so that a run doesn't start with devices left by an earlier
    // one. The lifecycle callbacks go on the descriptor before it creates the instance, and the
    // input provider is registered before the first device is reported.
    InputBenchSetup()
    {
        XRInputDeviceRegistry::Destroy();
        json = prototype.CreateJsonObject(R"({"inputs": [{"id": "bench"}]})");
        XRSubsystemDescriptor* descriptor = json->GetDescriptor(0);
        descriptor->SetLifecycleProvider({nullptr, &BenchOk, &BenchOk, &BenchNothing, &BenchNothing});
        input = static_cast<XRInputSubsystem*>(descriptor->CreateInstance());
        input->SetDescriptor(descriptor);
        input->Initialize();
        const QuarnXRInputProvider provider{nullptr, nullptr, &BenchDescribe, &BenchFill, &BenchEvent, nullptr};
        input->RegisterInputProvider(&provider);
        for (uint32_t i = 0; i < kInputBenchDevices; ++i)
            input->ReportDeviceConnected(i);
        // This update runs before the benchmarks collect device or buffer pointers, so the setup
        // work isn't part of any timed pass.
        XRInputDeviceRegistry::Get().Update(kXRInputUpdateFrame);
    }
    // The subsystem goes before the JSON object, because the descriptor it was given came from
    // that object.
    ~InputBenchSetup()
    {
        input->Shutdown();
        XRDelete(input);
        XRDelete(json);
        XRInputDeviceRegistry::Destroy();
    }
    // As a member it is destroyed after the destructor body has run, so it outlives the JSON
    // object it created.
    XRInputSubsystemDescriptor prototype;
    // This pointer and the next are owned by the fixture and released in its destructor.
    XRJsonObject* json = nullptr;
    XRInputSubsystem* input = nullptr;
};

void BM_XRInputFillAndReadSixteenDevices(benchmark::State& state)
{
    InputBenchSetup setup;
    // Readers (the tracking nodes, the joystick mapping) keep their device pointers.
    std::vector<const XRInputDevice*> devices;
    // The lookup by id is done once here, which keeps GetDevice out of the timing. The pointers
    // are used for the whole run, so the set of devices must not change inside the loop.
    for (XRInputDeviceId id : setup.input->GetDeviceIds())
        devices.push_back(setup.input->GetDevice(id));
    for (auto _ : state)
    {
        float sum = 0;
        // Two passes over 16 devices with six features make 192 reads per iteration. The other two
        // benchmarks repeat the same two passes, and a change here must be made there too.
        for (uint32_t kind = 0; kind < 2; ++kind)
        {
            setup.input->Update(static_cast<XRInputUpdateKind>(kind));
            for (const XRInputDevice* each : devices)
            {
                const XRInputDevice& device = *each;
                float trigger = 0;
                bool pressed = false;
                Vector2f stick;
                uint32_t tracking = 0;
                Vector3f position;
                Quaternionf rotation;
                TryGetAxis1D(device, 0, trigger);
                TryGetBinary(device, 1, pressed);
                TryGetAxis2D(device, 2, stick);
                TryGetDiscrete(device, 3, tracking);
                TryGetAxis3D(device, 4, position);
                TryGetRotation(device, 5, rotation);
                // One part of each feature enters the sum, so no read can be dropped as unused.
                // With id 3 the terms are 3 + 3 + 3 + 1 + 3 + 1 = 14.
                sum += trigger + stick.x + position.y + rotation.w + static_cast<float>(tracking) + (pressed ? 1.0f : 0.0f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_XRInputFillAndReadSixteenDevices);

void BM_XRInputMemcpySixteenStates(benchmark::State& state)
{
    InputBenchSetup setup;
    dynamic_array<XRInputDeviceId> ids = setup.input->GetDeviceIds();
    std::vector<const XRInputDeviceState*> states;
    for (XRInputDeviceId id : ids)
        states.push_back(&setup.input->GetDevice(id)->state);
    // One target sized from the first state serves all devices, since they share one description
    // and therefore one layout.
    std::vector<uint8_t> target(states[0]->bufferSize);
    for (auto _ : state)
    {
        for (uint32_t kind = 0; kind < 2; ++kind)
            for (const XRInputDeviceState* each : states)
            {
                const XRInputDeviceState& source = *each;
                // Each copy overwrites the one before it. This line and the clobber after the copy
                // make the compiler treat the source as used and the target as observed, so that
                // none of the copies is removed.
                benchmark::DoNotOptimize(source.buffer);
                std::memcpy(target.data(), source.buffer, source.bufferSize);
                benchmark::ClobberMemory();
            }
    }
}
BENCHMARK(BM_XRInputMemcpySixteenStates);
// The floor: what a call per write costs, with no check and no lookup.
struct FloorSlots
{
    // Points into the device's own state buffer and owns nothing, so a record is valid only while
    // the fixture lives.
    uint8_t* buffer;
    // Byte offsets into the buffer, indexed by feature.
    uint32_t offsets[6];
};
// The noinline attribute keeps a real call per write, which is the cost being measured. The
// feature must be below 6, as nothing checks it, and memcpy makes the store valid at any byte
// alignment.
__attribute__((noinline)) void FloorWriteFloat(FloorSlots* slots, uint32_t feature, float value)
{
    std::memcpy(slots->buffer + slots->offsets[feature], &value, sizeof(value));
}
__attribute__((noinline)) void FloorWriteBool(FloorSlots* slots, uint32_t feature, bool value)
{
    // A bool takes one byte, 0 or 1, and the floor's read tests that same byte.
    slots->buffer[slots->offsets[feature]] = value ? 1 : 0;
}
__attribute__((noinline)) void FloorWriteUInt(FloorSlots* slots, uint32_t feature, uint32_t value)
{
    std::memcpy(slots->buffer + slots->offsets[feature], &value, sizeof(value));
}
// The count is in floats, not bytes: a position passes 3 and copies 12 bytes.
__attribute__((noinline)) void FloorWriteFloats(FloorSlots* slots, uint32_t feature, const float* values, uint32_t count)
{
    std::memcpy(slots->buffer + slots->offsets[feature], values, count * sizeof(float));
}
struct FloorWriters
{
    void (*writeFloat)(FloorSlots*, uint32_t, float);
    void (*writeBool)(FloorSlots*, uint32_t, bool);
    void (*writeUInt)(FloorSlots*, uint32_t, uint32_t);
    void (*writeFloats)(FloorSlots*, uint32_t, const float*, uint32_t);
};
// Makes the same six writes with the same values as BenchFill, so the two fills differ in how they
// reach the buffer and not in what they store. It is kept out of line to stand for the provider
// call per device.
__attribute__((noinline)) void FloorFill(const FloorWriters& writers, uint32_t id, FloorSlots* slots)
{
    const float v = static_cast<float>(id);
    const float two[2] = {v, v};
    const float three[3] = {v, v, v};
    const float rotation[4] = {0, 0, 0, 1};
    writers.writeFloat(slots, 0, v);
    writers.writeBool(slots, 1, true);
    writers.writeFloats(slots, 2, two, 2);
    writers.writeUInt(slots, 3, 3);
    writers.writeFloats(slots, 4, three, 3);
    writers.writeFloats(slots, 5, rotation, 4);
}

void BM_XRInputProviderCallFloor(benchmark::State& state)
{
    InputBenchSetup setup;
    std::vector<FloorSlots> slots;
    for (XRInputDeviceId id : setup.input->GetDeviceIds())
    {
        XRInputDeviceState& each = setup.input->GetDevice(id)->state;
        // The offsets are copied out of the state before timing, so a floor write needs only the
        // record and the feature index.
        FloorSlots record{each.buffer, {}};
        for (uint32_t i = 0; i < 6; ++i)
            record.offsets[i] = each.featureOffsets[i];
        slots.push_back(record);
    }
    FloorWriters writers{&FloorWriteFloat, &FloorWriteBool, &FloorWriteUInt, &FloorWriteFloats};
    // Once the table has escaped, the compiler can't assume which functions it holds, and the
    // writes stay indirect calls.
    benchmark::DoNotOptimize(writers);
    for (auto _ : state)
    {
        float sum = 0;
        for (uint32_t kind = 0; kind < 2; ++kind)
        {
            // Restarts for each pass, so the records get the values 0 to 15 in order both times.
            uint32_t id = 0;
            for (FloorSlots& each : slots)
                FloorFill(writers, id++, &each);
            for (const FloorSlots& each : slots)
            {
                // The floats are packed one feature after another: trigger at 0, stick at 1 and 2,
                // position at 3 to 5, rotation at 6 to 9. That makes values[4] the position's y
                // and values[9] the rotation's w, the same parts the subsystem benchmark sums.
                float values[13];
                std::memcpy(&values[0], each.buffer + each.offsets[0], 4);
                std::memcpy(&values[1], each.buffer + each.offsets[2], 8);
                std::memcpy(&values[3], each.buffer + each.offsets[4], 12);
                std::memcpy(&values[6], each.buffer + each.offsets[5], 16);
                uint32_t tracking;
                std::memcpy(&tracking, each.buffer + each.offsets[3], 4);
                sum += values[0] + values[1] + values[4] + values[9] + static_cast<float>(tracking) + (each.buffer[each.offsets[1]] ? 1.0f : 0.0f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_XRInputProviderCallFloor);
} // namespace
