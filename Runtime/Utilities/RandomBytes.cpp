/*
 * Reads random bytes from the operating system and shapes 16 of them into identifiers.
 * ReadRandomBytes tries the kernel call first and the device files after it; FillVersion4Uuid sets
 * the UUID bits and serves both CreateGUID and GenerateUuid. GenerateUuid returns nothing, so its
 * caller learns of a failure only from the log entry and the zeroed bytes.
 */
#include "Runtime/Utilities/RandomBytes.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/RandomBytes";

bool FillFromKernel(unsigned char* bytes, size_t size)
{
    size_t filled = 0;
    while (filled < size)
    {
        // The call may deliver fewer bytes than asked for, so each round continues at filled.
        const ssize_t result = getrandom(bytes + filled, size - filled, 0);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        filled += static_cast<size_t>(result);
    }
    return true;
}
}

bool ReadRandomBytes(void* buffer, size_t size)
{
    // Null with size 0 is accepted; the fill loop then does not run.
    if (!buffer && size)
        return false;
    if (FillFromKernel(static_cast<unsigned char*>(buffer), size))
        return true;
    // The fallback starts again at the beginning of the buffer, whatever getrandom had already
    // filled.
    int descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        descriptor = open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const ssize_t result = read(descriptor, buffer, size);
    close(descriptor);
    // The sign is tested first, because the cast would turn -1 into a huge size.
    return result >= 0 && static_cast<size_t>(result) == size;
}

namespace
{
bool FillVersion4Uuid(unsigned char (&bytes)[16], const char* caller)
{
    if (!ReadRandomBytes(bytes, sizeof(bytes)))
    {
        char message[128];
        snprintf(message, sizeof(message), "%s: no random source is available", caller);
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        memset(bytes, 0, sizeof(bytes));
        return false;
    }
    // Each mask clears the field before it is set: 0xFF becomes 0x4F here and 0xBF in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant 1
    return true;
}
}

GUID CreateGUID()
{
    unsigned char bytes[16];
    if (!FillVersion4Uuid(bytes, "CreateGUID"))
        return GUID();
    GUID guid;
    memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

void GenerateUuid(uint8_t (&uuid)[16])
{
    FillVersion4Uuid(uuid, "GenerateUuid");
}

core::string UuidToHexString(const uint8_t (&uuid)[16])
{
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = kDigits[uuid[i] & 0x0F];
        text[i * 2 + 1] = kDigits[uuid[i] >> 4];
    }
    // The text has no terminating NUL, so the length must be passed.
    return core::string(text, sizeof(text));
}
