#pragma once
// A kit sound: decoded frames opened from a file (through the system's file
// hooks, at an offset and size), from memory, or from a user's PCM
// callbacks. A bank opens as a parent whose entries are its sub-sounds.
// Non-blocking opens decode on a background thread and report their open
// state; every other operation answers kKitErrNotReady until the open ends.
// A non-blocking stream of a WAV, AIFF, FLAC or Ogg Vorbis file is ready
// once its header has come and plays while it decodes, its bytes read as
// they arrive; a stream that breaks off reports the error open state.
//
// Threads: the operations run on the main thread; the open state may be
// read from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Audio/KitTypes.h"
#include "Runtime/Threads/SystemThread.h"

class KitSound;
class KitStreamFrames;

// Create modes; the values callers store in their data.
enum : uint32_t
{
    kKitModeDefault = 0x0,
    kKitModeLoopOff = 0x1,
    kKitModeLoopNormal = 0x2,
    kKitModeLoopBidi = 0x4,
    kKitMode2D = 0x8,
    kKitMode3D = 0x10,
    kKitModeHardware = 0x20,
    kKitModeSoftware = 0x40,
    kKitModeCreateStream = 0x80,
    kKitModeCreateSample = 0x100,
    kKitModeCreateCompressedSample = 0x200,
    kKitModeOpenUser = 0x400,
    kKitModeOpenMemory = 0x800,
    kKitModeAccurateTime = 0x4000,
    kKitModeNonBlocking = 0x10000,
    kKitModeOpenMemoryPoint = 0x10000000,
};

// Open states: ready, error, and every other value busy.
enum : int32_t
{
    kKitOpenStateReady = 0,
    kKitOpenStateLoading = 1,
    kKitOpenStateError = 2,
};

// Suggested sound types: unknown (decided from the bytes) and our bank.
constexpr int32_t kKitSoundTypeUnknown = 0;
constexpr int32_t kKitSoundTypeBank = 8;
constexpr uint32_t kKitTimeUnitPCM = 2;

using KitSoundPCMReadCallback = KitResult (*)(KitSound* sound, void* data, uint32_t length);
using KitSoundPCMSetPositionCallback = KitResult (*)(KitSound* sound, int32_t subSound, uint32_t position, uint32_t timeUnit);

// What a create is told besides its name and mode.
struct KitCreateSoundInfo
{
    uint32_t length = 0;      // bytes of memory, or of the file from fileOffset (0: to its end); frames of a user sound
    uint32_t fileOffset = 0;
    int32_t numChannels = 0;  // user sounds
    int32_t defaultFrequency = 0;
    int32_t suggestedSoundType = kKitSoundTypeUnknown;
    KitSoundPCMReadCallback pcmReadCallback = nullptr; // float frames, length in bytes
    KitSoundPCMSetPositionCallback pcmSetPosCallback = nullptr;
    void* userData = nullptr;
};

class KitSound
{
public:
    static KitResult Create(KitSystem* system, const char* nameOrData, uint32_t mode, const KitCreateSoundInfo* info, KitSound** sound);
    // Frees the sound and, for a parent, its sub-sounds; waits for a non-blocking open.
    KitResult Release();

    KitResult GetOpenState(int32_t* state, uint32_t* percentBuffered, bool* starving, bool* diskBusy) const;
    KitResult GetNumSubSounds(int32_t* count) const;
    KitResult GetSubSound(int32_t index, KitSound** subSound) const;
    // Type is the sound type; format is the kit's sample format of the frames.
    KitResult GetFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits) const;
    KitResult GetDefaults(float* frequency) const;
    KitResult GetLength(uint32_t* length, uint32_t timeUnit) const;
    KitResult GetMode(uint32_t* mode) const;
    // Direct access to the frames: offset and length in bytes; the second
    // part is always empty (the frames are one block).
    KitResult Lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    KitResult Unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2);
    KitResult SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    KitResult GetLoopPoints(uint32_t* start, uint32_t startUnit, uint32_t* end, uint32_t endUnit) const;
    KitResult SetUserData(void* userData);
    KitResult GetUserData(void** userData) const;

    // The mixer's side: interleaved float frames and their layout.
    const float* Frames() const { return m_Samples.data(); }
    uint32_t FrameCount() const { return m_Channels == 0 ? 0 : static_cast<uint32_t>(m_Samples.size() / m_Channels); }
    uint32_t Channels() const { return m_Channels; }
    uint32_t Rate() const { return m_Rate; }
    bool IsStream() const { return (m_Mode & kKitModeCreateStream) != 0; }
    // The frames of a stream that plays while it decodes; null for a sound decoded whole.
    const KitStreamFrames* StreamFrames() const { return m_Stream.get(); }
    // Why a stream broke off; kKitOK while it decodes, once complete, and for other sounds.
    KitResult GetStreamResult() const;
    bool IsUserSound() const { return m_UserRead != nullptr; }
    // A user sound's next frames: asks the read callback for them.
    KitResult ReadUser(float* out, uint32_t frames);
    KitResult SeekUser(uint32_t frame);

private:
    class StreamSink;
    friend struct std::default_delete<KitSound>;
    KitSound() = default;
    ~KitSound();
    bool Ready() const { return m_OpenState.load(std::memory_order_acquire) == kKitOpenStateReady; }
    KitResult Open();
    KitResult OpenStream();
    KitResult OpenBytes(const uint8_t* data, uint64_t size);
    KitResult ReadFromFile(std::vector<uint8_t>* bytes);

    KitSystem* m_System = nullptr;
    uint32_t m_Mode = 0;
    KitCreateSoundInfo m_Info;
    std::string m_Name;
    const uint8_t* m_Memory = nullptr; // memory opens: the caller's bytes (copied unless memory point)
    std::vector<uint8_t> m_OwnedMemory;
    std::atomic<int32_t> m_OpenState{kKitOpenStateLoading};
    SystemThread m_Opener;
    int32_t m_Type = kKitSoundTypeUnknown;
    uint32_t m_Channels = 0;
    uint32_t m_Rate = 0;
    std::vector<float> m_Samples;
    std::unique_ptr<KitStreamFrames> m_Stream;
    int64_t m_DeclaredFrames = -1;
    // Tells a stream's decode, waiting for bytes, to give up.
    std::atomic<bool> m_Cancelled{false};
    std::vector<KitSound*> m_SubSounds;
    KitSound* m_Parent = nullptr;
    uint32_t m_LoopStart = 0;
    uint32_t m_LoopEnd = 0;
    bool m_Locked = false;
    void* m_UserData = nullptr;
    KitSoundPCMReadCallback m_UserRead = nullptr;
    KitSoundPCMSetPositionCallback m_UserSetPosition = nullptr;
};
