/*
 * Runs the audio system from setup to shutdown: it holds the chosen output, the mix settings, and
 * the lists of units, groups, reverbs and channels that Close takes down. Output, speaker mode and
 * formats are set before Init, which builds the root unit and master group and then starts the
 * output. Blocks come from MixBlock, called by the output or, where the output doesn't pull on its
 * own thread, by Update as time passes. The graph lock covers the mix and changes to the unit and
 * group lists; a separate lock covers the events that Update hands to the callback. Many calls
 * consult Faults first, which can refuse a setting or replace the driver list.
 */
#include "Platform/Audio/KitSystem.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Audio/KitBuiltinDSPs.h"
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitReverb.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/Output/KitOutput.h"
#include "Platform/Audio/Output/Null/NullOutputFaults.h"
#include "Platform/Shell/ShellClock.h"

using KitSystemGuard = std::lock_guard<std::recursive_mutex>;

namespace KitSystemLimits
{
constexpr int32_t kMinimumRate = 8000;
constexpr int32_t kMaximumRate = 192000;
constexpr uint32_t kMaximumDSPBufferLength = 16384;

// A zero entry in refusedRates is an empty slot and matches no rate.
bool RateRefused(const KitOutputFaults* faults, int32_t rate)
{
    if (!faults)
        return false;
    for (int32_t refused : faults->refusedRates)
        if (refused != 0 && refused == rate)
            return true;
    return false;
}

// Only the name is filled in, cut to fit its array. With no release callback set, Close simply
// deletes a unit made from this.
KitDSPDescription NamedDescription(const char* name)
{
    KitDSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    return description;
}
} // namespace KitSystemLimits

// Modes without a case of their own, raw and stereo among them, count as two channels, so Init
// gets a usable channel count for whatever mode is set.
int32_t KitSpeakerModeChannels(int32_t speakerMode)
{
    switch (speakerMode)
    {
    case kKitSpeakerModeMono:
        return 1;
    case kKitSpeakerModeQuad:
        return 4;
    case kKitSpeakerModeSurround:
        return 5;
    case kKitSpeakerMode5Point1:
        return 6;
    case kKitSpeakerMode7Point1:
        return 8;
    default:
        return 2;
    }
}

KitSystem::KitSystem() = default;

KitSystem::~KitSystem() = default;

KitResult KitSystem::Create(KitSystem** system)
{
    if (!system)
        return kKitErrInvalidParam;
    *system = new KitSystem();
    return kKitOK;
}

// Close comes first because it still uses the output and the graph. The object deletes itself
// here, so the pointer is dead once this returns.
KitResult KitSystem::Release()
{
    Close();
    for (KitOutputPluginInstance* instance : m_OutputPluginInstances)
        delete instance;
    m_OutputPluginInstances.clear();
    delete this;
    return kKitOK;
}

const KitOutputFaults* KitSystem::Faults() const
{
    return GetKitOutputFaults();
}

KitResult KitSystem::GetVersion(uint32_t* version) const
{
    if (!version)
        return kKitErrInvalidParam;
    *version = kKitVersion;
    return kKitOK;
}

// The four hooks are replaced together. A null hook makes the matching file operation answer
// kKitErrUnsupported.
KitResult KitSystem::SetFileSystem(KitFileOpenCallback open, KitFileCloseCallback close, KitFileReadCallback read, KitFileSeekCallback seek,
                                   int32_t)
{
    m_FileOpen = open;
    m_FileClose = close;
    m_FileRead = read;
    m_FileSeek = seek;
    return kKitOK;
}

KitResult KitSystem::OpenFile(const char* name, uint32_t* fileSize, void** handle)
{
    if (!m_FileOpen)
        return kKitErrUnsupported;
    // What the open hook stores here is not passed on: the close, read and seek hooks get null, so
    // the handle has to carry all a file needs.
    void* userData = nullptr;
    return m_FileOpen(name, 0, fileSize, handle, &userData);
}

KitResult KitSystem::CloseFile(void* handle)
{
    return m_FileClose ? m_FileClose(handle, nullptr) : kKitErrUnsupported;
}

KitResult KitSystem::ReadFile(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead)
{
    return m_FileRead ? m_FileRead(handle, buffer, size, bytesRead, nullptr) : kKitErrUnsupported;
}

KitResult KitSystem::SeekFile(void* handle, uint32_t position)
{
    return m_FileSeek ? m_FileSeek(handle, position, nullptr) : kKitErrUnsupported;
}

