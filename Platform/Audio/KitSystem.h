#pragma once
// The audio kit's system: chosen output and driver, software format, DSP
// buffers, the mix tree of channel groups and units, the DSP clock, and the
// callbacks it raises. Created with KitSystem::Create after the memory hooks
// are set; every operation answers a KitResult.
//
// Threads: the operations run on the main thread. A back end that pulls on
// its own thread mixes under the graph lock, which every change takes too;
// the system callback and other main-thread callbacks are delivered inside
// Update.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include "Platform/Audio/KitTypes.h"
#include "Runtime/Utilities/GUID.h"

class KitChannel;
class KitDSPConnection;
class KitOutput;
class KitReverb3D;
class KitSound;
struct KitOutputPluginInstance;

class KitSystem
{
public:
    static KitResult Create(KitSystem** system);
    // Closes and frees the system.
    KitResult Release();

    KitResult GetVersion(uint32_t* version) const;
    KitResult SetFileSystem(KitFileOpenCallback open, KitFileCloseCallback close, KitFileReadCallback read, KitFileSeekCallback seek,
                            int32_t blockAlign);
    // Opens a file through the installed hooks (sounds that stream from files).
    KitResult OpenFile(const char* name, uint32_t* fileSize, void** handle);
    KitResult CloseFile(void* handle);
    KitResult ReadFile(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead);
    KitResult SeekFile(void* handle, uint32_t position);

    KitResult RegisterOutputPlugin(const KitOutputPluginDescription* description, uint32_t* handle);
    // An instance of a registered output plug-in; it stays idle beside the real output.
    KitResult CreateOutputPluginInstance(uint32_t handle, KitOutputPluginInstance** instance);
    KitResult ReleaseOutputPluginInstance(KitOutputPluginInstance* instance);

    KitResult SetStreamBufferSize(uint32_t size, uint32_t timeUnit);
    KitResult SetCallback(KitSystemCallback callback);
    KitResult Set3DRolloffCallback(KitRolloffCallback callback);
    KitResult Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    KitResult Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    KitResult Set3DListenerAttributes(int32_t listener, const KitVector* position, const KitVector* velocity, const KitVector* forward,
                                      const KitVector* up);

    KitResult Get3DListenerAttributes(int32_t listener, KitVector* position, KitVector* velocity, KitVector* forward, KitVector* up) const;

    // Before Init: the output type and its driver.
    KitResult SetOutput(int32_t outputType);
    KitResult GetOutput(int32_t* outputType) const;
    KitResult GetNumDrivers(int32_t* count) const;
    KitResult GetDriver(int32_t* driver) const;
    // Selects a driver; once initialised the output restarts on it.
    KitResult SetDriver(int32_t driver);
    KitResult GetDriverInfo(int32_t driver, char* name, int32_t nameLength, GUID* guid) const;
    KitResult GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* rate, int32_t* speakerMode) const;
    KitResult SetSpeakerMode(int32_t speakerMode);
    KitResult GetSpeakerMode(int32_t* speakerMode) const;
    KitResult GetDSPBufferSize(uint32_t* length, int32_t* count) const;
    KitResult SetDSPBufferSize(uint32_t length, int32_t count);
    // Output channels 0: the speaker mode's.
    KitResult SetSoftwareFormat(int32_t rate, int32_t format, int32_t outputChannels, int32_t maxInputChannels, int32_t resampler);
    KitResult GetSoftwareFormat(int32_t* rate, int32_t* format, int32_t* outputChannels, int32_t* maxInputChannels, int32_t* resampler,
                                int32_t* bits) const;
    KitResult SetSoftwareChannels(int32_t count);
    KitResult GetSoftwareChannels(int32_t* count) const;
    KitResult SetAdvancedSettings(KitAdvancedSettings* settings);

    KitResult Init(int32_t maxChannels, uint32_t flags, void* extraDriverData);
    // Stops the output and frees groups and units; the system can be initialised again.
    KitResult Close();
    // Headless: mixes the blocks that start below the clock's time × rate since
    // Init; then delivers the pending callbacks.
    KitResult Update();

    KitResult GetMasterChannelGroup(KitChannelGroup** group);
    KitResult CreateChannelGroup(const char* name, KitChannelGroup** group);
    KitResult CreateDSP(const KitDSPDescription* description, KitDSP** dsp);
    // One of the kit's own effects (KitBuiltinDSPs.h); kKitErrUnsupported for a type it does not have.
    KitResult CreateDSPByType(int32_t type, KitDSP** dsp);
    KitResult CreateReverb(KitReverb3D** reverb);
    // A voice of the sound (or of the unit's output) in the group (null: the
    // master group). A stream plays on one voice: its older voice ends. Past
    // the channel count the least important voice is stolen.
    KitResult PlaySound(KitSound* sound, KitChannelGroup* group, bool paused, KitChannel** channel);
    KitResult PlayDSP(KitDSP* dsp, KitChannelGroup* group, bool paused, KitChannel** channel);
    // Voices whose end has not been reported yet.
    KitResult GetChannelsPlaying(int32_t* count) const;
    // Frames mixed since Init, in whole blocks.
    KitResult GetDSPClock(uint32_t* high, uint32_t* low) const;
    KitResult SetUserData(void* userData);
    KitResult GetUserData(void** userData) const;

    // The mixer's side: one block into out (channels × block length floats).
    void MixBlock(float* out);
    std::recursive_mutex& GraphLock() const { return m_GraphLock; }
    // A back end's device event; delivered as a system callback inside Update. Any thread.
    void PostSystemEvent(int32_t type);
    bool IsInitialized() const { return m_Initialized; }
    int32_t GetOutputChannels() const { return m_OutputChannels; }
    // While a block mixes: the DSP clock at its first frame, and the output rate.
    uint64_t MixingClock() const { return m_MixingClock; }
    int32_t MixingRate() const { return m_Rate; }
    // The sound is going away: its voices end now.
    void StopChannelsOf(const KitSound* sound);

