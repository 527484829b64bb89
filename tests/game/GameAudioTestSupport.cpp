/*
 * Brings up an audio manager over a temporary current folder that holds a tone bank, and hands out
 * clips on that bank. The constructor makes the folder current before it writes the bank, so the
 * clips can name the bank by its bare file name. The destructor closes the kit first, then
 * destroys the clips, the manager and the read manager, and only then restores the old folder and
 * removes the temporary one.
 */
#include "tests/game/GameAudioTestSupport.h"
#include <unistd.h>
#include <string>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GameAudioTestSupportDetail
{
constexpr const char* kGameToneFile = "tone.resS";
}

GameTestAudio::GameTestAudio()
{
    ResetShellClockForTests();
    SetKitAutomaticOutput(false, nullptr);
    // The process id keeps test processes that run at the same time out of each other's folder.
    m_Folder = std::filesystem::temp_directory_path() / ("quarn-game-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_Folder);
    m_OldFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_Folder);
    m_BankSize = WriteAudioToneBank(m_Folder / GameAudioTestSupportDetail::kGameToneFile);
    CreateAsyncReadManager();
    m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
    m_Manager->Reset();
    SetManagerAtIndex(kManagerAudioManager, m_Manager);
    m_Manager->InitKit(0);
}

GameTestAudio::~GameTestAudio()
{
    m_Manager->CloseKit();
    for (AudioClip* clip : m_Clips)
        DestroySingleObject(clip);
    DestroySingleObject(m_Manager);
    SetManagerAtIndex(kManagerAudioManager, nullptr);
    DestroyAsyncReadManager();
    std::filesystem::current_path(m_OldFolder);
    std::filesystem::remove_all(m_Folder);
    ResetShellClockForTests();
}

AudioClip* GameTestAudio::ToneClip()
{
    AudioClip* clip = NewRegisteredObject<AudioClip>();
    SetAudioToneClip(*clip, GameAudioTestSupportDetail::kGameToneFile, m_BankSize);
    // Kept so the destructor can destroy the clip; callers must not do it themselves.
    m_Clips.push_back(clip);
    return clip;
}