KitResult KitSystem::RegisterOutputPlugin(const KitOutputPluginDescription* description, uint32_t* handle)
{
    if (!description || !handle)
        return kKitErrInvalidParam;
    // A handle is the description's place in the list plus one: the first plugin registered gets
    // 1, and 0 is no valid handle.
    m_OutputPlugins.push_back(description);
    *handle = static_cast<uint32_t>(m_OutputPlugins.size());
    return kKitOK;
}

KitResult KitSystem::CreateOutputPluginInstance(uint32_t handle, KitOutputPluginInstance** instance)
{
    if (!instance || handle == 0 || handle > m_OutputPlugins.size())
        return kKitErrInvalidParam;
    *instance = new KitOutputPluginInstance{m_OutputPlugins[handle - 1], {nullptr}};
    // The system owns the instance until ReleaseOutputPluginInstance or Release deletes it. Close
    // leaves it alone, so it outlasts a Close and a new Init.
    m_OutputPluginInstances.push_back(*instance);
    return kKitOK;
}

KitResult KitSystem::ReleaseOutputPluginInstance(KitOutputPluginInstance* instance)
{
    // The pointer is only compared until it is found in the list, so one the system doesn't hold
    // answers kKitErrInvalidHandle without being read.
    auto found = std::find(m_OutputPluginInstances.begin(), m_OutputPluginInstances.end(), instance);
    if (found == m_OutputPluginInstances.end())
        return kKitErrInvalidHandle;
    m_OutputPluginInstances.erase(found);
    delete instance;
    return kKitOK;
}

KitResult KitSystem::SetStreamBufferSize(uint32_t size, uint32_t timeUnit)
{
    if (size == 0 || timeUnit != kKitTimeUnitRawBytes)
        return kKitErrInvalidParam;
    m_StreamBufferSize = size;
    return kKitOK;
}

KitResult KitSystem::SetCallback(KitSystemCallback callback)
{
    m_Callback = callback;
    return kKitOK;
}

KitResult KitSystem::Set3DRolloffCallback(KitRolloffCallback callback)
{
    m_RolloffCallback = callback;
    return kKitOK;
}

KitResult KitSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The tests are written as negations so that a NaN fails them too. The distance factor has to
    // be above zero; the other two may be zero.
    if (!(distanceFactor > 0.0f) || !(dopplerScale >= 0.0f) || !(rolloffScale >= 0.0f))
        return kKitErrInvalidParam;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kKitOK;
}

KitResult KitSystem::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale)
        *rolloffScale = m_RolloffScale;
    return kKitOK;
}

KitResult KitSystem::Set3DListenerAttributes(int32_t listener, const KitVector* position, const KitVector* velocity, const KitVector* forward,
                                             const KitVector* up)
{
    if (listener != 0)
        return kKitErrInvalidParam;
    // The order position, velocity, forward, up is the layout of m_ListenerAttributes and has to
    // match Get3DListenerAttributes. A null vector leaves its stored value as it was.
    const KitVector* given[4] = {position, velocity, forward, up};
    for (int i = 0; i < 4; ++i)
        if (given[i])
            m_ListenerAttributes[i] = *given[i];
    return kKitOK;
}

KitResult KitSystem::Get3DListenerAttributes(int32_t listener, KitVector* position, KitVector* velocity, KitVector* forward, KitVector* up) const
{
    if (listener != 0)
        return kKitErrInvalidParam;
    KitVector* wanted[4] = {position, velocity, forward, up};
    for (int i = 0; i < 4; ++i)
        if (wanted[i])
            *wanted[i] = m_ListenerAttributes[i];
    return kKitOK;
}

KitResult KitSystem::SetOutput(int32_t outputType)
{
    if (m_Initialized)
        return kKitErrInitialized;
    const KitOutputFaults* faults = Faults();
    // The range test has to come before the shift below: shifting a 32-bit one by 32 or more, or
    // by a negative count, is undefined.
    if (outputType < 0 || outputType >= 32)
        return kKitErrInvalidParam;
    if (faults && (faults->refusedOutputTypes & (1u << outputType)) != 0)
        return kKitErrOutputInit;
    const int32_t resolved = outputType == kKitOutputAutoDetect ? ResolveKitAutomaticOutput() : outputType;
    // The new output is made before the old one is replaced, so a type that can't be created
    // leaves the former output, type and driver in place.
    std::unique_ptr<KitOutput> output = CreateKitOutput(resolved);
    if (!output)
        return kKitErrUnsupported;
    m_Output = std::move(output);
    // The resolved type is kept, so after an automatic choice GetOutput names the output picked.
    // The driver goes back to 0 because an index belongs to one output's list.
    m_OutputType = resolved;
    m_Driver = 0;
    return kKitOK;
}

