#pragma once
// A fresh audio manager in slot 3 over the no-sound output, with the
// output's failure injection and the virtual clock reset for each test.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/Output/Null/NullOutputFaults.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/ObjectModelTestSupport.h"

class AudioManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetShellClockForTests();
        SetKitAutomaticOutput(false, nullptr);
        m_Faults = KitOutputFaults();
        SetKitOutputFaults(&m_Faults);
        m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset();
        SetManagerAtIndex(kManagerAudioManager, m_Manager);
    }
    void TearDown() override
    {
        if (m_Manager)
            DestroySingleObject(m_Manager);
        SetManagerAtIndex(kManagerAudioManager, nullptr);
        SetKitOutputFaults(nullptr);
        ResetCommandLineForTests();
        ResetShellClockForTests();
        ObjectModelTest::TearDown();
    }
    AudioManager& Manager() { return *m_Manager; }
    // The settings applied as after a load.
    void Awake() { m_Manager->AwakeFromLoad(0); }

    KitOutputFaults m_Faults;
    AudioManager* m_Manager = nullptr;
};
