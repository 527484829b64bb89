/*
 * Each accepted device gets one XRToVantuDevice, whose byte array is both the outgoing event and
 * the record of the state last sent. On connection the device is described in JSON and registered;
 * on each update its current state is compared with that array and queued if it differs. Commands
 * come back through ExecuteCommand, which answers two itself and passes the rest to the device
 * registry. Disconnection, or the end of the listener, deletes the object, and its destructor
 * removes the registration.
 */
#include "Modules/XR/Subsystems/Input/XRInputToVantu.h"
#include <cstring>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/InputModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/XR/Subsystems/Input/XRInputToVantu.cpp";
constexpr uint32_t kStateEventType = 0x53544154u; // "STAT"

// The state event's header, little-endian as the input system reads it.
#pragma pack(push, 4)
struct StateEventHeader
{
    // The members sit at offsets 0, 4, 6, 8, 16 and 20, 24 bytes in all with no padding; the
    // static_assert below stops the build if an edit changes that total.
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    double time;
    uint32_t eventId; // written by the input system's queue
    uint32_t stateFormat;
};
#pragma pack(pop)
static_assert(sizeof(StateEventHeader) == kXRVantuStateEventHeaderSize);

// The reference points into the array's own storage, so the array must already hold the 24 header
// bytes, and a resize can leave the reference dangling.
StateEventHeader& Header(dynamic_array<uint8_t>& event)
{
    return *reinterpret_cast<StateEventHeader*>(event.data());
}

// The capabilities document's records, written in member order.
struct UsageHintRecord
{
    core::string content;
    uint32_t id;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(content, "content");
        transfer.Transfer(id, "id");
    }
};

struct FeatureRecord
{
    core::string name;
    std::vector<UsageHintRecord> usageHints;
    int32_t featureType;
    uint32_t customSize;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(usageHints, "usageHints");
        transfer.Transfer(featureType, "featureType");
        transfer.Transfer(customSize, "customSize");
    }
};

// Asked only when a device connects, so changing the setting later neither adds nor drops devices
// that are already connected.
bool IsBridgingEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->m_EnableNativePlatformBackendsForNewInputSystem && GetIInput();
}
} // namespace

core::string WriteXRVantuCapabilities(const QuarnXRInputDeviceDefinition& definition)
{
    // The records' Transfer methods are not const, so the values are copied out of the const
    // definition before they are written.
    core::string deviceName = definition.name;
    core::string manufacturer = definition.manufacturer;
    core::string serialNumber = definition.serialNumber;
    int32_t deviceRole = static_cast<int32_t>(definition.role);
    uint64_t deviceId = definition.deviceId;
    std::vector<FeatureRecord> inputFeatures;
    inputFeatures.reserve(definition.features.size());
    for (const XRInputFeature& feature : definition.features)
    {
        FeatureRecord& record = inputFeatures.emplace_back();
        record.name = feature.name;
        for (const XRInputFeatureUsage& usage : feature.usages)
            record.usageHints.push_back({usage.name, usage.usageId});
        record.featureType = static_cast<int32_t>(feature.type);
        record.customSize = feature.customSize;
    }
    bool canQuery = definition.canQueryForDeviceStateAtTime;

    JSONWrite writer;
    writer.Transfer(deviceName, "deviceName");
    writer.Transfer(manufacturer, "manufacturer");
    writer.Transfer(serialNumber, "serialNumber");
    writer.Transfer(deviceRole, "deviceRole");
    writer.Transfer(deviceId, "deviceId");
    writer.Transfer(inputFeatures, "inputFeatures");
    writer.Transfer(canQuery, "CanQueryForDeviceStateAtTime");
    core::string json;
    writer.OutputToString(json);
    return json;
}

core::string WriteXRVantuDescription(const QuarnXRInputDeviceDefinition& definition)
{
    // Values and names are paired by index, so both arrays must change together. The last value is
    // itself a JSON document, stored here as a string; a reader has to parse it a second time.
    // "type" and "version" are written empty.
    core::string fields[] = {core::string("XRInputV1"), core::string(), definition.name, definition.manufacturer,
                             definition.serialNumber, core::string(), WriteXRVantuCapabilities(definition)};
    const char* const names[] = {"interface", "type", "product", "manufacturer", "serial", "version", "capabilities"};
    JSONWrite writer;
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        writer.TransferString(fields[i], names[i]);
    core::string json;
    writer.OutputToString(json);
    return json;
}

XRToVantuDevice::XRToVantuDevice(XRInputDevice* device)
    : m_DeviceId(device->GetId()), m_Device(device), m_Event(kMemVR), m_Serial(device->definition.serialNumber)
{
    // Sized once for header plus state: a 40-byte state gives a 64-byte event. The zero fill gives
    // the device id, time and state defined values until they are set.
    m_Event.resize_filled(kXRVantuStateEventHeaderSize + device->state.bufferSize, 0, true);
    StateEventHeader& header = Header(m_Event);
    header.type = kStateEventType;
    // The cast loses nothing for devices that pass the check in Create: the largest state, 65511
    // bytes, plus 24 gives 65535, the 16-bit maximum.
    header.sizeInBytes = static_cast<uint16_t>(m_Event.size());
    header.stateFormat = kXRVantuStateFormat;
}

