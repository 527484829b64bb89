#include "Platform/Audio/Output/Sdl/SdlOutput.h"
#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <xxhash.h>
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"

GUID KitSdlDeviceGUID(const char* name)
{
    const XXH128_hash_t hash = XXH3_128bits(name, std::strlen(name));
    return GUID(static_cast<uint32_t>(hash.low64), static_cast<uint32_t>(hash.low64 >> 32), static_cast<uint32_t>(hash.high64),
                static_cast<uint32_t>(hash.high64 >> 32));
}

KitSdlOutput::KitSdlOutput()
{
    m_SubsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ListDrivers();
}

KitSdlOutput::~KitSdlOutput()
{
    Stop();
    if (m_SubsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void KitSdlOutput::ListDrivers()
{
    m_Drivers.clear();
    if (!m_SubsystemStarted)
        return;
    KitOutputDriver fallback{};
    std::snprintf(fallback.name, sizeof(fallback.name), "%s", "Default Output");
    fallback.guid = KitSdlDeviceGUID(fallback.name);
    fallback.rate = 48000;
    fallback.speakerMode = kKitSpeakerModeStereo;
    m_Drivers.push_back(fallback);
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (!name)
            continue;
        KitOutputDriver driver = fallback;
        std::snprintf(driver.name, sizeof(driver.name), "%s", name);
        driver.guid = KitSdlDeviceGUID(name);
        m_Drivers.push_back(driver);
    }
}

bool KitSdlOutput::GetDriver(int32_t index, KitOutputDriver& out) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Drivers.size())
        return false;
    out = m_Drivers[index];
    return true;
}

KitResult KitSdlOutput::Start(KitSystem& system, int32_t driver, int32_t rate, int32_t channels, uint32_t blockLength)
{
    Stop();
    if (!m_SubsystemStarted || driver < 0 || static_cast<size_t>(driver) >= m_Drivers.size())
        return kKitErrOutputInit;
    m_System = &system;
    m_BlockLength = blockLength;
    m_Channels = channels;
    m_Block.assign(static_cast<size_t>(blockLength) * static_cast<size_t>(channels), 0.0f);
    m_BlockUsed = m_Block.size();
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(blockLength);
    want.callback = &KitSdlOutput::Pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    const char* name = driver == 0 ? nullptr : m_Drivers[driver].name;
    m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (m_Device == 0)
        return kKitErrOutputInit;
    SDL_PauseAudioDevice(m_Device, 0);
    // A window's event loop takes the events from SDL's queue: device changes are seen as they are posted.
    SDL_AddEventWatch(&KitSdlOutput::WatchDevices, this);
    return kKitOK;
}

void KitSdlOutput::Stop()
{
    if (m_Device == 0)
        return;
    SDL_DelEventWatch(&KitSdlOutput::WatchDevices, this);
    // Closing waits for a pull in progress.
    SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
    m_System = nullptr;
}

void KitSdlOutput::Pull(void* userData, unsigned char* stream, int length)
{
    // Units may call into managed code: the thread is attached first.
    ScriptingThreadAttachScope attach;
    KitSdlOutput& self = *static_cast<KitSdlOutput*>(userData);
    float* out = reinterpret_cast<float*>(stream);
    size_t wanted = static_cast<size_t>(length) / sizeof(float);
    while (wanted > 0)
    {
        if (self.m_BlockUsed == self.m_Block.size())
        {
            self.m_System->MixBlock(self.m_Block.data());
            self.m_BlockUsed = 0;
        }
        const size_t take = std::min(wanted, self.m_Block.size() - self.m_BlockUsed);
        std::memcpy(out, self.m_Block.data() + self.m_BlockUsed, take * sizeof(float));
        self.m_BlockUsed += take;
        out += take;
        wanted -= take;
    }
}

int KitSdlOutput::WatchDevices(void* userData, SDL_Event* event)
{
    KitSdlOutput& self = *static_cast<KitSdlOutput*>(userData);
    const bool deviceEvent = event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED;
    if (!deviceEvent || event->adevice.iscapture != 0 || !self.m_System)
        return 1;
    self.m_DriversChanged.store(true, std::memory_order_relaxed);
    self.m_System->PostSystemEvent(kKitSystemCallbackDeviceListChanged);
    return 1;
}

void KitSdlOutput::Poll(KitSystem&)
{
    if (m_DriversChanged.exchange(false, std::memory_order_relaxed))
        ListDrivers();
}
