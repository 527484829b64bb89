#pragma once
// The argument exceptions of the transport module, in the forms its checks
// raise them.
#include <string>

namespace QuarnEngine::Networking
{
// ArgumentOutOfRangeException of the one-argument form: the text is the
// parameter name, and the message ends with it.
[[noreturn]] void PYLNRaiseOutOfRange(const std::string& text);
// ArgumentOutOfRangeException with a parameter name and a message.
[[noreturn]] void PYLNRaiseOutOfRange(const char* parameter, const char* message);
[[noreturn]] void PYLNRaiseArgumentNull(const char* parameter);
[[noreturn]] void PYLNRaiseArgument(const std::string& message);
[[noreturn]] void PYLNRaiseInvalidOperation(const std::string& message);
} // namespace QuarnEngine::Networking
