#pragma once
// The input kind (manifest array "inputs"). An input plug-in registers its
// provider, reports devices as they connect and disconnect (from any thread),
// describes each device and fills device states when the engine asks. The
// instance owns its devices, registers with the input device registry at
// Initialize and is driven by the registry's two updates of every frame.
#include <cstddef>
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/Input/XRInputDevice.h"
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

class AtomicQueue;

struct XRInputKind
{
    static constexpr const char* kArrayName = "inputs";
    static constexpr const char* kDescriptorClass = "XRInputSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.XR.XRInputSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.XR.XRInputSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool disablesLegacyInput = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(disablesLegacyInput, "disablesLegacyInput");
        }
    };
    static void RegisterInterface();
};

// ---- Provider ABI ----

struct QuarnXRInputProvider
{
    void* userData;
    void (*BeginUpdate)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*DescribeDevice)(QuarnSubsystemHandle handle, void* userData, uint32_t deviceId, IQuarnXRInputDeviceDefinition* definition);
    int32_t (*FillDeviceState)(QuarnSubsystemHandle handle, void* userData, uint32_t deviceId, uint32_t updateKind, XRInputDeviceState* state);
    int32_t (*HandleDeviceEvent)(QuarnSubsystemHandle handle, void* userData, uint32_t eventType, uint32_t deviceId, void* buffer, uint32_t size);
    int32_t (*QueryDeviceStateAtTime)(QuarnSubsystemHandle handle, void* userData, int64_t time, uint32_t deviceId, XRInputDeviceState* state);
};
static_assert(sizeof(QuarnXRInputProvider) == 48 && offsetof(QuarnXRInputProvider, QueryDeviceStateAtTime) == 40, "QuarnXRInputProvider is provider ABI");

// The provider of the two older interface versions: no state-at-time query.
struct QuarnXRInputProviderLegacy
{
    void* userData;
    void (*BeginUpdate)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*DescribeDevice)(QuarnSubsystemHandle handle, void* userData, uint32_t deviceId, IQuarnXRInputDeviceDefinition* definition);
    int32_t (*FillDeviceState)(QuarnSubsystemHandle handle, void* userData, uint32_t deviceId, uint32_t updateKind, XRInputDeviceState* state);
    int32_t (*HandleDeviceEvent)(QuarnSubsystemHandle handle, void* userData, uint32_t eventType, uint32_t deviceId, void* buffer, uint32_t size);
};
static_assert(sizeof(QuarnXRInputProviderLegacy) == 40, "QuarnXRInputProviderLegacy is provider ABI");

using XRDefinitionPtr = IQuarnXRInputDeviceDefinition*;
using XRStatePtr = XRInputDeviceState*;

#define QUARN_XR_INPUT_SHARED_ENTRIES                                                                            \
    int32_t (*ReportDeviceConnected)(QuarnSubsystemHandle handle, uint32_t deviceId);                            \
    int32_t (*ReportDeviceDisconnected)(QuarnSubsystemHandle handle, uint32_t deviceId);                         \
    int32_t (*GetLegacyNativePointer)(QuarnSubsystemHandle handle, void** out);                                  \
    int32_t (*SetName)(XRDefinitionPtr definition, const char* name);                                            \
    int32_t (*SetRole)(XRDefinitionPtr definition, uint32_t role);                                               \
    int32_t (*SetManufacturer)(XRDefinitionPtr definition, const char* manufacturer);                            \
    int32_t (*SetSerialNumber)(XRDefinitionPtr definition, const char* serial);

#define QUARN_XR_INPUT_FEATURE_ENTRIES                                                                           \
    uint32_t (*AddFeature)(XRDefinitionPtr definition, const char* name, uint32_t type);                        \
    uint32_t (*AddCustomFeature)(XRDefinitionPtr definition, const char* name, uint32_t size);                  \
    uint32_t (*AddFeatureWithUsage)(XRDefinitionPtr definition, const char* name, uint32_t type, const char* usage); \
    int32_t (*AddFeatureUsage)(XRDefinitionPtr definition, uint32_t featureIndex, const char* usage);           \
    int32_t (*SetCustomValue)(XRStatePtr state, uint32_t featureIndex, const void* data, uint32_t size);         \
    int32_t (*SetBinaryValue)(XRStatePtr state, uint32_t featureIndex, bool value);                               \
    int32_t (*SetDiscreteValue)(XRStatePtr state, uint32_t featureIndex, uint32_t value);                         \
    int32_t (*SetAxis1DValue)(XRStatePtr state, uint32_t featureIndex, float value);                              \
    int32_t (*SetAxis2DValue)(XRStatePtr state, uint32_t featureIndex, float x, float y);                         \
    int32_t (*SetAxis3DValue)(XRStatePtr state, uint32_t featureIndex, float x, float y, float z);                \
    int32_t (*SetRotationValue)(XRStatePtr state, uint32_t featureIndex, float x, float y, float z, float w);

