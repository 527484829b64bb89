// "QuarnProbe.dll": the web request probe of the player's end-to-end tests.
// At Start it reads the file "web-probe.txt" of the persistent data folder
// through WWW and a file URL, prints its text and sends a GET to each URL
// the file lists; once every request is done it prints each one's status,
// error and body, and asks to quit.
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// The probes' base class: its WriteLine prints "probe OBJECT: TEXT" for any component.
struct Probe;

namespace
{
constexpr char kWebProbeImage[] = "QuarnProbe.dll";
// The frames the probe waits for its requests before it gives up, each at
// least kWebProbeFrameWait long: an empty scene runs thousands of frames a
// second, and a TLS handshake on a loaded machine may take seconds.
constexpr int32_t kWebProbeFrameLimit = 3000;
constexpr std::chrono::milliseconds kWebProbeFrameWait{10};

using QuarnEngine::Networking::QuarnWebRequest;

std::string OneLine(std::string text)
{
    for (char& c : text)
        c = c == '\n' || c == '\r' ? ' ' : c;
    return text;
}

struct WebProbe : QuarnEngine::KavexBehaviour
{
    KavexArrayOf<QuarnWebRequest*>* m_Requests;
    int32_t m_Updates;
    bool m_Finished;

    void WriteLine(const std::string& text)
    {
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, CorlibStringFromUTF8(text));
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Start()
    {
        static const KavexInternalCallSite<KavexString*()> dataPath(&gKavexClassSlot<QuarnEngine::Application>, "get_persistentDataPath", 0);
        const std::string url = "file://" + CorlibStringToUTF8(dataPath()) + "/web-probe.txt";
        QuarnEngine::WWW* file = QuarnEngine::WWW::New(CorlibStringFromUTF8(url));
        const std::string text = CorlibStringToUTF8(file->get_text());
        WriteLine("file " + OneLine(text));
        file->Dispose();

        std::vector<std::string> urls;
        size_t start = 0;
        while (start < text.size())
        {
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty())
                urls.push_back(line);
            start = end == std::string::npos ? text.size() : end + 1;
        }
        auto* requests = static_cast<KavexArrayOf<QuarnWebRequest*>*>(KavexArrayNew(gKavexClassSlot<QuarnWebRequest>, urls.size()));
        KavexGCWriteBarrier(&m_Requests, requests);
        for (size_t i = 0; i < urls.size(); ++i)
        {
            QuarnWebRequest* request = QuarnWebRequest::Get(CorlibStringFromUTF8(urls[i]));
            KavexGCWriteBarrier(&(*m_Requests)[i], request);
            request->Send();
        }
    }

    void Update()
    {
        if (m_Finished || !m_Requests)
            return;
        bool done = true;
        for (uintptr_t i = 0; i < m_Requests->Length(); ++i)
            done = done && (*m_Requests)[i]->get_isDone();
        if (!done && ++m_Updates < kWebProbeFrameLimit)
        {
            std::this_thread::sleep_for(kWebProbeFrameWait);
            return;
        }
        for (uintptr_t i = 0; i < m_Requests->Length(); ++i)
        {
            QuarnWebRequest* request = (*m_Requests)[i];
            KavexString* error = request->get_error();
            WriteLine("web " + CorlibStringToUTF8(request->get_url()) + " " + std::to_string(request->get_responseCode()) + " " +
                      (error ? CorlibStringToUTF8(error) : std::string("ok")) + " " +
                      OneLine(CorlibStringToUTF8(request->m_DownloadHandler->get_text())));
            request->Dispose();
        }
        m_Finished = true;
        Quit();
    }
};
} // namespace

KX_CLASS(kWebProbeImage, "QuarnProbe", "WebProbe", WebProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Requests", &Self::m_Requests, kKavexFieldPrivate);
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    kx.Field("m_Finished", &Self::m_Finished, kKavexFieldPrivate);
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()
} // namespace QuarnProbe
