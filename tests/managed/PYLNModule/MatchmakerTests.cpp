// The matchmaker client against a web server of the test's own on 127.0.0.1:
// the form each operation posts, the replies it reads, the tokens it keeps
// and its refusals. The test runs the reply coroutines itself.
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Classes/QuarnWebRequestDelegate.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibNet.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/WebRequestShell.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "tests/Modules/QuarnWebRequest/WebRequestTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/managed/PYLNModule/PYLNModuleTestSupport.h"

namespace PYLNModuleTests
{
// What the callbacks heard.
struct Heard
{
    int32_t calls = 0;
    bool success = false;
    std::string info;
    Managed::MatchConnectionInfo* connection = nullptr;
    Managed::ListOf<Managed::MatchSummary*>* summaries = nullptr;
};
Heard gHeard;
std::vector<KavexObject*> gRoutines;

struct MatchCallbacks : KavexObject
{
    static void OnInfo(bool success, KavexString* info, Managed::MatchConnectionInfo* connection)
    {
        ++gHeard.calls;
        gHeard.success = success;
        gHeard.info = info ? CorlibStringToUTF8(info) : "";
        gHeard.connection = connection;
    }
    static void OnBasic(bool success, KavexString* info)
    {
        ++gHeard.calls;
        gHeard.success = success;
        gHeard.info = info ? CorlibStringToUTF8(info) : "";
    }
    static void OnList(bool success, KavexString* info, Managed::ListOf<Managed::MatchSummary*>* summaries)
    {
        OnBasic(success, info);
        gHeard.summaries = summaries;
    }
};
} // namespace PYLNModuleTests

KX_CLASS("PYLNModuleTests.dll", "PYLNModuleTests", "MatchCallbacks", PYLNModuleTests::MatchCallbacks, KavexObject)
    KX_STATIC(OnInfo)
    KX_STATIC(OnBasic)
    KX_STATIC(OnList)
KX_END()

namespace PYLNModuleTests
{
namespace
{
using Managed::MatchmakerClient;

// The routines the client starts are kept; the test runs them.
KavexObject* KeepRoutine(MatchmakerClient*, KavexObject* routine)
{
    gRoutines.push_back(routine);
    return routine;
}

std::string Base64Of(uint8_t byte)
{
    auto* bytes = static_cast<Managed::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 64));
    memset(bytes->Data(), byte, 64);
    return CorlibStringToUTF8(System::Convert::ToBase64String(bytes));
}

std::string Decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

