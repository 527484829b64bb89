// "QuarnProbe.dll": the transport probe of the player's end-to-end tests. At
// Start it reads "transport-probe.txt" of the persistent data folder (an
// address and a port), starts the transport through the managed API and
// connects to that host. Once connected it sends one reliable and one
// unreliable message, prints each message that comes back, then disconnects,
// shuts the transport down and asks to quit.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// Drives one scripted exchange with a remote host over the transport, a step per frame. Start
// opens the host and the connection and allocates the receive buffer; Update then drains the
// pending events, sends through SendText when the connection comes up and counts the replies. The
// second reply starts a short closing countdown. Finish ends the run, also after a failed start, a
// disconnect by the host or the frame limit. Once it has set m_Finished, Update does nothing more,
// so no transport call follows the shutdown.
struct Probe;

namespace
{
constexpr char kTransportProbeImage[] = "QuarnProbe.dll";
// Updates before the probe gives up: with the 5 ms wait after each, about 15 seconds in all.
constexpr int32_t kTransportProbeFrameLimit = 3000;
constexpr std::chrono::milliseconds kTransportProbeFrameWait{5};
constexpr int32_t kReceiveBufferSize = 1500;

namespace Net = QuarnEngine::Networking;

struct TransportProbe : QuarnEngine::KavexBehaviour
{
    KavexArrayOf<uint8_t>* m_Buffer;
    int32_t m_Host;
    int32_t m_Connection;
    uint8_t m_Reliable;
    uint8_t m_Unreliable;
    // Data events so far, whichever channel they came on; the second one triggers the disconnect.
    int32_t m_Received;
    int32_t m_Updates;
    int32_t m_ClosingUpdates; // after the disconnect, so that it goes out before the shutdown
    bool m_Finished;

    void WriteLine(const std::string& text)
    {
        // Probe is only declared here, so the call goes by class slot, name and parameter count;
        // the receiver is the first argument but not part of the count.
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, CorlibStringFromUTF8(text));
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }
    void SendText(uint8_t channel, const std::string& text)
    {
        auto* bytes = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, text.size()));
        memcpy(bytes->Data(), text.data(), text.size());
        uint8_t error = 0;
        const bool sent = Net::NetworkTransport::Send(m_Host, m_Connection, channel, bytes, int32_t(text.size()), error);
        WriteLine("sent " + text + " " + (sent ? "ok" : "error " + std::to_string(error)));
    }
    void Finish()
    {
        m_Finished = true;
        Net::NetworkTransport::Shutdown();
        Quit();
    }

    void Start()
    {
        static const KavexInternalCallSite<KavexString*()> dataPath(&gKavexClassSlot<QuarnEngine::Application>, "get_persistentDataPath", 0);
        QuarnEngine::WWW* file = QuarnEngine::WWW::New(CorlibStringFromUTF8("file://" + CorlibStringToUTF8(dataPath()) + "/transport-probe.txt"));
        // The stream takes a copy of the text, so parsing can go on after Dispose.
        std::istringstream text(CorlibStringToUTF8(file->get_text()));
        file->Dispose();
        std::string address;
        int32_t port = 0;
        // Splits at white space: "host 7777" gives the address "host" and port 7777; an empty file
        // leaves the address empty and the port 0.
        text >> address >> port;

        Net::NetworkTransport::Init();
        Net::ConnectionConfig* config = Net::ConnectionConfig::New();
        m_Reliable = config->AddChannel(Net::QosType(3));
        m_Unreliable = config->AddChannel(Net::QosType(0));
        Net::HostTopology* topology = Net::HostTopology::New(config, 1);
        m_Host = Net::NetworkTransport::AddHost(topology, 0, CorlibStringFromUTF8(address));
        uint8_t error = 0;
        m_Connection = Net::NetworkTransport::Connect(m_Host, CorlibStringFromUTF8(address), port, 0, error);
        // The reference is stored through the write barrier so that the collector learns of it;
        // this one buffer serves every Receive.
        KavexGCWriteBarrier(&m_Buffer, static_cast<KavexArrayOf<uint8_t>*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kReceiveBufferSize)));
        WriteLine("connecting host " + std::to_string(m_Host) + " connection " + std::to_string(m_Connection) + " error " + std::to_string(error));
        if (m_Host < 0 || m_Connection == 0)
            Finish();
    }

    void Update()
    {
        if (m_Finished)
            return;
        // Tested before Receive, so no further event is read once the probe has asked to
        // disconnect.
        if (m_ClosingUpdates > 0)
        {
            // Counting from 20, the twentieth closing update reaches 0 and shuts down, after
            // nineteen waits of 5 ms, so 95 ms at the least.
            if (--m_ClosingUpdates == 0)
                Finish();
            std::this_thread::sleep_for(kTransportProbeFrameWait);
            return;
        }
        int32_t host = 0, connection = 0, channel = 0, size = 0;
        uint8_t error = 0;
        for (;;)
        {
            const int32_t type = Net::NetworkTransport::Receive(host, connection, channel, m_Buffer, kReceiveBufferSize, size, error);
            // 3 means that nothing is pending, which ends the draining for this frame.
            if (type == 3)
                break;
            if (type == 1)
            {
                WriteLine("connected");
                SendText(m_Reliable, "hello reliable");
                SendText(m_Unreliable, "hello unreliable");
            }
            else if (type == 0)
            {
                // Only the first size bytes belong to this message; the rest of the buffer may
                // hold bytes of an earlier one.
                WriteLine("received " + std::to_string(channel) + " " + std::string(reinterpret_cast<const char*>(m_Buffer->Data()), size_t(size)));
                if (++m_Received == 2)
                {
                    const bool disconnected = Net::NetworkTransport::Disconnect(m_Host, m_Connection, error);
                    WriteLine(std::string("disconnect ") + (disconnected ? "ok" : "error " + std::to_string(error)));
                    m_ClosingUpdates = 20;
                    return;
                }
            }
            else if (type == 2)
            {
                WriteLine("disconnected by the host, error " + std::to_string(error));
                Finish();
                return;
            }
        }
        if (++m_Updates >= kTransportProbeFrameLimit)
        {
            WriteLine("gave up");
            Finish();
            return;
        }
        std::this_thread::sleep_for(kTransportProbeFrameWait);
    }
};
} // namespace

KX_CLASS(kTransportProbeImage, "QuarnProbe", "TransportProbe", TransportProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);
    kx.Field("m_Host", &Self::m_Host, kKavexFieldPrivate);
    kx.Field("m_Connection", &Self::m_Connection, kKavexFieldPrivate);
    kx.Field("m_Reliable", &Self::m_Reliable, kKavexFieldPrivate);
    kx.Field("m_Unreliable", &Self::m_Unreliable, kKavexFieldPrivate);
    kx.Field("m_Received", &Self::m_Received, kKavexFieldPrivate);
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    kx.Field("m_ClosingUpdates", &Self::m_ClosingUpdates, kKavexFieldPrivate);
    kx.Field("m_Finished", &Self::m_Finished, kKavexFieldPrivate);
    // Start and Update are the only methods registered; the helpers are reached from C++ alone.
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()
} // namespace QuarnProbe
