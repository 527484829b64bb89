#pragma once
// The three older versions of the display provider interface. Each takes the
// provider records of its time and builds, through adapter records the
// subsystem owns, the providers of the next newer version, down to the
// current one. Their texture entries are the current table's.
#include <cstdint>
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"

// The display state of the older versions: one byte.
struct XRDisplayStateLegacy
{
    uint8_t focusLost;
};

// The hints of version 3.
struct XRFrameHintsLegacy
{
    uint8_t singlePassAllowed;
    uint8_t padding0[3];
    Rectf viewport;
    float nearPlane;
    float farPlane;
    uint8_t linearColorSpace;
    uint8_t no32BitDisplayBuffer;
    uint8_t padding1[2];
    float textureResolutionScale;
    uint8_t reserved[1548];
    uint64_t changedMask; // the current mask AND 7
};
static_assert(sizeof(XRFrameHintsLegacy) == 1592 && offsetof(XRFrameHintsLegacy, changedMask) == 1584, "XRFrameHintsLegacy is provider ABI");

// The hints of versions 1 and 2: no texture resolution scale, no changed mask.
struct XRFrameHintsLegacyOld
{
    uint8_t singlePassAllowed;
    uint8_t padding0[3];
    Rectf viewport;
    float nearPlane;
    float farPlane;
    uint8_t linearColorSpace;
    uint8_t no32BitDisplayBuffer;
    uint8_t padding1[2];
    uint8_t block1[768];
    uint32_t value1;
    uint8_t padding2[4];
    uint8_t block2[768];
    uint32_t value2;
    uint8_t bit3;
    uint8_t padding3[3];
};
static_assert(sizeof(XRFrameHintsLegacyOld) == 1584 && offsetof(XRFrameHintsLegacyOld, block2) == 808 &&
                  offsetof(XRFrameHintsLegacyOld, bit3) == 1580,
              "XRFrameHintsLegacyOld is provider ABI");

struct QuarnXRDisplayStateProviderV1
{
    void* userData;
    int32_t (*UpdateDisplayState)(QuarnSubsystemHandle handle, void* userData, XRDisplayStateLegacy* state);
};

// Versions 2 and 3.
struct QuarnXRDisplayStateProviderV2
{
    void* userData;
    int32_t (*UpdateDisplayState)(QuarnSubsystemHandle handle, void* userData, XRDisplayStateLegacy* state);
    int32_t (*ReportFrameAge)(QuarnSubsystemHandle handle, void* userData, const XRFrameLayout* layout, float age, float threshold);
};
using QuarnXRDisplayStateProviderV3 = QuarnXRDisplayStateProviderV2;

// Versions 1 and 2.
struct QuarnXRDisplayFrameProviderV1
{
    void* userData;
    int32_t (*StartGraphicsThread)(QuarnSubsystemHandle handle, void* userData, XRFrameConfig* config);
    int32_t (*FillNextFrame)(QuarnSubsystemHandle handle, void* userData, const XRFrameHintsLegacyOld* hints, XRFrameLayout* layout);
    int32_t (*StopGraphicsThread)(QuarnSubsystemHandle handle, void* userData);
};
using QuarnXRDisplayFrameProviderV2 = QuarnXRDisplayFrameProviderV1;

struct QuarnXRDisplayFrameProviderV3
{
    void* userData;
    int32_t (*StartGraphicsThread)(QuarnSubsystemHandle handle, void* userData, XRFrameConfig* config);
    int32_t (*SubmitFrame)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*FillNextFrame)(QuarnSubsystemHandle handle, void* userData, const XRFrameHintsLegacy* hints, XRFrameLayout* layout);
    int32_t (*StopGraphicsThread)(QuarnSubsystemHandle handle, void* userData);
};

// Versions 1 and 2: eight entries.
template <class StateProvider, class FrameProvider>
struct IQuarnXRDisplayLegacyTable
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterDisplayStateProvider)(QuarnSubsystemHandle handle, const StateProvider* provider);
    int32_t (*RegisterDisplayFrameProvider)(QuarnSubsystemHandle handle, const FrameProvider* provider);
    int32_t (*CreateTexture)(QuarnSubsystemHandle handle, const XRTextureDesc* desc, uint32_t* outId);
    int32_t (*QueryTextureDesc)(QuarnSubsystemHandle handle, uint32_t id, XRTextureDesc* out);
    int32_t (*DestroyTexture)(QuarnSubsystemHandle handle, uint32_t id);
    int32_t (*GetLegacyNativePointer)(QuarnSubsystemHandle handle, void** out);
    int32_t (*LogMessage)(QuarnSubsystemHandle handle, const char* text);
};
using IQuarnXRDisplayLegacy1 = IQuarnXRDisplayLegacyTable<QuarnXRDisplayStateProviderV1, QuarnXRDisplayFrameProviderV1>;
using IQuarnXRDisplayLegacy2 = IQuarnXRDisplayLegacyTable<QuarnXRDisplayStateProviderV2, QuarnXRDisplayFrameProviderV2>;

// Version 3: the current table's seven entries.
struct IQuarnXRDisplayLegacy3
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterDisplayStateProvider)(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProviderV3* provider);
    int32_t (*RegisterDisplayFrameProvider)(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProviderV3* provider);
    int32_t (*CreateTexture)(QuarnSubsystemHandle handle, const XRTextureDesc* desc, uint32_t* outId);
    int32_t (*QueryTextureDesc)(QuarnSubsystemHandle handle, uint32_t id, XRTextureDesc* out);
    int32_t (*DestroyTexture)(QuarnSubsystemHandle handle, uint32_t id);
    int32_t (*GetLegacyNativePointer)(QuarnSubsystemHandle handle, void** out);
};

// Registers the three tables, oldest first; the current one must be registered before.
void RegisterXRDisplayLegacyInterfaces();

// The conversions the adapters make (exposed for tests and fuzzing).
XRFrameHintsLegacy ToXRFrameHintsLegacy(const XRFrameHints& hints);
XRFrameHintsLegacyOld ToXRFrameHintsLegacyOld(const XRFrameHintsLegacy& hints);