// The posted form's fields in order, values decoded.
std::vector<std::pair<std::string, std::string>> FormOf(const std::string& request)
{
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start < body.size())
    {
        size_t end = body.find('&', start);
        end = end == std::string::npos ? body.size() : end;
        const std::string field = body.substr(start, end - start);
        const size_t equals = field.find('=');
        fields.emplace_back(field.substr(0, equals), Decoded(field.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

class MatchmakerTest : public WebRequestTest
{
protected:
    void SetUp() override
    {
        WebRequestTest::SetUp();
        SetWebRequestTransportFactoryForTests(nullptr);
        InstallWebRequestShellFunctions();
        StartObjectModelForTests();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {kQuarnWebRequestModuleImage, 2},
                                   {QuarnEngine::kJSONSerializeModuleImage, 2},
                                   {kPYLNModuleImage, 2}});
        // The JSON reader's field traits, as the player's start-up makes them.
        RegisterEngineTransferFunctionScriptingTraits(nullptr);
        CreateJSONTransferFunctionScriptingTraits();
        Managed::MatchmakerSetCoroutineStarterForTests(&KeepRoutine);
        gRoutines.clear();
        gHeard = Heard();
    }
    void TearDown() override
    {
        Managed::MatchmakerSetCoroutineStarterForTests(nullptr);
        Managed::PYLNModuleSetPlatformForTests(-1);
        gRoutines.clear();
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        EndOfFrameCallback::Run();
        EndOfFrameCallback::Run();
        StopObjectModelForTests();
        SetWebRequestShellFunctions(nullptr);
        WebRequestTest::TearDown();
    }

    static MatchmakerClient* NewClient(const LoopbackHTTPServer& server)
    {
        auto* client = static_cast<MatchmakerClient*>(KavexObjectNew(gKavexClassSlot<MatchmakerClient>));
        EXPECT_EQ(Call<MatchmakerClient>(".ctor", client).exception, "");
        EXPECT_EQ(CorlibStringToUTF8(client->m_BaseUri), "http://matchmaker.invalid");
        KavexGCWriteBarrier(&client->m_BaseUri, CorlibStringFromUTF8(server.Url("")));
        return client;
    }
    template <class Callback>
    static Callback* NewCallback(const char* method)
    {
        return static_cast<Callback*>(CorlibDelegateCreate(gKavexClassSlot<Callback>, nullptr, FindKavexMethod(gKavexClassSlot<MatchCallbacks>, method)));
    }
    // Runs every started routine to its end, the main thread's jobs between steps.
    static void RunRoutines()
    {
        KavexMethod* moveNext = nullptr;
        for (KavexObject* routine : gRoutines)
        {
            if (!moveNext)
                moveNext = ManagedMethod(KavexObjectGetClass(routine), "MoveNext", 0);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (;;)
            {
                GetBackgroundJobQueue()->ExecuteMainThreadJobs();
                const ManagedCallResult step = CallManaged(moveNext, routine);
                ASSERT_EQ(step.exception, "") << step.message;
                if (!Unboxed<bool>(step))
                    break;
                ASSERT_LT(std::chrono::steady_clock::now(), deadline);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        gRoutines.clear();
    }
    ManagedCallResult Create(MatchmakerClient* client, const char* name, bool withCallback = true)
    {
        uint32_t size = 4;
        bool advertise = true;
        int32_t score = 7, domain = 5;
        return Call<MatchmakerClient>("RequestMatchCreate", client,
                                      {KavexStringNew(name), &size, &advertise, KavexStringNew(""), KavexStringNew("1.2.3.4"),
                                       KavexStringNew("10.0.0.1"), &score, &domain,
                                       withCallback ? NewCallback<Managed::MatchInfoCallback>("OnInfo") : nullptr});
    }
    static std::string CreateReply(uint64_t networkId, const std::string& token)
    {
        return R"({"success":true,"extendedInfo":"","address":"10.1.2.3","port":7777,"domain":5,"networkId":)" + std::to_string(networkId) +
               R"(,"accessTokenString":")" + token + R"(","nodeId":3,"usingRelay":true})";
    }
};

TEST_F(MatchmakerTest, ACreatePostsItsFieldsInOrderAndKeepsTheLatestToken)
{
    std::vector<std::string> replies = {CreateReply(42, Base64Of(1)), CreateReply(42, Base64Of(2))};
    LoopbackHTTPServer server([&replies](const std::string&) {
        const std::string reply = replies.front();
        replies.erase(replies.begin());
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", reply, "Content-Type: application/json\r\n")};
    });
    MatchmakerClient* client = NewClient(server);
    EXPECT_EQ(Create(client, "room one").exception, "");
    RunRoutines();
    ASSERT_EQ(gHeard.calls, 1);
    EXPECT_TRUE(gHeard.success) << gHeard.info;
    ASSERT_NE(gHeard.connection, nullptr);
    EXPECT_EQ(CorlibStringToUTF8(gHeard.connection->address), "10.1.2.3");
    EXPECT_EQ(gHeard.connection->port, 7777);
    EXPECT_EQ(gHeard.connection->networkId, 42u);
    EXPECT_EQ(gHeard.connection->nodeId, 3);
    EXPECT_TRUE(gHeard.connection->usingRelay);
    EXPECT_EQ(CorlibStringToUTF8(gHeard.connection->accessToken->GetByteString()), Base64Of(1));

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /match/create HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("\r\nX-Quarn-Matchmaker: 3\r\n"), std::string::npos) << requests[0];
    const auto form = FormOf(requests[0]);
    std::vector<std::string> names;
    for (const auto& field : form)
        names.push_back(field.first);
    EXPECT_EQ(names, (std::vector<std::string>{"version", "projectId", "sourceId", "accessTokenString", "domain", "name", "size", "advertise",
                                               "password", "publicAddress", "privateAddress", "eloScore"}));
    ASSERT_EQ(form.size(), 12u);
    EXPECT_EQ(form[0].second, "3");
    EXPECT_EQ(form[2].second, std::to_string(Managed::MatchmakerIdentity::GetDeviceSourceId()));
    EXPECT_EQ(form[3].second, "0");
    EXPECT_EQ(form[4].second, "5");
    EXPECT_EQ(form[5].second, "room one");
    EXPECT_EQ(form[7].second, "True");
    EXPECT_EQ(form[11].second, "7");

    EXPECT_EQ(Create(client, "room two").exception, "");
    RunRoutines();
    EXPECT_EQ(CorlibStringToUTF8(Managed::MatchmakerIdentity::LookUpNetworkAccessToken(42)->GetByteString()), Base64Of(2));
}

TEST_F(MatchmakerTest, WithoutACallbackOrOnTheRefusingPlatformNothingIsSent)
{
    LoopbackHTTPServer server([](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "{}")}; });
    MatchmakerClient* client = NewClient(server);
    const ManagedCallResult refused = Create(client, "room", false);
    EXPECT_EQ(refused.exception, "");
    EXPECT_EQ(refused.value, nullptr);
    Managed::PYLNModuleSetPlatformForTests(17);
    EXPECT_EQ(Create(client, "room").value, nullptr);
    int32_t page = 0, size = 10, score = 0, domain = 0;
    bool filter = false;
    EXPECT_EQ(Call<MatchmakerClient>("RequestMatchList", client,
                                     {&page, &size, KavexStringNew(""), &filter, &score, &domain, NewCallback<Managed::MatchListCallback>("OnList")})
                  .value,
              nullptr);
    EXPECT_TRUE(gRoutines.empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(gHeard.calls, 0);
}

TEST_F(MatchmakerTest, ADestroyWithoutAStoredTokenSendsTheZeroToken)
{
    LoopbackHTTPServer server([](const std::string&) {
        return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", R"({"success":true,"extendedInfo":"gone"})")};
    });
    MatchmakerClient* client = NewClient(server);
    uint64_t network = 0xDEAD;
    int32_t domain = 1;
    EXPECT_EQ(Call<MatchmakerClient>("RequestMatchDestroy", client, {&network, &domain, NewCallback<Managed::MatchBasicCallback>("OnBasic")}).exception,
              "");
    RunRoutines();
    EXPECT_EQ(gHeard.calls, 1);
    EXPECT_TRUE(gHeard.success);
    EXPECT_EQ(gHeard.info, "gone");
    const auto form = FormOf(server.Requests().at(0));
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[3], std::make_pair(std::string("accessTokenString"), Base64Of(0)));
    EXPECT_EQ(form[5], std::make_pair(std::string("networkID"), std::to_string(0xDEAD)));
}

