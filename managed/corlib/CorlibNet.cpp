// System.Convert's Base64 over the engine's codec, IP addresses, end points
// and their serialized socket addresses, and the TCP client.
#include "managed/corlib/CorlibNet.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Base64.h"

using System::Net::EndPoint;
using System::Net::IPAddress;
using System::Net::IPEndPoint;
using System::Net::SocketAddress;
using System::Net::Sockets::SocketException;
using System::Net::Sockets::TcpClient;

namespace
{
using ByteArray = KavexArrayOf<uint8_t>;

// Implements Base64 conversion, IP addresses and end points with their serialized form, and a TCP
// client over non-blocking POSIX sockets. IPAddress::Parse makes the address an IPEndPoint holds,
// and serializing the end point flattens both into a SocketAddress. A connect runs through
// BeginConnect, WaitForConnect and EndConnect in that order; they share m_Handle and m_Connected,
// and Close resets both. Failures leave as managed exceptions, so native resources have to be
// released before a raise.
ByteArray* NewByteArray(size_t count)
{
    return static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, count));
}

// The class comes from the slot belonging to T. Callers fill the fields or call ctor themselves,
// as the New functions below do.
template <class T>
T* NewObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Runs the object's override of the declared method; what it throws goes on.
KavexObject* InvokeVirtual(KavexObject* self, KavexMethod* declared)
{
    KavexObject* exception = nullptr;
    // The null argument list fits only methods without parameters, which is what DeclaredMethod
    // looks for.
    KavexObject* result = KavexRuntimeInvoke(KavexObjectGetVirtualMethod(self, declared), self, nullptr, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}

// The method the class itself declares with that name and no parameters.
KavexMethod* DeclaredMethod(KavexClass* klass, const char* name)
{
    // Starts the walk at the first method; KavexClassGetMethods advances it and returns null at
    // the end.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == 0)
            return method;
    }
    return nullptr;
}

// The code is an errno value: it supplies the message through strerror and is kept in m_ErrorCode
// for scripts.
[[noreturn]] void RaiseSocketError(int32_t code)
{
    KavexObject* exception = KavexExceptionFromNameMessage(KavexFindImage(kCorlibImage), "System.Net.Sockets", "SocketException", strerror(code));
    if (!exception)
        KavexRaiseOutOfMemory();
    // Must precede the raise, which does not return.
    static_cast<SocketException*>(exception)->m_ErrorCode = code;
    KavexRaiseException(exception);
}

// Adds no fields, because IPEndPoint::New casts a plain IPEndPoint object to this type.
struct IPEndPointMembers : IPEndPoint
{
    // Runs for native creation through New as well, so both paths get the same checks. Afterwards
    // m_Address is not null, which GetAddressFamily and DoSerialize rely on.
    void ctor(IPAddress* address, int32_t port)
    {
        if (!address)
            KavexRaiseException(KavexGetArgumentNullException("address"));
        if (port < 0 || port > 65535)
            CorlibRaise("ArgumentOutOfRangeException", "port");
        // A reference stored in a managed object goes through the barrier so that the garbage
        // collector learns of it; the port is a plain number.
        KavexGCWriteBarrier(&m_Address, address);
        m_Port = port;
    }
    int32_t GetAddressFamily() { return m_Address->m_Family; }
    // {16, 2, port, IPv4, 8 zero bytes} or {28, 30, port, flow, IPv6, scope}.
    SocketAddress* DoSerialize()
    {
        const bool v6 = m_Address->m_Family == System::Net::kAddressFamilyInterNetworkV6;
        SocketAddress* address = SocketAddress::New(m_Address->m_Family, v6 ? 28 : 16);
        uint8_t* bytes = address->m_Buffer->Data();
        bytes[0] = uint8_t(address->m_Size);
        // The serialized numbering differs from m_Family for IPv6: 30 here, 23 there.
        // SocketAddress::get_Family maps it back.
        bytes[1] = v6 ? System::Net::kSerializedFamilyIPv6 : System::Net::kSerializedFamilyIPv4;
        // High byte first: port 8080 is 0x1F90 and becomes 0x1F, 0x90.
        bytes[2] = uint8_t(m_Port >> 8);
        bytes[3] = uint8_t(m_Port);
        // IPv6 starts at 8, after the four flow bytes, and ends at 24, leaving four for the scope.
        // Flow, scope and the IPv4 padding are not written here and keep the new array's contents.
        memcpy(bytes + (v6 ? 8 : 4), m_Address->m_Bytes->Data(), v6 ? 16 : 4);
        return address;
    }
};

struct TcpClientMembers : TcpClient
{
    // 0 is a valid descriptor, so "no socket" has to be -1; otherwise Close would close descriptor
    // 0.
    void ctor() { m_Handle = -1; }
    // Releases the socket of a client that was dropped without Close; after an explicit Close it
    // finds -1 and closes nothing.
    void Finalize() { Close(); }
};
} // namespace

