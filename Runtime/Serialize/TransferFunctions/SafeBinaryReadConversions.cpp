#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
std::atomic<bool> gRegistered{false};

// "bool" is moved as its byte: stored data may hold any value in it.
struct StoredBool
{
    using Value = uint8_t;
};

template <class T>
struct Representation
{
    using Value = T;
};
template <>
struct Representation<StoredBool>
{
    using Value = uint8_t;
};

template <class Stored>
typename Representation<Stored>::Value ReadStored(SafeBinaryRead& transfer)
{
    typename Representation<Stored>::Value value{};
    transfer.ReadStoredValue(&value, sizeof(value));
    return value;
}

template <class Running>
void WriteRunning(void* data, const Running& value)
{
    std::memcpy(data, &value, sizeof(value));
}

template <class Stored, class Running>
bool ConvertFloatingPoint(void* data, SafeBinaryRead& transfer)
{
    WriteRunning(data, static_cast<Running>(ReadStored<Stored>(transfer)));
    return true;
}

// Signed stored types are sign-extended, unsigned ones and bools
// zero-extended; the result is truncated to the running width. A running bool
// takes 1 for any non-zero value, except from a stored bool, whose byte is
// copied as it is.
template <class Stored, class Running>
bool ConvertInteger(void* data, SafeBinaryRead& transfer)
{
    const auto stored = ReadStored<Stored>(transfer);
    if constexpr (std::is_same_v<Running, StoredBool>)
    {
        const uint8_t byte = std::is_same_v<Stored, StoredBool> ? static_cast<uint8_t>(stored) : static_cast<uint8_t>(stored != 0);
        WriteRunning(data, byte);
    }
    else
    {
        WriteRunning(data, static_cast<Running>(stored));
    }
    return true;
}

// The stored number is a persistent class id; all ones of its width is null.
template <class Stored>
bool ConvertClassID(void* data, SafeBinaryRead& transfer)
{
    const Stored stored = ReadStored<Stored>(transfer);
    const Type* type = nullptr;
    if (static_cast<std::make_unsigned_t<Stored>>(stored) != static_cast<std::make_unsigned_t<Stored>>(~std::make_unsigned_t<Stored>(0)))
        type = FindOrCreateStoredClassType(static_cast<int32_t>(stored));
    WriteRunning(data, type);
    return true;
}

template <class Stored>
void RegisterIntegerTargets(const char* storedName)
{
    SafeBinaryRead::RegisterConversion(storedName, "UInt64", &ConvertInteger<Stored, uint64_t>);
    SafeBinaryRead::RegisterConversion(storedName, "SInt64", &ConvertInteger<Stored, int64_t>);
    SafeBinaryRead::RegisterConversion(storedName, "int", &ConvertInteger<Stored, int32_t>);
    SafeBinaryRead::RegisterConversion(storedName, "unsigned int", &ConvertInteger<Stored, uint32_t>);
    SafeBinaryRead::RegisterConversion(storedName, "UInt16", &ConvertInteger<Stored, uint16_t>);
    SafeBinaryRead::RegisterConversion(storedName, "SInt16", &ConvertInteger<Stored, int16_t>);
    SafeBinaryRead::RegisterConversion(storedName, "UInt8", &ConvertInteger<Stored, uint8_t>);
    SafeBinaryRead::RegisterConversion(storedName, "SInt8", &ConvertInteger<Stored, int8_t>);
    SafeBinaryRead::RegisterConversion(storedName, "bool", &ConvertInteger<Stored, StoredBool>);
}
} // namespace

void RegisterSafeBinaryReadConversions()
{
    if (gRegistered.exchange(true))
        return;
    SafeBinaryRead::RegisterConversion("float", "double", &ConvertFloatingPoint<float, double>);
    SafeBinaryRead::RegisterConversion("double", "float", &ConvertFloatingPoint<double, float>);
    SafeBinaryRead::RegisterConversion("int", "float", &ConvertFloatingPoint<int32_t, float>);

    RegisterIntegerTargets<uint64_t>("UInt64");
    RegisterIntegerTargets<int32_t>("int");
    RegisterIntegerTargets<uint32_t>("unsigned int");
    RegisterIntegerTargets<uint16_t>("UInt16");
    RegisterIntegerTargets<int16_t>("SInt16");
    RegisterIntegerTargets<uint8_t>("UInt8");
    RegisterIntegerTargets<int8_t>("SInt8");
    RegisterIntegerTargets<StoredBool>("bool");

    SafeBinaryRead::RegisterConversion("SInt16", "Type*", &ConvertClassID<int16_t>);
    SafeBinaryRead::RegisterConversion("UInt16", "Type*", &ConvertClassID<uint16_t>);
    SafeBinaryRead::RegisterConversion("int", "Type*", &ConvertClassID<int32_t>);
    SafeBinaryRead::RegisterConversion("unsigned int", "Type*", &ConvertClassID<uint32_t>);
}

void ClearConversionsAtShutdown()
{
    SafeBinaryRead::ClearConversions();
    gRegistered.store(true);
}

void ResetSafeBinaryReadConversionsForTests()
{
    SafeBinaryRead::ClearConversions();
    gRegistered.store(false);
}