TEST_F(MatchmakerTest, FailedAndRefusedRepliesReachTheCallbackAsFailures)
{
    std::vector<LoopbackAnswer> answers = {LoopbackAnswer{LoopbackHTTPServer::Response(500, "Internal Server Error", CreateReply(77, Base64Of(9)))},
                                           LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", "{not json")}};
    LoopbackHTTPServer server([&answers](const std::string&) {
        const LoopbackAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    MatchmakerClient* client = NewClient(server);
    Create(client, "room");
    RunRoutines();
    ASSERT_EQ(gHeard.calls, 1);
    EXPECT_FALSE(gHeard.success);
    EXPECT_NE(gHeard.info.find("Request error:["), std::string::npos) << gHeard.info;
    ASSERT_NE(gHeard.connection, nullptr);
    EXPECT_EQ(gHeard.connection->address, nullptr);
    EXPECT_EQ(gHeard.connection->port, 0);
    EXPECT_EQ(CorlibStringToUTF8(gHeard.connection->accessToken->GetByteString()), Base64Of(0));
    EXPECT_EQ(CorlibStringToUTF8(Managed::MatchmakerIdentity::LookUpNetworkAccessToken(77)->GetByteString()), Base64Of(0));

    Create(client, "room");
    RunRoutines();
    ASSERT_EQ(gHeard.calls, 2);
    EXPECT_FALSE(gHeard.success);
    EXPECT_NE(gHeard.info.find("Failed to read the matchmaker reply: "), std::string::npos) << gHeard.info;
}

TEST_F(MatchmakerTest, AListReplyBecomesOneSummaryPerEntryWithItsAddresses)
{
    const std::string reply = R"({"success":true,"matches":[
        {"networkId":1,"name":"a","maxSize":4,"currentSize":1,"hostNodeId":9,"directConnectInfos":[]},
        {"networkId":2,"name":"b","isPrivate":true,"directConnectInfos":[
            {"nodeId":1,"publicAddress":"1.1.1.1","privateAddress":"10.0.0.1","hostPriority":0},
            {"nodeId":2,"publicAddress":"2.2.2.2","privateAddress":"10.0.0.2","hostPriority":1}]},
        {"networkId":3,"name":"c"}]})";
    LoopbackHTTPServer server([&reply](const std::string&) { return LoopbackAnswer{LoopbackHTTPServer::Response(200, "OK", reply)}; });
    MatchmakerClient* client = NewClient(server);
    int32_t page = 2, size = 10, score = 3, domain = 0;
    bool filter = true;
    EXPECT_EQ(Call<MatchmakerClient>("RequestMatchList", client,
                                     {&page, &size, KavexStringNew("ro"), &filter, &score, &domain, NewCallback<Managed::MatchListCallback>("OnList")})
                  .exception,
              "");
    RunRoutines();
    ASSERT_EQ(gHeard.calls, 1);
    EXPECT_TRUE(gHeard.success) << gHeard.info;
    ASSERT_NE(gHeard.summaries, nullptr);
    ASSERT_EQ(gHeard.summaries->get_Count(), 3);
    EXPECT_EQ(gHeard.summaries->get_Item(0)->hostNodeId, 9);
    EXPECT_EQ(gHeard.summaries->get_Item(0)->maxSize, 4);
    Managed::MatchSummary* second = gHeard.summaries->get_Item(1);
    EXPECT_EQ(CorlibStringToUTF8(second->name), "b");
    EXPECT_TRUE(second->isPrivate);
    ASSERT_EQ(second->directConnectInfos->get_Count(), 2);
    EXPECT_EQ(CorlibStringToUTF8(second->directConnectInfos->get_Item(1)->publicAddress), "2.2.2.2");
    EXPECT_EQ(second->directConnectInfos->get_Item(1)->hostPriority, 1);
    EXPECT_EQ(gHeard.summaries->get_Item(2)->networkId, 3u);
    EXPECT_EQ(gHeard.summaries->get_Item(2)->directConnectInfos->get_Count(), 0);
    const auto form = FormOf(server.Requests().at(0));
    ASSERT_EQ(form.size(), 10u);
    EXPECT_EQ(form[5], std::make_pair(std::string("pageSize"), std::string("10")));
    EXPECT_EQ(form[6], std::make_pair(std::string("pageNum"), std::string("2")));
    EXPECT_EQ(form[8], std::make_pair(std::string("filterOutPrivateMatches"), std::string("True")));
}

TEST_F(MatchmakerTest, TheSourceIdIsTheDevicesIdentifierHashedWithAFixedSeed)
{
    const uint64_t first = Managed::MatchmakerIdentity::GetDeviceSourceId();
    EXPECT_EQ(Managed::MatchmakerIdentity::GetDeviceSourceId(), first);
    // FNV-1a over the UTF-16 units, sign-extended: the same in every run.
    const KavexString* identifier = QuarnEngine::SystemInfo::get_deviceUniqueIdentifier();
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < identifier->m_Length; ++i)
        hash = (hash ^ identifier->m_Chars[i]) * 16777619u;
    EXPECT_EQ(first, uint64_t(int64_t(int32_t(hash))));
}