private:
    KitSystem();
    ~KitSystem();
    friend class KitDSP;
    friend class KitChannelGroup;
    friend class KitChannel;
    friend class KitReverb3D;
    KitResult MakeUnit(const KitDSPDescription& description, KitDSP** dsp);
    KitResult StartChannel(KitChannel* channel, KitChannelGroup* group);
    KitResult MoveChannel(KitChannel* channel, KitChannelGroup* group);
    KitResult AddChannelEffect(KitChannel* channel, KitDSP* dsp, KitDSPConnection** connection);
    // Unlinks the voice, reports its end and frees it.
    void FinishChannel(KitChannel* channel);
    void FinishEndedChannels();
    void MoveChannelsToMaster(const KitChannelGroup* from);
    // A unit is going away: voices playing it end, voices running it drop it.
    void ForgetChannelUnit(const KitDSP* dsp);
    // Marks real and virtual voices for the block about to mix.
    void RankChannels();
    const struct KitOutputFaults* Faults() const;
    bool FindDriver(int32_t driver, struct KitOutputDriver& out) const;
    void ForgetUnit(KitDSP* dsp);
    void ForgetGroup(KitChannelGroup* group);
    void ForgetReverb(KitReverb3D* reverb);

    mutable std::recursive_mutex m_GraphLock;
    std::mutex m_EventLock;
    std::deque<int32_t> m_Events;

    int32_t m_OutputType = kKitOutputAutoDetect;
    std::unique_ptr<KitOutput> m_Output;
    int32_t m_Driver = 0;
    int32_t m_SpeakerMode = kKitSpeakerModeStereo;
    int32_t m_Rate = 48000;
    int32_t m_Format = kKitSoundFormatPCMFloat;
    int32_t m_RequestedOutputChannels = 0;
    int32_t m_OutputChannels = 2;
    int32_t m_MaxInputChannels = 6;
    int32_t m_Resampler = kKitResamplerLinear;
    uint32_t m_DSPBufferLength = 1024;
    int32_t m_DSPBufferCount = 4;
    int32_t m_SoftwareChannels = 64;
    int32_t m_MaxChannels = 0;
    uint32_t m_StreamBufferSize = 16384;
    bool m_Initialized = false;
    double m_StartTime = 0.0;
    uint64_t m_BlocksMixed = 0;
    std::atomic<uint64_t> m_DSPClock{0};
    std::vector<float> m_HeadlessBlock;

    KitSystemCallback m_Callback = nullptr;
    KitRolloffCallback m_RolloffCallback = nullptr;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    KitVector m_ListenerAttributes[4] = {};
    void* m_UserData = nullptr;
    KitFileOpenCallback m_FileOpen = nullptr;
    KitFileCloseCallback m_FileClose = nullptr;
    KitFileReadCallback m_FileRead = nullptr;
    KitFileSeekCallback m_FileSeek = nullptr;

    std::vector<const KitOutputPluginDescription*> m_OutputPlugins;
    std::vector<KitOutputPluginInstance*> m_OutputPluginInstances;
    KitChannelGroup* m_Master = nullptr;
    // The unit the master group's chain feeds; its output is the mix.
    KitDSP* m_Root = nullptr;
    std::vector<KitChannelGroup*> m_Groups;
    std::vector<KitDSP*> m_Units;
    std::vector<KitReverb3D*> m_Reverbs;
    std::vector<KitChannel*> m_Channels;
    std::vector<KitChannel*> m_Ranking;
    uint64_t m_ChannelOrder = 0;
    uint64_t m_MixingClock = 0;
};

struct KitOutputPluginInstance
{
    const KitOutputPluginDescription* description;
    KitOutputPluginState state;
};