KitResult KitSystem::GetOutput(int32_t* outputType) const
{
    if (!outputType)
        return kKitErrInvalidParam;
    *outputType = m_OutputType;
    return kKitOK;
}

KitResult KitSystem::GetNumDrivers(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    const KitOutputFaults* faults = Faults();
    // Three sources in order: a type marked driverless has none, a driverCount of zero or more
    // replaces the real count, and otherwise the output is asked. Without an output the count is
    // 0, which makes SetDriver refuse every index.
    if (faults && m_OutputType >= 0 && m_OutputType < 32 && (faults->driverlessOutputTypes & (1u << m_OutputType)) != 0)
        *count = 0;
    else if (faults && faults->driverCount >= 0)
        *count = faults->driverCount;
    else
        *count = m_Output ? m_Output->GetDriverCount() : 0;
    return kKitOK;
}

KitResult KitSystem::GetDriver(int32_t* driver) const
{
    if (!driver)
        return kKitErrInvalidParam;
    *driver = m_Driver;
    return kKitOK;
}

KitResult KitSystem::SetDriver(int32_t driver)
{
    int32_t count = 0;
    GetNumDrivers(&count);
    if (driver < 0 || driver >= count)
        return kKitErrInvalidParam;
    // Before Init the choice is only noted, and Init starts the output with it. Afterwards the
    // running output has to be restarted on the new driver.
    if (!m_Initialized)
    {
        m_Driver = driver;
        return kKitOK;
    }
    const KitOutputFaults* faults = Faults();
    // Only drivers 0 to 7 can have a prepared result; the test on driver keeps the index within
    // those.
    if (faults && driver < 8 && faults->setDriverResults[driver] != kKitOK)
        return faults->setDriverResults[driver];
    // With a substitute driver list the real output keeps running and only the index changes.
    if (m_Output && !(faults && faults->drivers))
    {
        // No graph lock is held here, for the reason given in Close.
        m_Output->Stop();
        const KitResult started = m_Output->Start(*this, driver, m_Rate, m_OutputChannels, m_DSPBufferLength);
        if (started != kKitOK)
        {
            // m_Driver still holds the former driver, so the output goes back to it, while the
            // caller gets the error of the one that failed.
            m_Output->Start(*this, m_Driver, m_Rate, m_OutputChannels, m_DSPBufferLength);
            return started;
        }
    }
    m_Driver = driver;
    return kKitOK;
}

bool KitSystem::FindDriver(int32_t driver, KitOutputDriver& out) const
{
    int32_t count = 0;
    GetNumDrivers(&count);
    // The count from GetNumDrivers bounds the index for the substitute list as well as for the
    // output's own, so a substitute list needs at least that many entries.
    if (driver < 0 || driver >= count)
        return false;
    const KitOutputFaults* faults = Faults();
    if (faults && faults->drivers)
    {
        out = faults->drivers[driver];
        return true;
    }
    return m_Output && m_Output->GetDriver(driver, out);
}

KitResult KitSystem::GetDriverInfo(int32_t driver, char* name, int32_t nameLength, GUID* guid) const
{
    KitOutputDriver record{};
    if (!FindDriver(driver, record))
        return kKitErrInvalidParam;
    // snprintf cuts a long name to nameLength - 1 characters and still ends it with a zero. A name
    // of null or a length of zero skips the copy without failing the call.
    if (name && nameLength > 0)
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", record.name);
    if (guid)
        *guid = record.guid;
    return kKitOK;
}

KitResult KitSystem::GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* rate, int32_t* speakerMode) const
{
    KitOutputDriver record{};
    if (!FindDriver(driver, record))
        return kKitErrInvalidParam;
    if (caps)
        *caps = 0;
    if (rate)
        *rate = record.rate;
    if (speakerMode)
        *speakerMode = record.speakerMode;
    return kKitOK;
}

