#pragma once
// Calls of the networking package as scripts make them, inside the test
// domain, so raised errors come back as exception names and messages.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkingTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace NetworkingTests
{
namespace Net = QuarnEngine::Networking;

// The exception's class name and message ("" when none), after running the
// body under the runtime's invoke, as a script's call would.
struct Raised
{
    std::string exception;
    std::string message;
};
Raised RunManaged(const std::function<void()>& body);

inline Net::ByteArray* Bytes(size_t length, uint8_t fill = 0)
{
    auto* array = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
    if (length)
        memset(array->Data(), fill, length);
    return array;
}

class NetworkingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        Net::LogFilter::set_currentLogLevel(2);
    }
    void TearDown() override { Net::LogFilter::set_currentLogLevel(2); }
};
} // namespace NetworkingTests
