/*
 * Wraps UDP sockets and the address work around them: creating and binding handles, converting
 * addresses to and from text, finding broadcast addresses and waiting for input. Handles are plain
 * descriptors, with -1 for none, and a UdpSocket closes its handle only while it owns it. Sends
 * and receives report failure through errno, which the error queries at the end read, so call
 * those before anything else on the thread can change it.
 */
#include "Runtime/Network/Sockets.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Network/Sockets";

void LogSocketError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

void LogSocketCallError(const char* what, int32_t line)
{
    // Saved first, since strerror and Format may change errno.
    const int error = errno;
    LogSocketError(Format("Socket: %s, error: %s(%d)", what, strerror(error), error), line);
}

std::atomic<NetworkInterfaceSource> gNetworkInterfaceSource{nullptr};

// The system's interface list through getifaddrs.
bool VisitSystemInterfaces(NetworkInterfaceVisitor visit, void* userData)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        // A fresh record for each entry keeps one interface's IPv4 data out of the next. ifa_addr
        // can be null, hence the test before the family is read.
        NetworkInterfaceAddress record;
        record.up = (entry->ifa_flags & IFF_UP) != 0;
        record.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        record.pointToPoint = (entry->ifa_flags & IFF_POINTOPOINT) != 0;
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
        {
            record.hasIPv4 = true;
            record.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
            if (entry->ifa_netmask)
                record.netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        }
        visit(record, userData);
    }
    freeifaddrs(list);
    return true;
}

// The smallest distinct broadcast addresses seen so far, ascending.
struct BroadcastCollection
{
    uint32_t values[kMaxBroadcastAddresses];
    int32_t count = 0;
};

void CollectBroadcastAddress(const NetworkInterfaceAddress& entry, void* userData)
{
    if (!entry.up || entry.loopback || entry.pointToPoint || !entry.hasIPv4)
        return;
    BroadcastCollection& collection = *static_cast<BroadcastCollection*>(userData);
    // Sets the host bits: an address byte of 10 gives 255 under a mask byte of 0 and stays 10
    // under 255. The result keeps network byte order, and the sort compares the numbers as stored.
    const uint32_t value = entry.address | ~entry.netmask;
    int32_t at = 0;
    while (at < collection.count && collection.values[at] < value)
        ++at;
    if (at < collection.count && collection.values[at] == value)
        return;
    if (at == kMaxBroadcastAddresses)
        return;
    // When the array is full, kept is one below the capacity, so the shift drops the largest value
    // and stays in bounds.
    const int32_t kept = collection.count < kMaxBroadcastAddresses ? collection.count : kMaxBroadcastAddresses - 1;
    memmove(&collection.values[at + 1], &collection.values[at], sizeof(uint32_t) * size_t(kept - at));
    collection.values[at] = value;
    collection.count = kept + 1;
}

// The resolver's datagram addresses of the text and port; its status.
int QueryDatagramAddresses(const char* address, uint16_t port, int flags, int family, addrinfo** results)
{
    // Holds five digits and the terminator, enough for any 16-bit port. On status 0 the caller
    // must free the results.
    char portText[8];
    snprintf(portText, sizeof(portText), "%hu", port);
    addrinfo hints = {};
    hints.ai_flags = flags;
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    return getaddrinfo(address, portText, &hints, results);
}

// Switches an IPv6 socket to accept IPv4 as well.
bool SwitchToDualStack(int32_t handle)
{
    const int off = 0;
    // Must come before bind, as Linux refuses to change this option on a bound socket.
    if (setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) == 0)
        return true;
    LogSocketError("Cannot switch socket in dual mode", __LINE__);
    return false;
}

// A handle for the result, dual-stack for IPv6; -1 when it cannot be had.
int32_t HandleForAddress(const addrinfo& result)
{
    const int32_t handle = CreateSocketHandle(result.ai_family, result.ai_socktype, result.ai_protocol);
    if (handle < 0)
        return -1;
    if (result.ai_family == AF_INET6 && !SwitchToDualStack(handle))
    {
        close(handle);
        return -1;
    }
    return handle;
}
} // namespace

