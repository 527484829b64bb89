#pragma once
// The optional audio kernel service: memory that belongs to the audio
// kernel's current context is freed through it. Nothing in this player
// installs one; tests do.

class IAudioExtension
{
public:
    virtual ~IAudioExtension() = default;
    // False when the calling context cannot free the memory.
    virtual bool FreeKernelMemory(void* memory) = 0;
};

// Null while no service is installed.
IAudioExtension* GetAudioExtensionInterface();
void SetAudioExtensionInterface(IAudioExtension* extension);
