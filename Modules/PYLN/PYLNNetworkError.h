#pragma once
// The one-byte error every transport operation reports, and the kinds of
// event the receive operations give.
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

enum class NetworkEventType : int32_t
{
    DataEvent = 0,
    ConnectEvent = 1,
    DisconnectEvent = 2,
    NoEvent = 3,
    BroadcastEvent = 4,
};