TEST_F(MatchmakerTest, TokensAreSixtyFourBytesWhateverTheirText)
{
    for (const char* text : {"not base64!", "AAEC", ""})
        EXPECT_EQ(CorlibStringToUTF8(Managed::MatchAccessToken::New(KavexStringNew(text))->GetByteString()), Base64Of(0)) << text;
    EXPECT_EQ(CorlibStringToUTF8(Managed::MatchAccessToken::New(nullptr)->GetByteString()), Base64Of(0));
    EXPECT_EQ(CorlibStringToUTF8(Managed::MatchAccessToken::New(CorlibStringFromUTF8(Base64Of(5)))->GetByteString()), Base64Of(5));
}

TEST_F(MatchmakerTest, RecordTextsShowSecretsOnlyAsSetAndCollectionsByCount)
{
    auto* request = static_cast<Managed::MatchCreateRequest*>(KavexObjectNew(gKavexClassSlot<Managed::MatchCreateRequest>));
    request->sourceId = 9;
    request->size = 4;
    KavexGCWriteBarrier(&request->name, KavexStringNew("room"));
    KavexGCWriteBarrier(&request->password, KavexStringNew("hunter2"));
    const std::string text = TextOfManaged(Call<Managed::MatchmakerRequest>("ToString", request));
    EXPECT_EQ(text.rfind("[MatchCreateRequest]-sourceId:9,", 0), 0u) << text;
    EXPECT_NE(text.find("name:room,size:4,"), std::string::npos) << text;
    EXPECT_NE(text.find("password:set"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_NE(text.find("accessTokenString:empty"), std::string::npos) << text;

    Managed::MatchmakerResponse* reply = Managed::MatchmakerReadReply(Managed::kOperationList, KavexStringNew(R"({"success":true,"matches":[{},{}]})"));
    const std::string list = TextOfManaged(Call<Managed::MatchmakerResponse>("ToString", reply));
    EXPECT_EQ(list, "[MatchListResponse]-success:True,extendedInfo:null,matches:[2]");
}
} // namespace
} // namespace PYLNModuleTests
