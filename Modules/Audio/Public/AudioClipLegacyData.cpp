/*
 * Works out which of the kit's sound types a URL or extension names and holds the lock for queued
 * movie PCM. The text from AudioURLExtension can go to AudioSoundTypeOfExtension, and the two
 * predicates judge the type that comes out.
 */
#include "Modules/Audio/Public/AudioClipLegacyData.h"
#include <cctype>
#include <cstring>
#include "Runtime/Threads/Mutex.h"

std::string AudioURLExtension(const char* url)
{
    if (url == nullptr)
        return std::string();
    const char* slash = std::strrchr(url, '/');
    // Starting at the last slash keeps a dot in an earlier path part from counting: "a.b/clip"
    // gives an empty text and "dir/Song.OGG" gives "ogg".
    const char* dot = std::strrchr(slash ? slash : url, '.');
    if (dot == nullptr)
        return std::string();
    std::string extension(dot + 1);
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

int32_t AudioSoundTypeOfExtension(const std::string& extension)
{
    struct Entry
    {
        const char* extension;
        int32_t type;
    };
    static const Entry kEntries[] = {
        {"ogg", kAudioSoundTypeOggVorbis}, {"mp2", kAudioSoundTypeMPEG}, {"mp3", kAudioSoundTypeMPEG}, {"wav", kAudioSoundTypeWAV},
        {"it", kAudioSoundTypeIT},         {"xm", kAudioSoundTypeXM},    {"s3m", kAudioSoundTypeS3M},   {"mod", kAudioSoundTypeMOD},
    };
    std::string lower(extension);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Entry& entry : kEntries)
        if (lower == entry.extension)
            return entry.type;
    return kAudioSoundTypeUnknown;
}

bool IsSupportedStreamType(const std::string& extension)
{
    const int32_t type = AudioSoundTypeOfExtension(extension);
    // "mp2" and "mp3" do map to a type, yet are refused here.
    return type != kAudioSoundTypeUnknown && type != kAudioSoundTypeMPEG;
}

bool IsTrackerSoundType(int32_t soundType)
{
    return soundType == kAudioSoundTypeIT || soundType == kAudioSoundTypeMOD || soundType == kAudioSoundTypeS3M ||
           soundType == kAudioSoundTypeXM;
}

Mutex& AudioQueuedDataMutex()
{
    static Mutex mutex;
    return mutex;
}