KitResult KitSystem::SetSpeakerMode(int32_t speakerMode)
{
    if (m_Initialized)
        return kKitErrInitialized;
    if (speakerMode < kKitSpeakerModeRaw || speakerMode > kKitSpeakerModeStereoDownmix)
        return kKitErrInvalidParam;
    const KitOutputFaults* faults = Faults();
    if (faults && (faults->refusedSpeakerModes & (1u << speakerMode)) != 0)
        return kKitErrInvalidSpeaker;
    m_SpeakerMode = speakerMode;
    return kKitOK;
}

KitResult KitSystem::GetSpeakerMode(int32_t* speakerMode) const
{
    if (!speakerMode)
        return kKitErrInvalidParam;
    *speakerMode = m_SpeakerMode;
    return kKitOK;
}

KitResult KitSystem::GetDSPBufferSize(uint32_t* length, int32_t* count) const
{
    if (length)
        *length = m_DSPBufferLength;
    if (count)
        *count = m_DSPBufferCount;
    return kKitOK;
}

KitResult KitSystem::SetDSPBufferSize(uint32_t length, int32_t count)
{
    // The length sizes m_HeadlessBlock in Init and the block MixBlock writes, so it must not
    // change while the system runs.
    if (m_Initialized)
        return kKitErrInitialized;
    if (length == 0 || length > KitSystemLimits::kMaximumDSPBufferLength || count < 1)
        return kKitErrInvalidParam;
    m_DSPBufferLength = length;
    m_DSPBufferCount = count;
    return kKitOK;
}

KitResult KitSystem::SetSoftwareFormat(int32_t rate, int32_t format, int32_t outputChannels, int32_t maxInputChannels, int32_t resampler)
{
    if (m_Initialized)
        return kKitErrInitialized;
    if (rate < KitSystemLimits::kMinimumRate || rate > KitSystemLimits::kMaximumRate || format != kKitSoundFormatPCMFloat || outputChannels < 0 ||
        outputChannels > 8 || maxInputChannels < 0 || maxInputChannels > 16)
        return kKitErrFormat;
    if (KitSystemLimits::RateRefused(Faults(), rate))
        return kKitErrFormat;
    m_Rate = rate;
    m_Format = format;
    // Zero is allowed and leaves the count to Init, which then derives it from the speaker mode.
    m_RequestedOutputChannels = outputChannels;
    m_MaxInputChannels = maxInputChannels;
    m_Resampler = resampler;
    return kKitOK;
}

KitResult KitSystem::GetSoftwareFormat(int32_t* rate, int32_t* format, int32_t* outputChannels, int32_t* maxInputChannels, int32_t* resampler,
                                       int32_t* bits) const
{
    // A nonzero answer from the recorder becomes the result of the call and skips the rest. The
    // other recorded calls below work the same way, each passing its arguments as text.
    if (const KitResult recorded = RecordKitCallIfRecording("System.GetSoftwareFormat", [] { return std::string(); }))
        return recorded;
    if (rate)
        *rate = m_Rate;
    if (format)
        *format = m_Format;
    // Before Init this answers the requested count, or the present m_OutputChannels when none was
    // requested. Once running it is the count Init settled on.
    if (outputChannels)
        *outputChannels = m_Initialized || m_RequestedOutputChannels == 0 ? m_OutputChannels : m_RequestedOutputChannels;
    if (maxInputChannels)
        *maxInputChannels = m_MaxInputChannels;
    if (resampler)
        *resampler = m_Resampler;
    if (bits)
        *bits = 32;
    return kKitOK;
}

KitResult KitSystem::SetSoftwareChannels(int32_t count)
{
    if (m_Initialized)
        return kKitErrInitialized;
    if (count < 0 || count > 4096)
        return kKitErrInvalidParam;
    m_SoftwareChannels = count;
    return kKitOK;
}

KitResult KitSystem::GetSoftwareChannels(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    *count = m_SoftwareChannels;
    return kKitOK;
}

KitResult KitSystem::SetAdvancedSettings(KitAdvancedSettings* settings)
{
    if (!settings || settings->cbSize != static_cast<int32_t>(sizeof(KitAdvancedSettings)))
        return kKitErrInvalidParam;
    return kKitOK;
}

