// The transport's socket layer on loopback: binding dual-stack and refusing a
// used port, numeric addresses for each family with the IPv4-mapped retry,
// address texts, the IPv4-to-IPv6 conversion of relay addresses, broadcast
// addresses over an injected interface list, socket ownership and the error
// classes.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include "Runtime/Network/Sockets.h"
#include "tests/Support/LogCapture.h"

namespace
{
// F_GETFD only reads the descriptor flags, and fails with -1 once the descriptor is closed. The
// answer holds for the number, not the socket: after a close the kernel may give the same number
// to the next descriptor opened.
bool HandleIsOpen(int32_t handle)
{
    return fcntl(handle, F_GETFD) != -1;
}

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Receives one datagram within a second.
int64_t ReceiveWithin(UdpSocket& socket, void* buffer, size_t size)
{
    // The handle and the flag act as arrays of length one. A timeout and a failed receive both
    // give -1, so callers compare the result with the exact byte count they sent.
    const int32_t handle = socket.GetHandle();
    bool readable = false;
    if (WaitForReadableSockets(&handle, &readable, 1, 1000) != 1 || !readable)
        return -1;
    return socket.RecvFrom(buffer, size, nullptr, nullptr);
}

// Global because the interface source is a plain function pointer and can't capture a list. The
// fixture empties it before each test.
std::vector<NetworkInterfaceAddress> gInjectedInterfaces;

// Hands the caller's userData through untouched. The true result says the list was read, which is
// separate from how many entries it held.
bool VisitInjectedInterfaces(NetworkInterfaceVisitor visit, void* userData)
{
    for (const NetworkInterfaceAddress& entry : gInjectedInterfaces)
        visit(entry, userData);
    return true;
}

bool FailInterfaceList(NetworkInterfaceVisitor, void*)
{
    return false;
}

// Builds an interface that is up and has IPv4, so a test changes only the property it is about.
// inet_pton stores both values in network order, and its result is not checked, so the texts must
// be full dotted quads.
NetworkInterfaceAddress Interface(const char* address, const char* netmask, bool loopback = false, bool pointToPoint = false)
{
    NetworkInterfaceAddress entry;
    entry.up = true;
    entry.loopback = loopback;
    entry.pointToPoint = pointToPoint;
    entry.hasIPv4 = true;
    inet_pton(AF_INET, address, &entry.address);
    inet_pton(AF_INET, netmask, &entry.netmask);
    return entry;
}

std::string AddressText(uint32_t networkOrder)
{
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &networkOrder, text, sizeof(text));
    return text;
}

// Routes the interface query to the injected list for the length of one test. TearDown takes the
// visitor out again, so tests that run later don't see this list.
class SocketsInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gInjectedInterfaces.clear();
        SetNetworkInterfaceSource(&VisitInjectedInterfaces);
    }
    void TearDown() override { SetNetworkInterfaceSource(nullptr); }
};
} // namespace