Socket::Socket(int32_t family, int32_t type, int32_t protocol)
{
    m_Handle = CreateSocketHandle(family, type, protocol);
    if (m_Handle < 0)
        LogSocketCallError("unable to create socket", __LINE__);
    // Linux has no per-socket broken-pipe option: every send asks for no signal.
    m_SendFlags = MSG_NOSIGNAL;
}

Socket::~Socket()
{
    if (m_Handle >= 0)
        close(m_Handle);
}

UdpSocket::UdpSocket() : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
{
    m_OwnsHandle = true;
    m_Family = AF_INET;
}

// Takes over the handle and makes it non-blocking, so a receive with nothing queued returns -1 and
// SocketWouldBlock answers true.
UdpSocket::UdpSocket(int32_t handle) : Socket(handle)
{
    m_SendFlags = MSG_NOSIGNAL;
    m_OwnsHandle = handle != -1;
    if (handle == -1)
        return;
    if (fcntl(handle, F_SETFL, O_NONBLOCK) == 0)
        return;
    LogSocketError("failed to set blocking mode", __LINE__);
    // Ownership has already passed, so a failure closes the handle too and the caller's copy must
    // not be used again.
    if (m_OwnsHandle)
        close(handle);
    ConsolePrintf("Error: cannot set socket in non block mode\n");
    m_OwnsHandle = false;
    m_Handle = -1;
}

// Runs before ~Socket, which closes any non-negative handle; clearing m_Handle keeps a handle that
// is not owned open.
UdpSocket::~UdpSocket()
{
    if (!m_OwnsHandle)
        m_Handle = -1;
}

// Without an address the socket must already be connected. Success clears errno, so a later query
// does not see an older failure.
int64_t UdpSocket::SendTo(const void* data, size_t length, const sockaddr* address, uint32_t addressLength)
{
    const ssize_t sent = address ? sendto(m_Handle, data, length, m_SendFlags, address, addressLength)
                                 : send(m_Handle, data, length, m_SendFlags);
    if (sent >= 0)
        errno = 0;
    return sent;
}

int64_t UdpSocket::RecvFrom(void* buffer, size_t size, sockaddr* address, uint32_t* addressLength)
{
    // Goes in as the room at address and comes back as the sender's address length. Without
    // addressLength the room is 0 and nothing is written to address.
    socklen_t length = address && addressLength ? *addressLength : 0;
    const ssize_t received = recvfrom(m_Handle, buffer, size, m_ReceiveFlags, address, address ? &length : nullptr);
    if (received < 0)
        return -1;
    if (address && addressLength)
        *addressLength = length;
    errno = 0;
    return received;
}

// Can be repeated, since nothing is owned after the first call. A handle that was not owned stays
// open and remains in m_Handle.
void UdpSocket::Close()
{
    if (m_OwnsHandle && m_Handle >= 0)
    {
        close(m_Handle);
        m_Handle = -1;
    }
    m_OwnsHandle = false;
}