KitResult KitSystem::Init(int32_t maxChannels, uint32_t, void*)
{
    if (m_Initialized)
        return kKitErrInitialized;
    const KitOutputFaults* faults = Faults();
    if (faults && faults->refuseInit)
        return kKitErrOutputInit;
    if (maxChannels < 0 || maxChannels > 4095)
        return kKitErrInvalidParam;
    // An output picked earlier through SetOutput is kept; the automatic choice only fills the gap.
    if (!m_Output)
    {
        const KitResult chosen = SetOutput(kKitOutputAutoDetect);
        if (chosen != kKitOK)
            return chosen;
    }
    m_MaxChannels = maxChannels;
    // A requested count wins over the speaker mode: 5.1 with a request of 0 gives 6 channels, with
    // a request of 2 it gives 2.
    m_OutputChannels = m_RequestedOutputChannels > 0 ? m_RequestedOutputChannels : KitSpeakerModeChannels(m_SpeakerMode);
    {
        KitSystemGuard guard(m_GraphLock);
        // The smallest graph that can be mixed is the root fed by the master group's fader. Both
        // units go into m_Units and the group into m_Groups, since Close frees just what those
        // lists hold.
        m_Root = new KitDSP(this, KitSystemLimits::NamedDescription("Output"), nullptr);
        m_Units.push_back(m_Root);
        m_Master = new KitChannelGroup(this, "master");
        m_Groups.push_back(m_Master);
        m_Master->m_Fader = new KitDSP(this, KitSystemLimits::NamedDescription("ChannelGroup"), m_Master);
        m_Units.push_back(m_Master->m_Fader);
        // With no other unit in the group the fader is also its head, the unit the root connects
        // to. m_Head and m_HeadOf point at each other and have to be set as a pair.
        m_Master->m_Head = m_Master->m_Fader;
        m_Master->m_Fader->m_HeadOf = m_Master;
        m_Root->Connect(m_Master->m_Head, nullptr);
        // A system opened again after Close counts from zero, in step with the new start time that
        // Update measures from.
        m_BlocksMixed = 0;
        m_DSPClock = 0;
        m_HeadlessBlock.assign(static_cast<size_t>(m_DSPBufferLength) * static_cast<size_t>(m_OutputChannels), 0.0f);
    }
    m_StartTime = ShellClockNow();
    // This has to be set before Start: an output with its own thread may ask for blocks at once,
    // and Close, which cleans up if Start fails, does nothing while the flag is false.
    m_Initialized = true;
    const KitResult started = m_Output->Start(*this, m_Driver, m_Rate, m_OutputChannels, m_DSPBufferLength);
    if (started != kKitOK)
    {
        Close();
        return started;
    }
    return kKitOK;
}

// Takes things down in the reverse sense of Init: the output, the channels, the reverbs, then
// groups and units. Settings, the output object and plugin instances remain, so Init may follow. A
// second call finds the flag cleared and does nothing.
KitResult KitSystem::Close()
{
    if (!m_Initialized)
        return kKitOK;
    // The output's thread takes the graph lock: stop it without holding the lock.
    if (m_Output)
        m_Output->Stop();
    // The loop ends only because FinishChannel takes the channel off m_Channels.
    while (!m_Channels.empty())
        FinishChannel(m_Channels.back());
    // The list is walked while its reverbs are deleted, so their destructor must not call
    // ForgetReverb, which would erase from it.
    for (KitReverb3D* reverb : m_Reverbs)
        delete reverb;
    m_Reverbs.clear();
    std::vector<KitDSP*> units;
    {
        KitSystemGuard guard(m_GraphLock);
        for (KitChannelGroup* group : m_Groups)
            delete group;
        m_Groups.clear();
        m_Master = nullptr;
        m_Root = nullptr;
        // Taking the whole list under the lock leaves the system with no root and no units at
        // once. A MixBlock that comes later writes silence, and ForgetUnit finds nothing to erase.
        units.swap(m_Units);
        for (KitDSP* unit : units)
        {
            // The groups were deleted just above, so the units' links back to them have to go
            // before anything follows one.
            unit->m_HeadOf = nullptr;
            unit->m_Fader = nullptr;
            // Every unit is cut loose before the first is deleted, so no deleted unit is still
            // connected to one that remains.
            unit->DisconnectAllLocked(true, true);
        }
        m_Initialized = false;
    }
    for (KitDSP* unit : units)
    {
        // The release callback gets the state its create callback was given, so it runs before the
        // delete. It runs outside the graph lock, after all units are disconnected.
        if (unit->m_Description.release)
            unit->m_Description.release(&unit->m_State);
        delete unit;
    }
    // Events posted but not yet handed out are dropped, so they don't reach the callback after a
    // new Init.
    std::lock_guard<std::mutex> events(m_EventLock);
    m_Events.clear();
    return kKitOK;
}

