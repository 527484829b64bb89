#pragma once
// What the base class library offers of networking: Base64 conversion
// (System.Convert), IP addresses and end points with their serialized socket
// addresses (System.Net), and a TCP client whose connect runs without
// blocking and is waited for with a time limit (System.Net.Sockets).
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"

namespace System
{
struct Convert : KavexObject
{
    static KavexString* ToBase64String(KavexArrayOf<uint8_t>* bytes);
    // Text outside the alphabet raises System.FormatException.
    static KavexArrayOf<uint8_t>* FromBase64String(KavexString* text);
};
} // namespace System

namespace System::Net
{
// The address families as scripts name them.
enum AddressFamily : int32_t
{
    kAddressFamilyInterNetwork = 2,
    kAddressFamilyInterNetworkV6 = 23,
};
// The family byte of a serialized socket address.
constexpr uint8_t kSerializedFamilyIPv4 = 2;
constexpr uint8_t kSerializedFamilyIPv6 = 30;

// A serialized socket address: {length, family, port (big-endian), address...}.
struct SocketAddress : KavexObject
{
    KavexArrayOf<uint8_t>* m_Buffer;
    int32_t m_Size;

    static SocketAddress* New(int32_t family, int32_t size);
    int32_t get_Size() { return m_Size; }
    uint8_t get_Item(int32_t offset);
    int32_t get_Family();
};

struct IPAddress : KavexObject
{
    int32_t m_Family;
    KavexArrayOf<uint8_t>* m_Bytes; // 4 or 16, network order

    // A numeric IPv4 or IPv6 text; anything else raises System.FormatException.
    static IPAddress* Parse(KavexString* text);
};

struct EndPoint : KavexObject
{
    // Virtual: the family and the serialized form of the end point.
    int32_t get_AddressFamily();
    SocketAddress* Serialize();
};

struct IPEndPoint : EndPoint
{
    IPAddress* m_Address;
    int32_t m_Port;

    static IPEndPoint* New(IPAddress* address, int32_t port);
};
} // namespace System::Net

namespace System::Net::Sockets
{
struct SocketException : System::Exception
{
    int32_t m_ErrorCode;
};

struct TcpClient : KavexObject
{
    int32_t m_Handle; // -1 for none
    bool m_Connected;

    static TcpClient* New();
    // Resolves the host and starts connecting; a failure raises SocketException.
    void BeginConnect(KavexString* host, int32_t port);
    // Whether the connect finished (either way) within the time.
    bool WaitForConnect(int32_t milliseconds);
    // The connect's outcome: a refusal raises SocketException.
    void EndConnect();
    void Close();
};
} // namespace System::Net::Sockets