KavexString* System::Convert::ToBase64String(KavexArrayOf<uint8_t>* bytes)
{
    if (!bytes)
        KavexRaiseException(KavexGetArgumentNullException("inArray"));
    // The first call has no output buffer and only supplies the size; the second writes the text.
    std::string text(Base64Encode(nullptr, bytes->Length(), nullptr), '\0');
    Base64Encode(bytes->Data(), bytes->Length(), text.data());
    return CorlibStringFromUTF8(text);
}

KavexArrayOf<uint8_t>* System::Convert::FromBase64String(KavexString* text)
{
    if (!text)
        KavexRaiseException(KavexGetArgumentNullException("s"));
    const std::string utf8 = CorlibStringToUTF8(text);
    const size_t size = Base64Decode(utf8.data(), utf8.size(), nullptr, 0);
    // A decoded size of 0 is ambiguous: empty or whitespace-only text is valid and gives an empty
    // array, while any other text with that size raises FormatException.
    bool blank = true;
    for (char c : utf8)
        blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (size == 0 && !blank)
        CorlibRaise("FormatException", "The input is not a valid Base-64 string");
    ByteArray* bytes = NewByteArray(size);
    if (size)
        Base64Decode(utf8.data(), utf8.size(), bytes->Data(), size);
    return bytes;
}

// The caller must write the length and family bytes into the buffer, as DoSerialize does;
// get_Family reads the family from there.
SocketAddress* SocketAddress::New(int32_t, int32_t size)
{
    SocketAddress* address = NewObject<SocketAddress>();
    KavexGCWriteBarrier(&address->m_Buffer, NewByteArray(size_t(size)));
    address->m_Size = size;
    return address;
}

// For an IPv4 address of size 16, offsets 0 to 15 are valid.
uint8_t SocketAddress::get_Item(int32_t offset)
{
    if (offset < 0 || offset >= m_Size)
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the socket address.");
    return (*m_Buffer)[offset];
}

// Whatever is not marked 30 in byte 1 counts as IPv4, including a buffer too short to have that
// byte.
int32_t SocketAddress::get_Family()
{
    return m_Size > 1 && (*m_Buffer)[1] == System::Net::kSerializedFamilyIPv6 ? System::Net::kAddressFamilyInterNetworkV6
                                                                           : System::Net::kAddressFamilyInterNetwork;
}

IPAddress* IPAddress::Parse(KavexString* text)
{
    if (!text)
        KavexRaiseException(KavexGetArgumentNullException("ipString"));
    const std::string utf8 = CorlibStringToUTF8(text);
    uint8_t bytes[16] = {};
    IPAddress* address = NewObject<IPAddress>();
    if (inet_pton(AF_INET, utf8.c_str(), bytes) == 1)
    {
        address->m_Family = System::Net::kAddressFamilyInterNetwork;
        KavexGCWriteBarrier(&address->m_Bytes, NewByteArray(4));
    }
    else if (inet_pton(AF_INET6, utf8.c_str(), bytes) == 1)
    {
        address->m_Family = System::Net::kAddressFamilyInterNetworkV6;
        KavexGCWriteBarrier(&address->m_Bytes, NewByteArray(16));
    }
    else
        CorlibRaise("FormatException", "An invalid IP address was specified.");
    // The array's length, 4 or 16, limits the copy; inet_pton already delivers network order.
    memcpy(address->m_Bytes->Data(), bytes, address->m_Bytes->Length());
    return address;
}

int32_t EndPoint::get_AddressFamily()
{
    // Looked up once, on the first call, under the name EndPoint's class block registers; the two
    // names must stay equal.
    static KavexMethod* declared = DeclaredMethod(gKavexClassSlot<EndPoint>, "get_AddressFamily");
    KavexObject* result = InvokeVirtual(this, declared);
    // The invoke returns the number as a boxed object, so it is unboxed here; no result reads as
    // 0.
    return result ? *static_cast<const int32_t*>(KavexObjectUnbox(result)) : 0;
}

SocketAddress* EndPoint::Serialize()
{
    static KavexMethod* declared = DeclaredMethod(gKavexClassSlot<EndPoint>, "Serialize");
    return static_cast<SocketAddress*>(InvokeVirtual(this, declared));
}

IPEndPoint* IPEndPoint::New(IPAddress* address, int32_t port)
{
    IPEndPoint* endPoint = NewObject<IPEndPoint>();
    static_cast<IPEndPointMembers*>(endPoint)->ctor(address, port);
    return endPoint;
}

TcpClient* TcpClient::New()
{
    TcpClient* client = NewObject<TcpClient>();
    static_cast<TcpClientMembers*>(client)->ctor();
    return client;
}

