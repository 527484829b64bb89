#pragma once
// The one-byte error every transport operation reports.
#include <cstdint>

enum class NetworkError : uint8_t
{
    Ok = 0,
    WrongHost = 1,
    WrongConnection = 2,
    WrongChannel = 3,
    NoResources = 4,
    BadMessage = 5,
    Timeout = 6,
    MessageTooLong = 7,
    WrongOperation = 8,
    VersionMismatch = 9,
    CrcMismatch = 10,
};
