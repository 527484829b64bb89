#pragma once
// Game scripts that play sounds run over a started audio manager (no-sound
// output) with tone clips from a bank in a temporary current folder. Made in
// a fixture's SetUp after the object model, destroyed before it ends.
#include <filesystem>
#include <vector>

class AudioClip;
class AudioManager;

class GameTestAudio
{
public:
    GameTestAudio();
    ~GameTestAudio();
    GameTestAudio(const GameTestAudio&) = delete;
    GameTestAudio& operator=(const GameTestAudio&) = delete;

    AudioClip* ToneClip();
    AudioManager& Manager() { return *m_Manager; }

private:
    std::filesystem::path m_Folder, m_OldFolder;
    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
    uint64_t m_BankSize = 0;
};