void TcpClient::BeginConnect(KavexString* host, int32_t port)
{
    if (!host)
        KavexRaiseException(KavexGetArgumentNullException("host"));
    if (port < 0 || port > 65535)
        CorlibRaise("ArgumentOutOfRangeException", "port");
    // Drops an earlier connection so the client can be reused. The argument checks come first, so
    // a bad argument leaves that connection alone.
    Close();
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const std::string name = CorlibStringToUTF8(host);
    const std::string service = std::to_string(port);
    // Resolver failures have their own codes, not errno values, so each is reported as
    // EHOSTUNREACH. The lookup itself blocks; only the connect does not.
    if (getaddrinfo(name.c_str(), service.c_str(), &hints, &results) != 0 || !results)
        RaiseSocketError(EHOSTUNREACH);
    // The first address is tried: the probe asks about one host and port.
    const int handle = socket(results->ai_family, results->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, results->ai_protocol);
    if (handle < 0)
    {
        // Saved first, because freeaddrinfo may change errno.
        const int code = errno;
        freeaddrinfo(results);
        RaiseSocketError(code);
    }
    const int connected = connect(handle, results->ai_addr, results->ai_addrlen);
    const int code = errno;
    freeaddrinfo(results);
    // Stored before the outcome is checked, so that Close can release it on failure.
    m_Handle = handle;
    m_Connected = connected == 0;
    // EINPROGRESS is the usual result of a non-blocking connect: m_Connected stays false until
    // EndConnect. An immediate success sets it already.
    if (connected != 0 && code != EINPROGRESS)
    {
        Close();
        RaiseSocketError(code);
    }
}

bool TcpClient::WaitForConnect(int32_t milliseconds)
{
    if (m_Handle < 0)
        return false;
    if (m_Connected)
        return true;
    // A socket turns writable when its connect succeeds, and poll also reports errors, so a result
    // of 1 means finished, not connected.
    pollfd entry = {m_Handle, POLLOUT, 0};
    // poll would wait forever on a negative time, so that becomes 0, a plain check. Timeout and
    // poll failure both give false.
    return poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds) == 1;
}

void TcpClient::EndConnect()
{
    if (m_Handle < 0)
        RaiseSocketError(ENOTCONN);
    int error = 0;
    socklen_t length = sizeof(error);
    // SO_ERROR holds the connect's result, 0 for success. It also reads 0 while the connect is
    // still running, so call this only after WaitForConnect returned true.
    if (getsockopt(m_Handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    // The socket stays open after this raise, until Close, Finalize or the next BeginConnect.
    if (error != 0)
        RaiseSocketError(error);
    m_Connected = true;
}

// Can be called repeatedly: the handle becomes -1, so a descriptor is closed only once.
void TcpClient::Close()
{
    if (m_Handle >= 0)
        close(m_Handle);
    m_Handle = -1;
    m_Connected = false;
}

// Abstract and sealed together make a static class: it can be neither instantiated nor derived
// from.
KX_CLASS(kCorlibImage, "System", "Convert", System::Convert, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&Self::ToBase64String>("ToBase64String");
    kx.StaticMethod<&Self::FromBase64String>("FromBase64String");
KX_END()

KX_CLASS(kCorlibImage, "System.Net", "SocketAddress", SocketAddress, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
    kx.Method<&Self::get_Size>("get_Size");
    kx.Method<&Self::get_Item>("get_Item");
    kx.Method<&Self::get_Family>("get_Family");
KX_END()

KX_CLASS(kCorlibImage, "System.Net", "IPAddress", IPAddress, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Family", &Self::m_Family, kKavexFieldPrivate);
    kx.Field("m_Bytes", &Self::m_Bytes, kKavexFieldPrivate);
    kx.StaticMethod<&Self::Parse>("Parse");
KX_END()

KX_CLASS(kCorlibImage, "System.Net", "EndPoint", EndPoint, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    // Declares the slots only. EndPoint's C++ methods of these names look them up and run the
    // object's override.
    kx.Abstract<int32_t()>("get_AddressFamily");
    kx.Abstract<SocketAddress*()>("Serialize");
KX_END()

KX_CLASS(kCorlibImage, "System.Net", "IPEndPoint", IPEndPoint, EndPoint)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Address", &Self::m_Address, kKavexFieldPrivate);
    kx.Field("m_Port", &Self::m_Port, kKavexFieldPrivate);
    kx.Method<&IPEndPointMembers::ctor>(".ctor");
    // Must carry the name of the abstract slot. Registering the inherited C++ get_AddressFamily
    // here instead would make it dispatch to itself without end.
    kx.Method<&IPEndPointMembers::GetAddressFamily>("get_AddressFamily", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&IPEndPointMembers::DoSerialize>("Serialize", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System.Net.Sockets", "SocketException", SocketException, KavexException)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_ErrorCode", &Self::m_ErrorCode, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCorlibImage, "System.Net.Sockets", "TcpClient", TcpClient, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    kx.Field("m_Connected", &Self::m_Connected, kKavexFieldPrivate);
    kx.Method<&TcpClientMembers::ctor>(".ctor");
    kx.Method<&Self::BeginConnect>("BeginConnect");
    kx.Method<&Self::WaitForConnect>("WaitForConnect");
    kx.Method<&Self::EndConnect>("EndConnect");
    kx.Method<&Self::Close>("Close");
    // The same body as Close, under the name IDisposable expects.
    kx.Method<&Self::Close>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TcpClientMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()
