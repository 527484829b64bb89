#pragma once
// The example kind: manifest array "examples", the family's reference member.
// Its instance holds a provider copy and four example values that its
// interface prints; nothing calls the provider. Two older interface versions
// register through adapters, oldest to second to current.
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

// The argument record of the provider's first function. Each version's is a
// prefix of the next: the first 8 bytes, the second 16, the current begins with those 16.
struct XRExampleArgumentsV1
{
    uint8_t flag;
    int32_t value;
};
static_assert(sizeof(XRExampleArgumentsV1) == 8);
struct XRExampleArguments
{
    uint8_t flag;
    int32_t value;
    uint64_t wide;
};
static_assert(sizeof(XRExampleArguments) == 16);
using XRExampleArgumentsV2 = XRExampleArguments;

// Plug-in ABI, 24 bytes; every version has this shape with its own argument record.
template <class Arguments>
struct QuarnXRExampleProviderOf
{
    void* userData;
    int32_t (*First)(QuarnSubsystemHandle handle, void* userData, const Arguments* arguments);
    int32_t (*Second)(QuarnSubsystemHandle handle, void* userData, uint64_t value);
};
using QuarnXRExampleProvider = QuarnXRExampleProviderOf<XRExampleArguments>;
using QuarnXRExampleProviderV2 = QuarnXRExampleProviderOf<XRExampleArgumentsV2>;
using QuarnXRExampleProviderV1 = QuarnXRExampleProviderOf<XRExampleArgumentsV1>;
static_assert(sizeof(QuarnXRExampleProvider) == 24);

// Plug-in ABI, 32 bytes, the same slot order in all three versions.
template <class Provider>
struct IQuarnXRExampleOf
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterExampleProvider)(QuarnSubsystemHandle handle, const Provider* provider);
    int32_t (*PrintExampleState)(QuarnSubsystemHandle handle, const char* tag);
    int32_t (*PrintExampleFlag)(QuarnSubsystemHandle handle, const uint8_t* flag);
};
using IQuarnXRExample = IQuarnXRExampleOf<QuarnXRExampleProvider>;
using IQuarnXRExampleLegacy2 = IQuarnXRExampleOf<QuarnXRExampleProviderV2>;
using IQuarnXRExampleLegacy1 = IQuarnXRExampleOf<QuarnXRExampleProviderV1>;
static_assert(sizeof(IQuarnXRExample) == 32);

struct XRExampleKind
{
    static constexpr const char* kArrayName = "examples";
    static constexpr const char* kDescriptorClass = "XRExampleSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRExampleSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRExampleSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 1;
    struct Fields
    {
        bool supportsEditorMode = false;
        bool disableBackbufferMSAA = false;
        bool stereoscopicBackbuffer = false;
        bool usePBufferEGL = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(supportsEditorMode, "supportsEditorMode");
            reader.TransferBool(disableBackbufferMSAA, "disableBackbufferMSAA");
            reader.TransferBool(stereoscopicBackbuffer, "stereoscopicBackbuffer");
            reader.TransferBool(usePBufferEGL, "usePBufferEGL");
        }
    };
    static void RegisterInterface();
};

class XRExampleSubsystem final : public XRKindSubsystem<XRExampleKind>
{
public:
    XRExampleSubsystem();

    // The copy rule: 2 for a null provider.
    int32_t RegisterExampleProvider(const QuarnXRExampleProvider* provider);
    // Prints the tag, the providing plug-in's name and the four values; a null string value prints "(null)".
    void PrintState(const char* tag) const;
    void PrintFlag(uint8_t flag) const;

    const QuarnXRExampleProvider& GetProvider() const { return m_Provider; }

private:
    const char* PluginName() const;

    QuarnXRExampleProvider m_Provider;
    bool m_Bool = false;
    float m_Float = 0.0f;
    const char* m_String = nullptr;
    double m_Double = 0.0;
};

using XRExampleSubsystemDescriptor = XRKindDescriptor<XRExampleKind, XRExampleSubsystem>;