#define QUARN_XR_INPUT_RECORD_ENTRIES                                                                            \
    int32_t (*SetBoneValue)(XRStatePtr state, uint32_t featureIndex, const void* record);                         \
    int32_t (*SetHandValue)(XRStatePtr state, uint32_t featureIndex, const void* record);                         \
    int32_t (*SetEyesValue)(XRStatePtr state, uint32_t featureIndex, const void* record);

// The current interface, 25 entries. A null first argument answers 2 (the
// feature entries: the invalid feature index).
struct IQuarnXRInput
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterInputProvider)(QuarnSubsystemHandle handle, const QuarnXRInputProvider* provider);
    QUARN_XR_INPUT_SHARED_ENTRIES
    int32_t (*SetCanQueryForDeviceStateAtTime)(XRDefinitionPtr definition, bool canQuery);
    QUARN_XR_INPUT_FEATURE_ENTRIES
    QUARN_XR_INPUT_RECORD_ENTRIES
    int32_t (*SetStateTimestamp)(XRStatePtr state, int64_t timestamp);
};
static_assert(sizeof(IQuarnXRInput) == 25 * sizeof(void*), "IQuarnXRInput is provider ABI");

// The oldest version, 20 entries: no can-query flag, no records, no timestamp.
struct IQuarnXRInputLegacy1
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterInputProvider)(QuarnSubsystemHandle handle, const QuarnXRInputProviderLegacy* provider);
    QUARN_XR_INPUT_SHARED_ENTRIES
    QUARN_XR_INPUT_FEATURE_ENTRIES
};
static_assert(sizeof(IQuarnXRInputLegacy1) == 20 * sizeof(void*), "IQuarnXRInputLegacy1 is provider ABI");

// The second version, 23 entries: no can-query flag, no timestamp.
struct IQuarnXRInputLegacy2
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterInputProvider)(QuarnSubsystemHandle handle, const QuarnXRInputProviderLegacy* provider);
    QUARN_XR_INPUT_SHARED_ENTRIES
    QUARN_XR_INPUT_FEATURE_ENTRIES
    QUARN_XR_INPUT_RECORD_ENTRIES
};
static_assert(sizeof(IQuarnXRInputLegacy2) == 23 * sizeof(void*), "IQuarnXRInputLegacy2 is provider ABI");

#undef QUARN_XR_INPUT_SHARED_ENTRIES
#undef QUARN_XR_INPUT_FEATURE_ENTRIES
#undef QUARN_XR_INPUT_RECORD_ENTRIES

// The tables as registered (null until the kind's interface is registered).
const IQuarnXRInput* GetXRInputInterface();
const IQuarnXRInputLegacy1* GetXRInputInterfaceLegacy1();
const IQuarnXRInputLegacy2* GetXRInputInterfaceLegacy2();

class XRInputSubsystem final : public XRSubsystem, public IXRInputSubsystem
{
public:
    XRInputSubsystem();
    // Frees the queued messages and destroys the remaining devices without notifications.
    ~XRInputSubsystem() override;

    int32_t Initialize() override;
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    const char* GetManagedClass() const override { return XRInputKind::kManagedClass; }

    // 2 (and the defaults) for a provider missing a required function.
    int32_t RegisterInputProvider(const QuarnXRInputProvider* provider);
    // Any thread: queue a message for the next Frame update. 2 for 0xFFFFFFFF.
    int32_t ReportDeviceConnected(uint32_t providerId);
    int32_t ReportDeviceDisconnected(uint32_t providerId);
    int32_t GetLegacyNativePointer(void** out) const;

    XRInputDevice* GetDevice(XRInputDeviceId id) override;
    dynamic_array<XRInputDeviceId> GetDeviceIds() const override;
    XRInputDevice* FindDevice(uint32_t providerId) override;
    int32_t HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size) override;
    void Update(XRInputUpdateKind kind) override;
    const char* GetId() const override;
    int32_t QueryDeviceStateAtTime(XRInputDeviceId id, int64_t time) override;

    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    const QuarnXRInputProvider& GetProvider() const { return m_Provider; }

private:
    int32_t ReportDevice(uint32_t providerId, uint32_t kind);
    void AddDevice(uint32_t providerId);
    void RemoveDevice(uint32_t providerId);
    bool DisablesLegacyInput() const;

    QuarnXRInputProvider m_Provider;
    int32_t m_RegistryIndex = -1;
    dynamic_array<XRInputDevice*> m_Devices;
    AtomicQueue* m_Pending;
    AtomicQueue* m_Recycled;
};

class XRInputSubsystemDescriptor final : public XRKindDescriptor<XRInputKind>
{
public:
    XRSubsystem* CreateInstance() const override;
    XRJsonObject* CreateJsonObject(const char* manifestText) const override;
};
