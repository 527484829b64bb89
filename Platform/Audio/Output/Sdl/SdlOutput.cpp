#include "Platform/Audio/Output/Sdl/SdlOutput.h"
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <xxhash.h>
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"

GUID KitSdlDeviceGUID(const char* name)
{
    const XXH128_hash_t hash = XXH3_128bits(name, std::strlen(name));
    return GUID(static_cast<uint32_t>(hash.low64), static_cast<uint32_t>(hash.low64 >> 32), static_cast<uint32_t>(hash.high64),
                static_cast<uint32_t>(hash.high64 >> 32));
}

namespace KitSdlAlsa
{
// ALSA's library writes every failure of its configuration to the standard
// error stream: on a machine without a sound card that is a screen of
// "ALSA lib ..." lines each time SDL looks for a device. The audio manager
// says in one line when there is none, so the library's handler stays
// quiet. SDL loads the library itself by name; the same library is asked
// for here, and nothing is done where it is missing.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void Quiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceErrorOutput()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return;
        using SetHandler = int (*)(ErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
            set(&Quiet);
        // The library stays loaded, so the handler stays in place.
    });
}
} // namespace KitSdlAlsa

KitSdlOutput::KitSdlOutput()
{
    KitSdlAlsa::SilenceErrorOutput();
    m_SubsystemStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ListDrivers();
}

KitSdlOutput::~KitSdlOutput()
{
    Stop();
    if (m_SubsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Whether the default playback device opens: asked only when SDL names no device.
bool KitSdlOutput::DefaultDeviceOpens()
{
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = [](void*, unsigned char* stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); };
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return false;
    SDL_CloseAudioDevice(device);
    return true;
}

void KitSdlOutput::ListDrivers()
{
    m_Drivers.clear();
    if (!m_SubsystemStarted)
        return;
    // A machine without a sound device has no driver at all, not a default that fails to open.
    const int count = SDL_GetNumAudioDevices(0);
    if (count == 0 && m_Device == 0 && !DefaultDeviceOpens())
        return;
    KitOutputDriver fallback{};
    std::snprintf(fallback.name, sizeof(fallback.name), "%s", "Default Output");
    fallback.guid = KitSdlDeviceGUID(fallback.name);
    fallback.rate = 48000;
    fallback.speakerMode = kKitSpeakerModeStereo;
    m_Drivers.push_back(fallback);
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
