#pragma once
// A thin layer over the system's BSD sockets for the network transport: UDP
// sockets, binding a host's socket dual-stack, numeric address texts to socket
// addresses and back, the device's IPv4 broadcast addresses, waiting for
// readable sockets, and the classes of socket errors. Nothing here resolves
// host names: address texts must be numeric.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct sockaddr;

class Socket
{
public:
    // Creates the system socket; a failure is logged and leaves the handle -1.
    Socket(int32_t family, int32_t type, int32_t protocol);
    // Closes the handle.
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int32_t GetHandle() const { return m_Handle; }
    bool IsValid() const { return m_Handle >= 0; }

protected:
    // Takes an existing handle (-1 for none).
    explicit Socket(int32_t handle) : m_Handle(handle) {}

    int32_t m_Handle = -1;
    // Or-ed into every send: no broken-pipe signal.
    int32_t m_SendFlags = 0;
    // Or-ed into every receive.
    int32_t m_ReceiveFlags = 0;
};

class UdpSocket : public Socket
{
public:
    // A blocking IPv4 datagram socket of its own (the broadcast sender's).
    UdpSocket();
    // Wraps a handle and switches it to non-blocking; the socket owns the
    // handle unless it is -1. A handle that cannot be made non-blocking is
    // closed and the socket is left without one.
    explicit UdpSocket(int32_t handle);
    // Closes the handle only when owned.
    ~UdpSocket() override;

    // Bytes sent, or -1 with the error number left for the classifiers below.
    // Without an address the socket must be connected.
    int64_t SendTo(const void* data, size_t length, const sockaddr* address, uint32_t addressLength);
    // Bytes received, or -1 (the error number is left as above); the sender's
    // address is written when a buffer is given, with its length through the
    // in/out length.
    int64_t RecvFrom(void* buffer, size_t size, sockaddr* address, uint32_t* addressLength);
    // Closes the handle when owned; the socket owns nothing afterwards.
    void Close();
    bool SetBroadcast();
    // Asks for a receive buffer of at least the given size and reads the size
    // back (the system doubles the request and caps it); false when the system
    // refuses or gives less than asked.
    bool SetReceiveBufferSize(int32_t bytes);
    // The receive buffer size the system reports, -1 when it cannot be read.
    int32_t GetReceiveBufferSize() const;

    bool OwnsHandle() const { return m_OwnsHandle; }
    // IPv4 or IPv6; 0 until the owner sets it after binding.
    int32_t GetFamily() const { return m_Family; }
    void SetFamily(int32_t family) { m_Family = family; }

private:
    bool m_OwnsHandle = false;
    int32_t m_Family = 0;
};

// A bound UDP socket for the address text (null: any local address) and port,
// preferring a dual-stack IPv6 socket that also accepts IPv4; the chosen
// family is written through the pointer. -1 when none can be created or bound.
int32_t CreateBoundUdpSocket(const char* address, uint16_t port, int32_t* family);
// A socket handle with close-on-exec; -1 on failure (nothing is logged).
int32_t CreateSocketHandle(int32_t family, int32_t type, int32_t protocol);
// The socket address of a numeric address text for the family (IPv6 also
// takes an IPv4 text, as its IPv4-mapped form), zero-filled over the buffer
// and copied into it; its length, or -1.
int32_t ResolveNumericAddress(const char* address, uint16_t port, void* buffer, uint32_t bufferLength, int32_t family);
// The IPv6 socket address (IPv4-mapped) of a dotted IPv4 text and port; -1
// after an error entry for a text that is not an IPv4 address or names no
// host (0.0.0.0, 255.255.255.255).
int32_t Ipv4TextToIpv6Address(const char* address, uint16_t port, void* buffer, uint32_t bufferLength);
// "host:port" with the numeric host; "xxxx:xx" when the address cannot be
// converted.
core::string AddressToText(const sockaddr* address, uint32_t length);
// The numeric host into the buffer and the port (-1 when it cannot be converted).
void AddressToHostAndPort(const sockaddr* address, uint32_t length, char* host, uint32_t hostSize, int32_t* port);
// The socket's local port, 0xFFFF when it cannot be read.
uint16_t GetSocketPort(int32_t handle);

// One interface as the broadcast listing sees it; addresses in network order.
struct NetworkInterfaceAddress
{
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    bool hasIPv4 = false;
    uint32_t address = 0;
    uint32_t netmask = 0;
};
// Hands every address of every interface to the visitor; false when the list
// cannot be read.
using NetworkInterfaceVisitor = void (*)(const NetworkInterfaceAddress& entry, void* userData);
using NetworkInterfaceSource = bool (*)(NetworkInterfaceVisitor visit, void* userData);
// Replaces the system's interface list (tests); null restores it.
void SetNetworkInterfaceSource(NetworkInterfaceSource source);

constexpr int32_t kMaxBroadcastAddresses = 16;
// The broadcast addresses (address OR NOT netmask, network order) of the
// interfaces that are up, not loopback, not point-to-point and have an IPv4
// address: each once, ascending by stored value, at most 16. The count, or -1
// when the interface list cannot be read.
int32_t GetBroadcastAddresses(uint32_t addresses[kMaxBroadcastAddresses]);

// Waits until one of the sockets is readable or the time runs out (-1: no
// limit); marks each readable one. The number readable, 0 on time-out, -1 on
// an error (interrupted included).
int32_t WaitForReadableSockets(const int32_t* handles, bool* readable, int32_t count, int32_t timeoutMs);

// The last error means the call would block (or was interrupted).
bool SocketWouldBlock();
// The last error leaves the socket usable (a datagram too large, a reset or an
// unreachable peer).
bool SocketErrorIsTransient();
int32_t LastSocketError();
