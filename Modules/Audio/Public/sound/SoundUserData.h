#pragma once
// The user data attached to kit sounds and channels: a type tag, the engine
// object and its type text. Kit callbacks accept it only when the tag is the
// one of the type they expect; the tag is the complemented CRC-32 of the
// type text, so both sides compute it without a shared registry.
#include <cstdint>

struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* typeString = nullptr;
};

// The type texts the tags are computed from.
extern const char* const kSoundUserDataInstanceText;
extern const char* const kSoundUserDataChannelText;

// The complemented CRC-32 of a type text (computed once per text by the callers below).
uint32_t SoundUserDataTagOf(const char* typeText);
uint32_t SoundUserDataInstanceTag();
uint32_t SoundUserDataChannelTag();

// The object behind user data when its tag is the expected one, else null.
void* SoundUserDataObject(const void* userData, uint32_t expectedTag);
