#pragma once
// The sound layer's manager: shares loaded kit sounds between clips and
// channels. The audio manager makes it at every start of the kit and deletes
// it at every close; it holds nothing yet.
class SoundManager
{
public:
    SoundManager() = default;
    ~SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The per-frame update after the audio manager's.
    void Update() {}
};
