#pragma once
// The platform's input-system back end started on an empty input backend,
// a 320 x 480 point main view on a 640 x 960 pixel screen, and the records
// the devices queued on the main thread.
#include <cstring>
#include <vector>
#include "Modules/Input/InputBackend.h"
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellView.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "tests/PlatformDependent/iPhonePlayer/LegacyInputTestSupport.h"

namespace NewInputTests
{
template <class T>
T ReadNewInputField(const std::vector<uint8_t>& record, size_t offset)
{
    T value;
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

// Every record queued on the main thread, oldest first (nothing reads them here).
inline std::vector<std::vector<uint8_t>> QueuedNewInputRecords()
{
    const InputMainThreadEvents events = GetInputMainThreadEvents();
    std::vector<std::vector<uint8_t>> records;
    size_t offset = 0;
    for (int32_t i = 0; i < events.eventCount; ++i)
    {
        uint16_t size;
        std::memcpy(&size, events.data + offset + 4, 2);
        records.emplace_back(events.data + offset, events.data + offset + size);
        offset += RoundUpInputEventSize(size);
    }
    return records;
}

class NewInputTest : public LegacyInputTest
{
protected:
    void SetUp() override
    {
        LegacyInputTest::SetUp();
        GetScreenManager().SetResolution(640, 960);
        m_View.SetBounds(320.0, 480.0);
        ShellSetTouchView(&m_View);
        ShellDisconnectAllGameControllers();
        ResetShellMotion();
        ResetInputBackendForTests();
    }
    void TearDown() override
    {
        DestroyNewInputBackend();
        ShellDisconnectAllGameControllers();
        ResetShellMotion();
        ResetInputBackendForTests();
        ShellSetTouchView(nullptr);
        LegacyInputTest::TearDown();
    }
    // The records queued since the last call.
    std::vector<std::vector<uint8_t>> Take()
    {
        std::vector<std::vector<uint8_t>> all = QueuedNewInputRecords();
        std::vector<std::vector<uint8_t>> fresh(all.begin() + long(m_Seen), all.end());
        m_Seen = all.size();
        return fresh;
    }
    NewInputBackend& Start()
    {
        EXPECT_TRUE(CreateNewInputBackend());
        return *GetNewInputBackend();
    }

    ShellView m_View;
    size_t m_Seen = 0;
};
} // namespace NewInputTests
