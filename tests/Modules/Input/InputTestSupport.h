#pragma once
// Shared pieces of the input backend tests: records built byte by byte, the
// managed handlers a test installs on NativeInputSystem, and a fixture that
// leaves the backend empty around each test.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputEventRecords.h"

namespace InputTests
{
// A record of that size with the header filled and zero payload.
std::vector<uint8_t> MakeInputRecord(uint32_t type, uint32_t size, uint16_t deviceId = 1, double time = 0.5);

template <class T>
T ReadInputField(const uint8_t* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

// The records of a handed-over (or kept) buffer, stepped by 4-rounded size.
std::vector<std::vector<uint8_t>> SplitInputRecords(const uint8_t* data, int32_t count);
std::vector<std::vector<uint8_t>> MainThreadInputRecords();

// What the installed handlers saw, in call order.
struct HandlerLog
{
    std::vector<std::string> calls; // "should 1", "before 1", "discovered 3 {...}", "update 1"
    std::vector<std::vector<uint8_t>> records; // every record handed to the update handler
    bool run = true;            // the should-run answer
    bool consume = true;        // the update handler sets the counts to 0
    std::vector<uint8_t>* replacement = nullptr; // handed back in place of the buffer
    int32_t replacementCount = 0;
    int32_t replacementBytes = 0;
};
HandlerLog& GetHandlerLog();

// Puts the test handlers in NativeInputSystem's fields; Clear empties them.
void InstallInputHandlers();
void ClearInputHandlers();

class InputBackendTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace InputTests