// Fills out with one block of interleaved floats; the caller provides room for m_DSPBufferLength
// times m_OutputChannels of them. With 1024 frames and 2 channels that is 2048 floats, or 8192
// bytes.
void KitSystem::MixBlock(float* out)
{
    KitSystemGuard guard(m_GraphLock);
    const size_t samples = static_cast<size_t>(m_DSPBufferLength) * static_cast<size_t>(m_OutputChannels);
    // There is no root before Init or after Close, and the caller gets silence instead of stale
    // memory.
    if (!m_Root)
    {
        std::fill(out, out + samples, 0.0f);
        return;
    }
    // The clock of the block's first frame, set before the channels are ranked and rendered. For
    // the fourth block of 1024 frames m_BlocksMixed is 3 and this is 3072; m_DSPClock moves on to
    // 4096 only once the block is done.
    m_MixingClock = m_BlocksMixed * m_DSPBufferLength;
    RankChannels();
    const float* mixed = m_Root->Render(m_BlocksMixed, m_DSPBufferLength, m_OutputChannels);
    std::memcpy(out, mixed, samples * sizeof(float));
    ++m_BlocksMixed;
    // A separate load and store is enough, since the clock is written only under the graph lock,
    // here and in Init. The atomic lets GetDSPClock read it without that lock.
    m_DSPClock.store(m_DSPClock.load(std::memory_order_relaxed) + m_DSPBufferLength, std::memory_order_relaxed);
}

// Only queues the type; the callback runs later, on the thread that calls Update.
void KitSystem::PostSystemEvent(int32_t type)
{
    std::lock_guard<std::mutex> guard(m_EventLock);
    m_Events.push_back(type);
}

KitResult KitSystem::Update()
{
    if (const KitResult recorded = RecordKitCallIfRecording("System.Update", [] { return std::string(); }))
        return recorded;
    if (!m_Initialized)
        return kKitErrNotReady;
    // An output that pulls on its own thread calls for its blocks itself; mixing here as well
    // would advance the clock twice.
    if (!m_Output->PullsOnItsThread())
    {
        // A block is mixed once the virtual time has passed its first frame.
        const double due = (ShellClockNow() - m_StartTime) * static_cast<double>(m_Rate);
        // At 48000 Hz with 1024-frame blocks, 0.05 seconds make 2400 frames due: blocks starting
        // at 0, 1024 and 2048 are mixed, and the one at 3072 waits. After a long gap between
        // updates, all the missed blocks are mixed in this one call.
        while (static_cast<double>(m_BlocksMixed) * static_cast<double>(m_DSPBufferLength) < due)
        {
            MixBlock(m_HeadlessBlock.data());
            m_Output->Write(m_HeadlessBlock.data(), m_DSPBufferLength);
        }
    }
    // Polling and ending channels come before the events are collected, so whatever they post goes
    // out in this same Update.
    m_Output->Poll(*this);
    FinishEndedChannels();
    std::deque<int32_t> events;
    {
        std::lock_guard<std::mutex> guard(m_EventLock);
        // The callback runs without the event lock, which is not recursive, so it may post events
        // itself; those wait for the next Update. Events are dropped when no callback is set.
        events.swap(m_Events);
    }
    for (int32_t type : events)
        if (m_Callback)
            m_Callback(this, type, nullptr, nullptr);
    return kKitOK;
}

KitResult KitSystem::GetMasterChannelGroup(KitChannelGroup** group)
{
    if (!group)
        return kKitErrInvalidParam;
    if (!m_Master)
        return kKitErrNotReady;
    *group = m_Master;
    return kKitOK;
}

KitResult KitSystem::CreateChannelGroup(const char* name, KitChannelGroup** group)
{
    if (!group)
        return kKitErrInvalidParam;
    if (const KitResult recorded = RecordKitCallIfRecording("System.CreateChannelGroup", [&] { return std::string(name ? name : ""); }))
        return recorded;
    if (!m_Master)
        return kKitErrNotReady;
    // The mixing thread takes the same lock, so it meets the group only when its fader, head and
    // place under the master are all set.
    KitSystemGuard guard(m_GraphLock);
    KitChannelGroup* created = new KitChannelGroup(this, name);
    created->m_Fader = new KitDSP(this, KitSystemLimits::NamedDescription("ChannelGroup"), created);
    created->m_Head = created->m_Fader;
    created->m_Fader->m_HeadOf = created;
    m_Units.push_back(created->m_Fader);
    m_Groups.push_back(created);
    m_Master->Adopt(created);
    *group = created;
    return kKitOK;
}