XRToVantuDevice* XRToVantuDevice::Create(XRInputDevice* device)
{
    IInput* input = GetIInput();
    if (!input)
        return nullptr;
    const uint32_t stateSize = device->state.bufferSize;
    if (stateSize > kXRVantuMaxStateSize)
    {
        const core::string message = Format("XR input device \"%s\" is not available to the new input system: its state of %u bytes "
                                             "is larger than the %u bytes one state event carries.",
                                             device->definition.name.c_str(), stateSize, kXRVantuMaxStateSize);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeAssetWarning, kSourceFile, __LINE__));
        return nullptr;
    }
    // The object must exist before registration, because its pointer is handed over as the
    // callback target. The id is known only afterwards, so the header's device id is filled in
    // last.
    XRToVantuDevice* bridged = XRNew<XRToVantuDevice>(__FILE__, __LINE__, device);
    // A refused registration gives 0, which is kept as it is.
    bridged->m_Id = input->RegisterDevice(WriteXRVantuDescription(device->definition), bridged);
    Header(bridged->m_Event).deviceId = static_cast<uint16_t>(bridged->m_Id);
    return bridged;
}

XRToVantuDevice::~XRToVantuDevice()
{
    if (IInput* input = GetIInput())
        input->RemoveDevice(m_Id, input->GetCurrentTime());
}

void XRToVantuDevice::QueueEvent()
{
    IInput* input = GetIInput();
    if (!input)
        return;
    // The time is stamped at each send, so a repeated event carries the current time with the old
    // state.
    Header(m_Event).time = input->GetCurrentTime();
    input->QueueEvent(reinterpret_cast<InputEventHeader*>(m_Event.data()));
}

void XRToVantuDevice::SendStateIfChanged()
{
    const XRInputDeviceState& state = m_Device->state;
    const uint32_t eventSize = Header(m_Event).sizeInBytes;
    // The state length follows from the event size fixed at construction, for example 64 - 24 =
    // 40. If the device's buffer now has another size, nothing is compared or copied, which keeps
    // both memory calls inside the event array.
    const uint32_t sentLength = eventSize > kXRVantuStateEventHeaderSize ? eventSize - kXRVantuStateEventHeaderSize : 0;
    if (sentLength != state.bufferSize)
        return;
    uint8_t* sent = m_Event.data() + kXRVantuStateEventHeaderSize;
    // The event still holds the last state copied, so no second buffer is needed. An empty state
    // counts as unchanged after its first send, and the size test keeps memcmp from being called
    // with a buffer that may be null.
    if (m_Sent && (state.bufferSize == 0 || std::memcmp(sent, state.buffer, state.bufferSize) == 0))
        return;
    if (state.bufferSize != 0)
        std::memcpy(sent, state.buffer, state.bufferSize);
    m_Sent = true;
    QueueEvent();
}

int64_t XRToVantuDevice::ExecuteCommand(int32_t code, void* buffer, int32_t bufferSize)
{
    const uint32_t command = static_cast<uint32_t>(code);
    if (command == kXRVantuCommandQueryInterface)
    {
        if (bufferSize != 1 || !buffer)
            return -1;
        *static_cast<uint8_t*>(buffer) = 1;
        return 1;
    }
    if (command == kXRVantuCommandSync)
    {
        // Resends the array as it stands without reading the device; m_Sent is left alone, so a
        // first state still goes out on the next update.
        QueueEvent();
        return 1;
    }
    // A negative size is no payload the provider could read.
    if (bufferSize < 0)
        return -1;
    const int32_t result = XRInputDeviceRegistry::Get().SendDeviceEvent(command, m_DeviceId, buffer, static_cast<uint32_t>(bufferSize));
    return result == kXRSuccess ? 1 : -1;
}

XRInputToVantu::XRInputToVantu() : m_Devices(kMemVR)
{
    ReplayConnectedDevices();
}

XRInputToVantu::~XRInputToVantu()
{
    for (XRToVantuDevice* device : m_Devices)
        XRDelete(device);
}

void XRInputToVantu::OnDeviceConnected(XRInputDevice* device)
{
    if (!IsBridgingEnabled())
        return;
    // Id and serial number must both match, so a device reported twice is registered once, while a
    // reused id with another serial gets its own entry.
    for (const XRToVantuDevice* bridged : m_Devices)
        if (bridged->Matches(device->GetId(), device->definition.serialNumber))
            return;
    if (XRToVantuDevice* bridged = XRToVantuDevice::Create(device))
        m_Devices.push_back(bridged);
}

void XRInputToVantu::OnDeviceDisconnected(XRInputDevice* device)
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        if (m_Devices[i]->Matches(device->GetId(), device->definition.serialNumber))
        {
            XRToVantuDevice* bridged = m_Devices[i];
            // Removed from the list before deletion, so anything that runs during the destructor's
            // RemoveDevice call finds no pointer to a dying object in m_Devices.
            m_Devices.erase(m_Devices.begin() + i);
            XRDelete(bridged);
            return;
        }
    }
}

void XRInputToVantu::OnUpdate(XRInputUpdateKind)
{
    for (XRToVantuDevice* device : m_Devices)
        device->SendStateIfChanged();
}
