#include "Modules/Audio/Public/sound/SoundUserData.h"
#include <cstring>
#include "Runtime/Utilities/Crc32.h"

const char* const kSoundUserDataInstanceText =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char* const kSoundUserDataChannelText = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

uint32_t SoundUserDataTagOf(const char* typeText)
{
    uint32_t state = Crc32Init();
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(typeText);
    Crc32Update(state, begin, begin + std::strlen(typeText));
    return ~Crc32Finish(state);
}

uint32_t SoundUserDataInstanceTag()
{
    static const uint32_t tag = SoundUserDataTagOf(kSoundUserDataInstanceText);
    return tag;
}

uint32_t SoundUserDataChannelTag()
{
    static const uint32_t tag = SoundUserDataTagOf(kSoundUserDataChannelText);
    return tag;
}

void* SoundUserDataObject(const void* userData, uint32_t expectedTag)
{
    if (userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* data = static_cast<const SoundUserDataGeneric*>(userData);
    return data->tag == expectedTag ? data->object : nullptr;
}