KitResult KitSystem::CreateDSP(const KitDSPDescription* description, KitDSP** dsp)
{
    if (!description || !dsp)
        return kKitErrInvalidParam;
    if (const KitResult recorded = RecordKitCallIfRecording("System.CreateDSP", [&] { return std::string(description->name); }))
        return recorded;
    return MakeUnit(*description, dsp);
}

// Makes the unit, runs its create callback, and lists it only on success. The unit is not
// connected to anything yet; that is left to the caller.
KitResult KitSystem::MakeUnit(const KitDSPDescription& description, KitDSP** dsp)
{
    if (!m_Initialized)
        return kKitErrNotReady;
    KitDSP* unit = new KitDSP(this, description, nullptr);
    if (description.create)
    {
        const KitResult created = description.create(&unit->m_State);
        if (created != kKitOK)
        {
            // A unit whose create failed is deleted without its release callback and was not
            // listed, so Close won't release it a second time.
            delete unit;
            *dsp = nullptr;
            return created;
        }
    }
    {
        KitSystemGuard guard(m_GraphLock);
        m_Units.push_back(unit);
    }
    *dsp = unit;
    return kKitOK;
}

KitResult KitSystem::CreateDSPByType(int32_t type, KitDSP** dsp)
{
    if (!dsp)
        return kKitErrInvalidParam;
    *dsp = nullptr;
    // The result pointer was cleared first, so a refused or unsupported type leaves null and not
    // an old pointer.
    if (const KitResult recorded = RecordKitCallIfRecording("System.CreateDSPByType", [&] { return std::to_string(type); }))
        return recorded;
    KitDSPDescription description{};
    if (!GetKitBuiltinDSPDescription(type, description))
        return kKitErrUnsupported;
    return MakeUnit(description, dsp);
}

KitResult KitSystem::CreateReverb(KitReverb3D** reverb)
{
    if (!reverb)
        return kKitErrInvalidParam;
    *reverb = nullptr;
    if (const KitResult recorded = RecordKitCallIfRecording("System.CreateReverb", [] { return std::string(); }))
        return recorded;
    if (!m_Initialized)
        return kKitErrNotReady;
    *reverb = new KitReverb3D(this);
    // The list lets Close delete reverbs that are still there; ForgetReverb takes one off it.
    m_Reverbs.push_back(*reverb);
    return kKitOK;
}

KitResult KitSystem::GetDSPClock(uint32_t* high, uint32_t* low) const
{
    // One load serves both halves, so they belong to the same moment. A clock of 4294968320 splits
    // into high 1 and low 1024.
    const uint64_t clock = m_DSPClock.load(std::memory_order_relaxed);
    if (high)
        *high = static_cast<uint32_t>(clock >> 32);
    if (low)
        *low = static_cast<uint32_t>(clock);
    return kKitOK;
}

KitResult KitSystem::SetUserData(void* userData)
{
    m_UserData = userData;
    return kKitOK;
}

KitResult KitSystem::GetUserData(void** userData) const
{
    if (!userData)
        return kKitErrInvalidParam;
    *userData = m_UserData;
    return kKitOK;
}

// Removes the unit from the lists but does not delete it. Channels drop it first, under the same
// lock, so the mixer can't meet it in between. A unit no longer listed, as during Close, is no
// error.
void KitSystem::ForgetUnit(KitDSP* dsp)
{
    KitSystemGuard guard(m_GraphLock);
    ForgetChannelUnit(dsp);
    auto found = std::find(m_Units.begin(), m_Units.end(), dsp);
    if (found != m_Units.end())
        m_Units.erase(found);
}

void KitSystem::ForgetReverb(KitReverb3D* reverb)
{
    auto found = std::find(m_Reverbs.begin(), m_Reverbs.end(), reverb);
    if (found != m_Reverbs.end())
        m_Reverbs.erase(found);
}

// Like ForgetUnit, this only unlists the group; once off the list, Close no longer deletes it.
void KitSystem::ForgetGroup(KitChannelGroup* group)
{
    KitSystemGuard guard(m_GraphLock);
    auto found = std::find(m_Groups.begin(), m_Groups.end(), group);
    if (found != m_Groups.end())
        m_Groups.erase(found);
}
