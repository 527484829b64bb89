#pragma once
// The audio kit's plain types: result codes, constants, callback shapes and
// the binary records that callers fill (DSP descriptions, output plug-ins).
// The kit is our graph mixer: interleaved 32-bit float, one block at a time.
#include <cstdint>

struct GUID;
class KitSystem;
class KitDSP;
class KitChannelGroup;

using KitResult = int32_t;

// The result codes callers test by number; every other number up to 95 has a
// text of its own (KitErrorString).
enum : KitResult
{
    kKitOK = 0,
    kKitErrDSPConnection = 10,
    kKitErrFileBad = 19,
    kKitErrFileCouldNotSeek = 20,
    kKitErrFileEOF = 22,
    kKitErrFileNotFound = 23,
    kKitErrFormat = 25,
    kKitErrNetTimeout = 29,
    kKitErrInitialized = 30,
    kKitErrInvalidParam = 33,
    kKitErrInvalidFloat = 34,
    kKitErrInvalidSpeaker = 35,
    kKitErrInvalidHandle = 36,
    kKitErrInvalidPosition = 37,
    kKitErrMemory = 43,
    kKitErrNotReady = 54,
    kKitErrOutputInit = 60,
    kKitErrChannelAlloc = 75,
    kKitErrUnsupported = 80,
};
constexpr int32_t kKitErrorCount = 96;

// Output types.
enum : int32_t
{
    kKitOutputAutoDetect = 0,
    kKitOutputUnknown = 1,
    kKitOutputNoSound = 2,
    kKitOutputWavWriter = 3,
    kKitOutputSdl = 4,
    kKitOutputTypeCount = 5,
};

// Speaker modes (1 to 7); KitSpeakerModeChannels gives their channel counts.
enum : int32_t
{
    kKitSpeakerModeRaw = 0,
    kKitSpeakerModeMono = 1,
    kKitSpeakerModeStereo = 2,
    kKitSpeakerModeQuad = 3,
    kKitSpeakerModeSurround = 4,
    kKitSpeakerMode5Point1 = 5,
    kKitSpeakerMode7Point1 = 6,
    kKitSpeakerModeStereoDownmix = 7,
};
int32_t KitSpeakerModeChannels(int32_t speakerMode);

constexpr int32_t kKitSoundFormatPCMFloat = 5;
constexpr int32_t kKitResamplerLinear = 1;
constexpr uint32_t kKitTimeUnitRawBytes = 8;
constexpr uint32_t kKitVersion = 0x00044400;
constexpr uint32_t kKitMaxInputChannels = 8;

// Memory types of the allocation hooks.
enum : uint32_t
{
    kKitMemoryNormal = 0,
    kKitMemoryStreamFile = 1,
    kKitMemoryStreamDecode = 2,
    kKitMemorySample = 4,
    kKitMemoryAll = 0xFFFFFFFF,
};
using KitAllocCallback = void* (*)(uint32_t size, uint32_t type);
using KitReallocCallback = void* (*)(void* pointer, uint32_t size, uint32_t type);
using KitFreeCallback = void (*)(void* pointer, uint32_t type);

// File hooks: open answers the size and a handle of the caller's.
using KitFileOpenCallback = KitResult (*)(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
using KitFileCloseCallback = KitResult (*)(void* handle, void* userData);
using KitFileReadCallback = KitResult (*)(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
using KitFileSeekCallback = KitResult (*)(void* handle, uint32_t position, void* userData);

// System callback types.
enum : int32_t
{
    kKitSystemCallbackDeviceListChanged = 0,
    kKitSystemCallbackThreadCreated = 7,
};
using KitSystemCallback = KitResult (*)(KitSystem* system, int32_t type, void* data1, void* data2);
using KitRolloffCallback = float (*)(void* channel, float distance);

// What a DSP callback is handed: the unit and the plug-in data stored on it.
struct KitDSPState
{
    KitDSP* instance;
    void* pluginData;
};
using KitDSPCreateCallback = KitResult (*)(KitDSPState* state);
using KitDSPReleaseCallback = KitResult (*)(KitDSPState* state);
using KitDSPResetCallback = KitResult (*)(KitDSPState* state);
using KitDSPReadCallback = KitResult (*)(KitDSPState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t outChannels);
using KitDSPSetPositionCallback = KitResult (*)(KitDSPState* state, uint32_t position);
using KitDSPSetParamCallback = KitResult (*)(KitDSPState* state, int32_t index, float value);
using KitDSPGetParamCallback = KitResult (*)(KitDSPState* state, int32_t index, float* value, char* valueText);
using KitDSPDialogCallback = KitResult (*)(KitDSPState* state, void* window, int32_t show);

struct KitDSPParameterDescription
{
    float min;
    float max;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};
static_assert(sizeof(KitDSPParameterDescription) == 56);

struct KitDSPDescription
{
    char name[32];
    uint32_t version;
    int32_t channels;
    KitDSPCreateCallback create;
    KitDSPReleaseCallback release;
    KitDSPResetCallback reset;
    KitDSPReadCallback read;
    KitDSPSetPositionCallback setPosition;
    int32_t numParameters;
    KitDSPParameterDescription* paramDesc;
    KitDSPSetParamCallback setParameter;
    KitDSPGetParamCallback getParameter;
    KitDSPDialogCallback config;
    int32_t configWidth;
    int32_t configHeight;
    void* userData;
};
static_assert(sizeof(KitDSPDescription) == 136);

// An output plug-in: registered with the system and made into instances.
struct KitOutputPluginState
{
    void* pluginData;
};
using KitOutputGetNumDriversCallback = KitResult (*)(KitOutputPluginState* state, int32_t* numDrivers);
using KitOutputGetDriverNameCallback = KitResult (*)(KitOutputPluginState* state, int32_t id, char* name, int32_t nameLength);
using KitOutputInitCallback = KitResult (*)(KitOutputPluginState* state, int32_t driverIndex, uint32_t flags, int32_t* outputRate,
                                            int32_t outputChannels, int32_t* outputFormat, int32_t dspBufferLength, void* extraDriverData);
using KitOutputCloseCallback = KitResult (*)(KitOutputPluginState* state);
struct KitOutputPluginDescription
{
    const char* name;
    uint32_t version;
    int32_t polling;
    KitOutputGetNumDriversCallback getNumDrivers;
    KitOutputGetDriverNameCallback getDriverName;
    KitOutputInitCallback init;
    KitOutputCloseCallback close;
};

struct KitAdvancedSettings
{
    int32_t cbSize;
    int32_t maxMPEGCodecs;
    uint32_t mixerThreadStackSize;
    uint32_t reserved[5];
};

struct KitVector
{
    float x, y, z;
};