bool UdpSocket::SetBroadcast()
{
    const int on = 1;
    return setsockopt(m_Handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

// The system can grant less than asked without failing the call, so the size read back decides.
bool UdpSocket::SetReceiveBufferSize(int32_t bytes)
{
    const int requested = bytes;
    if (setsockopt(m_Handle, SOL_SOCKET, SO_RCVBUF, &requested, sizeof(requested)) != 0)
        return false;
    return GetReceiveBufferSize() >= bytes;
}

int32_t UdpSocket::GetReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof(size);
    if (getsockopt(m_Handle, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return -1;
    return size;
}

// SOCK_CLOEXEC keeps the descriptor from being inherited across exec. On failure the result is -1
// with errno set.
int32_t CreateSocketHandle(int32_t family, int32_t type, int32_t protocol)
{
    return socket(family, type | SOCK_CLOEXEC, protocol);
}

// The caller owns the returned handle. A null address selects the wildcard address through
// AI_PASSIVE. Only the first result that yields a socket is bound; a failed bind ends the attempt.
int32_t CreateBoundUdpSocket(const char* address, uint16_t port, int32_t* family)
{
    addrinfo* results = nullptr;
    const int status = QueryDatagramAddresses(address, port, AI_PASSIVE, AF_UNSPEC, &results);
    if (status != 0)
    {
        ConsolePrintf("getaddrinfo: %s\n", gai_strerror(status));
        return -1;
    }
    int32_t handle = -1;
    const addrinfo* chosen = nullptr;
    // IPv6 results go first, wherever the resolver placed them, because their dual-stack sockets
    // also take IPv4. The second pass runs only if none gave a handle. Both loops stop at the
    // first success, so chosen matches the handle.
    for (const addrinfo* result = results; result && handle < 0; result = result->ai_next)
    {
        if (result->ai_family != AF_INET6)
            continue;
        handle = HandleForAddress(*result);
        chosen = result;
    }
    for (const addrinfo* result = results; result && handle < 0; result = result->ai_next)
    {
        handle = HandleForAddress(*result);
        chosen = result;
    }
    if (handle < 0)
    {
        ConsolePrintf("Error: cannot bind socket\n");
        freeaddrinfo(results);
        return -1;
    }
    // Written before bind, so it is set even when bind fails and -1 is returned.
    if (family)
        *family = chosen->ai_family;
    if (bind(handle, chosen->ai_addr, chosen->ai_addrlen) != 0)
    {
        ConsolePrintf("Socket: bind failed, error: Only one usage of each socket address (protocol/network address/port) is "
                      "normally permitted.\n");
        close(handle);
        handle = -1;
    }
    // chosen points into this list, so it must outlive bind.
    freeaddrinfo(results);
    return handle;
}

// Returns the length of the socket address written to buffer, or -1. AI_NUMERICHOST rules out name
// lookups, so a host name fails without waiting on DNS.
int32_t ResolveNumericAddress(const char* address, uint16_t port, void* buffer, uint32_t bufferLength, int32_t family)
{
    if (!address)
        return -1;
    if (family != AF_INET && family != AF_INET6)
    {
        ConsolePrintf("invalid address {%s} or port {%d}\n", address, int32_t(port));
        return -1;
    }
    addrinfo* results = nullptr;
    int status = QueryDatagramAddresses(address, port, AI_NUMERICHOST, family, &results);
    if (status != 0 && family == AF_INET6)
    {
        // An IPv4 text as its IPv4-mapped IPv6 form; a text too long for that
        // form is no IPv4 address.
        char mapped[INET6_ADDRSTRLEN];
        // The prefix takes 7 of the 45 usable characters, leaving 38 for the text. snprintf
        // returns the full length wanted, so the next test catches truncation.
        const int length = snprintf(mapped, sizeof(mapped), "::FFFF:%s", address);
        if (length > 0 && size_t(length) < sizeof(mapped))
            status = QueryDatagramAddresses(mapped, port, AI_NUMERICHOST, family, &results);
    }
    if (status != 0)
    {
        ConsolePrintf("getaddrinfo: %s\n", gai_strerror(status));
        return -1;
    }
    int32_t length = -1;
    if (results->ai_addrlen <= bufferLength)
    {
        memset(buffer, 0, bufferLength);
        memcpy(buffer, results->ai_addr, results->ai_addrlen);
        length = int32_t(results->ai_addrlen);
    }
    freeaddrinfo(results);
    return length;
}

// Refuses the all-zero and all-ones addresses, whose values read the same in either byte order.
// Accepted text is no IPv6 literal, so ResolveNumericAddress reaches its mapped form.
int32_t Ipv4TextToIpv6Address(const char* address, uint16_t port, void* buffer, uint32_t bufferLength)
{
    in_addr value = {};
    if (!address || inet_pton(AF_INET, address, &value) != 1 || value.s_addr == 0 || value.s_addr == 0xFFFFFFFFu)
    {
        LogSocketError(Format("Wrong ipv4 address {%s}", address ? address : "(null)"), __LINE__);
        return -1;
    }
    return ResolveNumericAddress(address, port, buffer, bufferLength, AF_INET6);
}

core::string AddressToText(const sockaddr* address, uint32_t length)
{
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    // A null address gets a resolver status of its own, so it shares the failure path below. The
    // numeric flags avoid reverse lookups.
    const int status = address ? getnameinfo(address, length, host, sizeof(host), service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV)
                               : EAI_FAMILY;
    if (status != 0)
    {
        ConsolePrintf("getnameinfo: %s\n", gai_strerror(status));
        return core::string("xxxx:xx");
    }
    core::string text(host);
    text += ":";
    text += service;
    return text;
}

// On failure host becomes empty and port -1, so neither keeps an old value. port may be null.
void AddressToHostAndPort(const sockaddr* address, uint32_t length, char* host, uint32_t hostSize, int32_t* port)
{
    char service[NI_MAXSERV];
    const int status = address && host && hostSize > 0
                           ? getnameinfo(address, length, host, hostSize, service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV)
                           : EAI_FAMILY;
    if (status != 0)
    {
        ConsolePrintf("getnameinfo: %s\n", gai_strerror(status));
        if (host && hostSize > 0)
            host[0] = '\0';
        if (port)
            *port = -1;
        return;
    }
    if (port)
        *port = atoi(service);
}

uint16_t GetSocketPort(int32_t handle)
{
    // Large enough for either family. After a bind to port 0 this yields the port the system
    // picked.
    sockaddr_storage address = {};
    socklen_t length = sizeof(address);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0xFFFF;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0xFFFF;
}

void SetNetworkInterfaceSource(NetworkInterfaceSource source)
{
    gNetworkInterfaceSource.store(source);
}

int32_t GetBroadcastAddresses(uint32_t addresses[kMaxBroadcastAddresses])
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it.
    const NetworkInterfaceSource source = gNetworkInterfaceSource.load();
    BroadcastCollection collection;
    // -1 means the interfaces could not be listed, while a count of 0 means none qualified.
    if (!(source ? source : &VisitSystemInterfaces)(&CollectBroadcastAddress, &collection))
        return -1;
    memcpy(addresses, collection.values, sizeof(uint32_t) * size_t(collection.count));
    return collection.count;
}

int32_t WaitForReadableSockets(const int32_t* handles, bool* readable, int32_t count, int32_t timeoutMs)
{
    // The host table holds at most 255 hosts.
    constexpr int32_t kMaxWaited = 256;
    pollfd entries[kMaxWaited];
    if (count > kMaxWaited)
        count = kMaxWaited;
    for (int32_t i = 0; i < count; ++i)
    {
        entries[i].fd = handles[i];
        entries[i].events = POLLIN;
        entries[i].revents = 0;
    }
    const int ready = poll(entries, nfds_t(count), timeoutMs);
    // Errors and hang-ups count as readable, so that the next receive on the socket can collect
    // them. On timeout or failure each flag becomes false.
    for (int32_t i = 0; i < count; ++i)
        readable[i] = ready > 0 && (entries[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    return ready;
}

// Covers an interrupted call as well as an empty queue; neither means that the socket is broken.
bool SocketWouldBlock()
{
    const int error = errno;
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR;
}

// These errors concern one datagram, peer or route; EMSGSIZE, for instance, reports a datagram too
// large to send.
bool SocketErrorIsTransient()
{
    const int error = errno;
    return error == EMSGSIZE || error == ENETRESET || error == ECONNRESET || error == EHOSTDOWN || error == EHOSTUNREACH;
}

int32_t LastSocketError()
{
    return errno;
}