TEST(Sockets, AnyAddressBindsDualStackAndTakesIPv4)
{
    // Opened before the socket is created, so the zero count at the end covers creation, binding,
    // sending and receiving.
    ScopedLogCapture log;
    int32_t family = 0;
    const int32_t handle = CreateBoundUdpSocket(nullptr, 0, &family);
    ASSERT_GE(handle, 0);
    // Takes the handle before the possible skip, so leaving the test early still closes it.
    UdpSocket receiver(handle);
    if (family != AF_INET6)
        GTEST_SKIP() << "this machine has no IPv6";
    // Starts at 1, so the check for 0 passes only if getsockopt really wrote the option's value.
    int v6Only = 1;
    socklen_t length = sizeof(v6Only);
    ASSERT_EQ(getsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, &length), 0);
    EXPECT_EQ(v6Only, 0);
    EXPECT_EQ(fcntl(handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    UdpSocket sender;
    // Port 0 let the system choose a port, which has to be read back here. The target is a plain
    // IPv4 address while the receiver is an IPv6 socket, so the datagram arrives only if the
    // socket takes both families.
    const sockaddr_in target = LoopbackAddress(GetSocketPort(handle));
    ASSERT_EQ(sender.SendTo("ping", 4, reinterpret_cast<const sockaddr*>(&target), sizeof(target)), 4);
    char buffer[16] = {};
    ASSERT_EQ(ReceiveWithin(receiver, buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(log.Count(), 0u) << "no option fails on Linux, broken-pipe protection included";
}

TEST(Sockets, UsedPortIsRefusedWithTheBindText)
{
    int32_t family = 0;
    const int32_t first = CreateBoundUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(first, 0);
    EXPECT_EQ(family, AF_INET);
    // Keeps the first socket open during the second bind. If it were closed, the port would be
    // free again and the refusal could not be seen.
    UdpSocket owner(first);
    ScopedConsoleCapture console;
    // Cleared so that the AF_INET checked below must have been written by the failing call and not
    // left over from the first one.
    family = 0;
    EXPECT_EQ(CreateBoundUdpSocket("127.0.0.1", GetSocketPort(first), &family), -1);
    EXPECT_EQ(family, AF_INET) << "the family is reported on failure too";
    EXPECT_EQ(console.Text(), "Socket: bind failed, error: Only one usage of each socket address (protocol/network address/port) is "
                              "normally permitted.\n");
}

TEST(Sockets, ResolveNumericAddressByFamily)
{
    sockaddr_storage storage;
    {
        ScopedConsoleCapture console;
        // IPv4 text with an IPv6 family requested: the result is the IPv4-mapped form, and its
        // length is that of sockaddr_in6. The capture around it shows that the first, failing
        // attempt prints nothing.
        const int32_t length = ResolveNumericAddress("192.168.0.5", 9000, &storage, sizeof(storage), AF_INET6);
        ASSERT_EQ(length, int32_t(sizeof(sockaddr_in6)));
        const sockaddr_in6& mapped = reinterpret_cast<const sockaddr_in6&>(storage);
        char text[INET6_ADDRSTRLEN];
        inet_ntop(AF_INET6, &mapped.sin6_addr, text, sizeof(text));
        EXPECT_EQ(std::string(text), "::ffff:192.168.0.5");
        EXPECT_EQ(ntohs(mapped.sin6_port), 9000);
        EXPECT_EQ(console.Text(), "");
    }
    {
        const int32_t length = ResolveNumericAddress("10.1.2.3", 80, &storage, sizeof(storage), AF_INET);
        ASSERT_EQ(length, int32_t(sizeof(sockaddr_in)));
        EXPECT_EQ(AddressToText(reinterpret_cast<const sockaddr*>(&storage), uint32_t(length)), "10.1.2.3:80");
    }
    struct Refused
    {
        const char* text;
        int32_t family;
        uint32_t bufferLength;
        const char* printed;
    };
    // In turn: a host name is refused for both families because only numeric texts are taken, a
    // family that is neither IPv4 nor IPv6 is refused with its own message, sockaddr_in6 does not
    // fit in a buffer of sockaddr_in's size, and a null text is refused. The {7} in the message is
    // the port passed below.
    const Refused refused[] = {
        {"localhost", AF_INET, sizeof(storage), "getaddrinfo: "},
        {"localhost", AF_INET6, sizeof(storage), "getaddrinfo: "},
        {"10.0.0.1", AF_UNIX, sizeof(storage), "invalid address {10.0.0.1} or port {7}\n"},
        {"::1", AF_INET6, sizeof(sockaddr_in), ""},
        {nullptr, AF_INET, sizeof(storage), ""},
    };
    for (const Refused& row : refused)
    {
        ScopedConsoleCapture console;
        EXPECT_EQ(ResolveNumericAddress(row.text, 7, &storage, row.bufferLength, row.family), -1) << (row.text ? row.text : "null");
        // rfind with position 0 can match only at the start, so this is a prefix test. The words
        // after "getaddrinfo: " come from the system library and may differ between machines.
        EXPECT_EQ(console.Text().rfind(row.printed, 0), 0u) << console.Text();
    }
}

TEST(Sockets, AddressTextsAndUnconvertibleAddresses)
{
    const sockaddr_in loopback = LoopbackAddress(8080);
    EXPECT_EQ(AddressToText(reinterpret_cast<const sockaddr*>(&loopback), sizeof(loopback)), "127.0.0.1:8080");
    char host[64];
    int32_t port = 0;
    AddressToHostAndPort(reinterpret_cast<const sockaddr*>(&loopback), sizeof(loopback), host, sizeof(host), &port);
    EXPECT_EQ(std::string(host), "127.0.0.1");
    EXPECT_EQ(port, 8080);

    // An IPv4 address cut short.
    const uint32_t truncated = 4;
    // With a length of 4 the address is too short for getnameinfo. The text form then gives a
    // fixed placeholder and the split form sets the port to -1, which can't be mistaken for the
    // 8080 left from the call above.
    ScopedConsoleCapture console;
    EXPECT_EQ(AddressToText(reinterpret_cast<const sockaddr*>(&loopback), truncated), "xxxx:xx");
    AddressToHostAndPort(reinterpret_cast<const sockaddr*>(&loopback), truncated, host, sizeof(host), &port);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(console.Text().rfind("getnameinfo: ", 0), 0u) << console.Text();
}

TEST(Sockets, Ipv4TextToIpv6AddressMapsValidTextsOnly)
{
    sockaddr_storage storage;
    ASSERT_EQ(Ipv4TextToIpv6Address("10.0.0.1", 4000, &storage, sizeof(storage)), int32_t(sizeof(sockaddr_in6)));
    const sockaddr_in6& mapped = reinterpret_cast<const sockaddr_in6&>(storage);
    EXPECT_TRUE(IN6_IS_ADDR_V4MAPPED(&mapped.sin6_addr));
    EXPECT_EQ(ntohs(mapped.sin6_port), 4000);
    // An incomplete quad, the any address, the limited broadcast address and an IPv6 text. The
    // second and third are well formed but are refused all the same.
    for (const char* text : {"1.2.3", "0.0.0.0", "255.255.255.255", "::1"})
    {
        // A fresh capture for each text, so entry 0 is the message about this text and the count
        // of one is not a running total.
        ScopedLogCapture log;
        EXPECT_EQ(Ipv4TextToIpv6Address(text, 4000, &storage, sizeof(storage)), -1) << text;
        ASSERT_EQ(log.Count(), 1u) << text;
        EXPECT_EQ(log.Entry(0).message, std::string("Wrong ipv4 address {") + text + "}");
    }
}

TEST_F(SocketsInterfaceTest, BroadcastAddressesOfUsableInterfacesAscendingAndOnce)
{
    gInjectedInterfaces = {Interface("192.168.1.10", "255.255.255.0"), Interface("10.0.0.2", "255.0.0.0"),
                           Interface("192.168.1.20", "255.255.255.0"), Interface("127.0.0.1", "255.0.0.0", true),
                           Interface("172.16.0.1", "255.255.255.255", false, true)};
    NetworkInterfaceAddress down = Interface("172.17.0.5", "255.255.0.0");
    down.up = false;
    gInjectedInterfaces.push_back(down);
    NetworkInterfaceAddress ipv6Only;
    ipv6Only.up = true;
    gInjectedInterfaces.push_back(ipv6Only);

    uint32_t addresses[kMaxBroadcastAddresses];
    ASSERT_EQ(GetBroadcastAddresses(addresses), 2);
    EXPECT_EQ(AddressText(addresses[0]), "192.168.1.255");
    EXPECT_EQ(AddressText(addresses[1]), "10.255.255.255");
    EXPECT_LT(addresses[0], addresses[1]);
}

TEST_F(SocketsInterfaceTest, BroadcastAddressesStopAtSixteenAndReportAnUnreadableList)
{
    for (int i = 0; i < 17; ++i)
        gInjectedInterfaces.push_back(Interface(("10.0." + std::to_string(i) + ".1").c_str(), "255.255.255.0"));
    // One slot more than the function may fill, holding a marker value that reveals a write past
    // the limit.
    uint32_t addresses[kMaxBroadcastAddresses + 1];
    addresses[kMaxBroadcastAddresses] = 0xDEADBEEF;
    ASSERT_EQ(GetBroadcastAddresses(addresses), kMaxBroadcastAddresses);
    EXPECT_EQ(addresses[kMaxBroadcastAddresses], 0xDEADBEEFu) << "no 17th address is written";
    for (int i = 1; i < kMaxBroadcastAddresses; ++i)
        EXPECT_LT(addresses[i - 1], addresses[i]);

    // A list that can't be read gives -1, so callers can tell it from a machine with no usable
    // interface.
    SetNetworkInterfaceSource(&FailInterfaceList);
    EXPECT_EQ(GetBroadcastAddresses(addresses), -1);
}

TEST(Sockets, OwnershipBlockingModeAndPorts)
{
    {
        UdpSocket none(-1);
        EXPECT_FALSE(none.OwnsHandle());
        EXPECT_EQ(none.GetHandle(), -1);
    }
    const int32_t handle = CreateBoundUdpSocket("127.0.0.1", 0, nullptr);
    ASSERT_GE(handle, 0);
    {
        UdpSocket socket(handle);
        EXPECT_TRUE(socket.OwnsHandle());
        EXPECT_EQ(fcntl(handle, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
        // Nothing was sent to this port, so the non-blocking receive fails at once.
        // SocketWouldBlock judges the last error, so no other system call may come between the two
        // checks.
        char byte;
        EXPECT_EQ(socket.RecvFrom(&byte, 1, nullptr, nullptr), -1);
        EXPECT_TRUE(SocketWouldBlock());
        EXPECT_TRUE(socket.SetReceiveBufferSize(65536));
        // At least, not equal: Linux doubles the requested size for its own bookkeeping and
        // reports the doubled value.
        EXPECT_GE(socket.GetReceiveBufferSize(), 65536) << "the size is read back";
        EXPECT_NE(GetSocketPort(handle), 0);
        EXPECT_NE(GetSocketPort(handle), 0xFFFF);
    }
    // Must come before the next socket is created, because that socket could get the same
    // descriptor number and make the closed handle look open.
    EXPECT_FALSE(HandleIsOpen(handle)) << "an owned handle closes with its socket";
    EXPECT_EQ(GetSocketPort(-1), 0xFFFF);

    // Without a handle the constructor creates its own IPv4 socket, which blocks, unlike the bound
    // one above.
    UdpSocket broadcaster;
    EXPECT_TRUE(broadcaster.IsValid());
    EXPECT_EQ(broadcaster.GetFamily(), AF_INET);
    EXPECT_EQ(fcntl(broadcaster.GetHandle(), F_GETFL) & O_NONBLOCK, 0) << "the broadcast socket blocks";
    EXPECT_TRUE(broadcaster.SetBroadcast());
    // Copied first, since after Close the object no longer owns a handle to ask about.
    const int32_t broadcastHandle = broadcaster.GetHandle();
    broadcaster.Close();
    EXPECT_FALSE(HandleIsOpen(broadcastHandle));
    EXPECT_FALSE(broadcaster.OwnsHandle());
}

TEST(Sockets, ErrorClasses)
{
    struct Row
    {
        int error;
        bool wouldBlock;
        bool transient;
    };
    // The two classes don't overlap: the first three errors mean try again later, the next five
    // are transient, and EBADF stands for errors in neither class.
    const Row rows[] = {{EAGAIN, true, false},      {EINPROGRESS, true, false},  {EINTR, true, false},
                        {EMSGSIZE, false, true},    {ENETRESET, false, true},    {ECONNRESET, false, true},
                        {EHOSTDOWN, false, true},   {EHOSTUNREACH, false, true}, {EBADF, false, false}};
    for (const Row& row : rows)
    {
        // Set again before each call, because the test macros and the functions themselves may
        // change errno in between.
        errno = row.error;
        EXPECT_EQ(SocketWouldBlock(), row.wouldBlock) << row.error;
        errno = row.error;
        EXPECT_EQ(SocketErrorIsTransient(), row.transient) << row.error;
        errno = row.error;
        EXPECT_EQ(LastSocketError(), row.error);
    }
}
