#pragma once
// Message handlers that run a test's function, and framing helpers.
#include <functional>
#include <vector>
#include "managed/networking/PeerConnection.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

namespace NetworkingTests
{
using HandlerBody = std::function<void(Net::ReceivedMessage*)>;
// A handler delegate that calls the body (kept for the whole run).
Net::MessageHandler* HandlerCalling(HandlerBody body);

// The bytes of a framed message with the body the function writes.
std::vector<uint8_t> Framed(int16_t type, const std::function<void(Net::MessageWriter*)>& body);
Net::ByteArray* ArrayOf(const std::vector<uint8_t>& bytes, size_t spare = 0);
} // namespace NetworkingTests
