// The analytics script API as scripts call it: custom event data and its
// adders over the native event, Analytics.CustomEvent and Transaction over
// the core service singleton (whose pending list shows what was submitted).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/QuarnAnalyticsModule/QuarnAnalyticsModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Modules/QuarnAnalytics/CoreStats/CoreServiceTestSupport.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace AnalyticsScriptApiTests
{
using namespace CoreServiceTestSupport;
namespace Managed = QuarnEngine::AnalyticsModule;
using StringObjectDictionary = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;

void RegisterAnalyticsScriptApiTestInternalCalls(void*)
{
    // The managed wrappers used here, such as the event data constructor, end in internal calls,
    // so the whole set is registered at static init, before a test can start the domain.
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gAnalyticsScriptApiTestInternalCallsStaticInit(&RegisterAnalyticsScriptApiTestInternalCalls, nullptr, 10);

KavexString* Text(const char* text)
{
    return KavexStringNew(text);
}

// The C++ type alone picks the managed class, so callers name it outright: Box<uint8_t>(200) gives
// a boxed byte, where a plain 200 would give an int.
template <class T>
KavexObject* Box(T value)
{
    return KavexValueBox(gKavexClassSlot<T>, &value);
}

StringObjectDictionary* NewDictionary()
{
    // Allocation and construction are two steps; the object is not usable as a dictionary until
    // ctor has run.
    auto* dictionary = static_cast<StringObjectDictionary*>(KavexObjectNew(gKavexClassSlot<StringObjectDictionary>));
    dictionary->ctor();
    return dictionary;
}

Managed::CustomEventData* NewEventData(const char* name)
{
    auto* data = static_cast<Managed::CustomEventData*>(KavexObjectNew(gKavexClassSlot<Managed::CustomEventData>));
    data->ctor(Text(name));
    return data;
}

UserCustomEvent& NativeOf(Managed::CustomEventData* data)
{
    // m_Ptr holds the address of the native event as an integer. Dispose sets it to 0, so the
    // reference must be taken and used before that.
    return *reinterpret_cast<UserCustomEvent*>(data->m_Ptr);
}

std::string JsonOf(BaseAnalyticsEvent& event)
{
    core::string json;
    // With these two arguments the record's type reads "analytics.custom.v1" in the expected text
    // below.
    WriteEventJson(event, json, 1, "analytics");
    return json.c_str();
}

// The singleton's pending records, read through the base's member.
struct PendingRecords : QuarnAnalytics
{
    static std::vector<std::string> Of(QuarnAnalytics& service)
    {
        std::vector<std::string> texts;
        // Naming the member through the derived class satisfies protected access, and the
        // resulting member pointer works on a plain QuarnAnalytics. No PendingRecords object is
        // ever made, and nothing is cast. The texts keep the order of the list, which the tests
        // index by submission.
        for (DispatchEventData* record : service.*(&PendingRecords::m_Pending))
            texts.push_back(record->GetJSON().c_str());
        return texts;
    }
};

class AnalyticsScriptApiTest : public CoreServiceTest
{
protected:
    void SetUp() override
    {
        // The domain has to exist before the tests create strings or objects; a failed start ends
        // the set-up here.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        CoreServiceTest::SetUp();
    }
    void TearDown() override
    {
        // Drops the singleton so that the next test starts without a service, which the
        // kResultUnavailable checks rely on. It also runs after tests that never created one.
        DestroyQuarnAnalytics();
        CoreServiceTest::TearDown();
    }
    // Analytics' own static method of that name, as a script calls it.
    static ManagedCallResult CallAnalytics(const char* name, int32_t parameters, std::initializer_list<void*> arguments)
    {
        // The null target fits a static method. Calling through the runtime returns a raised
        // exception as part of the result, where the test can compare its name.
        return CallManaged(ManagedMethod(gKavexClassSlot<Managed::Analytics>, name, parameters), nullptr, arguments);
    }
    // The object's method (an extern too) of that name, as a script calls it.
    static ManagedCallResult CallOn(KavexObject* target, const char* name, int32_t parameters,
                                    std::initializer_list<void*> arguments)
    {
        // Must start as null; the runtime keeps its place in the method list in it between calls.
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(KavexObjectGetClass(target), &iterator))
        {
            // The parameter count is compared along with the name, so an overload with another
            // count is passed over.
            if (std::string(KavexMethodGetName(method)) == name && KavexMethodGetParamCount(method) == parameters)
                return CallManaged(method, target, arguments);
        }
        // Records a failure without stopping the test; the empty result then reaches the caller's
        // own checks.
        ADD_FAILURE() << "no " << name;
        return {};
    }
};

TEST_F(AnalyticsScriptApiTest, AddersWriteByTypeRefuseRepeatedAndNullKeysAndCountTheSizes)
{
    Managed::CustomEventData* data = NewEventData("level");
    EXPECT_TRUE(data->AddString(Text("who"), Text("ann")));
    // A repeated key is refused and the first value stays, so the JSON below must show "ann" and
    // not "bob".
    EXPECT_FALSE(data->AddString(Text("who"), Text("bob")));
    EXPECT_FALSE(data->AddInt32(nullptr, 1));
    // Refused adds must not count: neither "bob" nor the null key changes the size.
    EXPECT_EQ(NativeOf(data).GetParamSize(), 6u); // "who" + "ann"
    EXPECT_TRUE(data->AddBool(Text("b"), true));
    EXPECT_TRUE(data->AddInt64(Text("l"), -7));
    // The key's length plus the value's bytes: "b" and a bool make 1 + 1 = 2, "l" and a 64-bit
    // integer make 1 + 8 = 9, for a total of 17.
    EXPECT_EQ(NativeOf(data).GetParamSize(), 6u + 2u + 9u);

    StringObjectDictionary* values = NewDictionary();
    values->Add(Text("byte"), Box<uint8_t>(200));
    values->Add(Text("sbyte"), Box<int8_t>(-5));
    values->Add(Text("short"), Box<int16_t>(-300));
    values->Add(Text("ushort"), Box<uint16_t>(65535));
    // This value is above the signed 32-bit maximum of 2147483647, and the ulong below is above
    // the signed 64-bit one. Either would turn negative if written through a signed type of its
    // size.
    values->Add(Text("uint"), Box<uint32_t>(4000000000u));
    values->Add(Text("ulong"), Box<uint64_t>(18000000000000000000ull));
    // Has to be written as a single: widened to double first, 0.1f would print as
    // 0.10000000149011612.
    values->Add(Text("single"), Box<float>(0.1f));
    values->Add(Text("double"), Box<double>(2.5));
    values->Add(Text("char"), Box<char16_t>(u'c'));
    // A null value is not skipped; it is sent as the quoted text "null".
    values->Add(Text("none"), nullptr);
    values->Add(Text("who"), Text("carl")); // repeated: ignored
    values->Add(Text("state"), Box(Managed::kStatePaused)); // another value type: its ToString text
    EXPECT_TRUE(data->AddDictionary(values));
    // Parameters appear in the order they were added, the earlier adders' values before the
    // dictionary's.
    EXPECT_EQ(JsonOf(NativeOf(data)),
              R"({"type":"analytics.custom.v1","msg":{"custom_params":{"who":"ann","b":true,"l":-7,"byte":200,"sbyte":-5,)"
              R"("short":-300,"ushort":65535,"uint":4000000000,"ulong":18000000000000000000,"single":0.1,"double":2.5,)"
              R"("char":"c","none":"null","state":"AnalyticsSessionState"},"ts":0,"name":"level"}})");
    data->Dispose();
}

TEST_F(AnalyticsScriptApiTest, AnUnsupportedValueRaisesAndAReleasedEventRefusesAddsForTheSelf)
{
    Managed::CustomEventData* data = NewEventData("e");
    StringObjectDictionary* values = NewDictionary();
    // A dictionary as a value is neither a string nor a value type, so it has no text form and the
    // whole call raises.
    values->Add(Text("list"), static_cast<KavexObject*>(NewDictionary()));
    // Goes through CallOn and not the wrapper, since the test needs the exception's name and
    // message.
    const ManagedCallResult unsupported = CallOn(data, "AddDictionary", 1, {values});
    EXPECT_EQ(unsupported.exception, "ArgumentException");
    // The message must name the offending type, so a script's author can find the value.
    EXPECT_NE(unsupported.message.find("Dictionary"), std::string::npos) << unsupported.message;

    data->Dispose();
    EXPECT_EQ(data->m_Ptr, 0);
    data->Dispose(); // released once: nothing left to free
    data->Finalize();
    // The managed object outlives its native event. With m_Ptr at 0 the extern call must raise for
    // the object itself, not for the key or value, hence the check for _quarn_self.
    const ManagedCallResult released = CallOn(data, "AddString", 2, {Text("k"), Text("v")});
    EXPECT_EQ(released.exception, "ArgumentNullException");
    EXPECT_NE(released.message.find("_quarn_self"), std::string::npos) << released.message;
}

TEST_F(AnalyticsScriptApiTest, CustomEventsNeedANameAndTheServiceAndSendTheirParametersOrNone)
{
    KavexString* name = Text("probe");
    // No service exists yet, so an exception here shows that the name is checked before the
    // service is looked up. With a valid name the same state gives kResultUnavailable.
    EXPECT_EQ(CallAnalytics("CustomEvent", 2, {Text(""), nullptr}).exception, "ArgumentException");
    EXPECT_EQ(Managed::Analytics::CustomEvent(name, nullptr), Managed::kResultUnavailable);

    CreateQuarnAnalytics();
    QuarnAnalytics& service = *GetQuarnAnalytics();
    EXPECT_TRUE(Managed::Analytics::IsInitialized());
    EXPECT_EQ(Managed::Analytics::CustomEvent(name, nullptr), Managed::kResultOk);
    // An empty dictionary is treated like null: the event is sent, without a custom_params object.
    EXPECT_EQ(Managed::Analytics::CustomEvent(name, NewDictionary()), Managed::kResultOk);
    StringObjectDictionary* values = NewDictionary();
    values->Add(Text("a"), Box<int32_t>(1));
    values->Add(Text("b"), Text("x"));
    EXPECT_EQ(Managed::Analytics::CustomEvent(name, values), Managed::kResultOk);
    const std::vector<std::string> pending = PendingRecords::Of(service);
    ASSERT_EQ(pending.size(), 3u);
    // The first two records come from the null and the empty dictionary; only the third carries
    // parameters.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(pending[i].find("custom_params"), std::string::npos) << pending[i];
        EXPECT_NE(pending[i].find("\"name\":\"probe\""), std::string::npos) << pending[i];
    }
    EXPECT_NE(pending[2].find(R"("custom_params":{"a":1,"b":"x"})"), std::string::npos) << pending[2];
}

TEST_F(AnalyticsScriptApiTest, TransactionsCheckTheirArgumentsFirstAndSendEmptyReceiptsForNull)
{
    KavexString* product = Text("gem");
    KavexString* currency = Text("EUR");
    // Value types are handed to a runtime call by address, so the amount and the flag need
    // variables; strings are passed as the objects themselves.
    double amount = 1.5;
    bool iap = false;
    // Both bad calls, an empty currency and a null product, are made without a service. They must
    // raise even so, because the arguments are checked first.
    EXPECT_EQ(CallAnalytics("Transaction", 6, {product, &amount, Text(""), nullptr, nullptr, &iap}).exception,
              "ArgumentException");
    EXPECT_EQ(CallAnalytics("Transaction", 6, {nullptr, &amount, currency, nullptr, nullptr, &iap}).exception,
              "ArgumentException");
    EXPECT_EQ(Managed::Analytics::Transaction(product, amount, currency, nullptr, nullptr, false), Managed::kResultUnavailable);

    CreateQuarnAnalytics();
    EXPECT_EQ(Managed::Analytics::Transaction(product, amount, currency, nullptr, nullptr, false), Managed::kResultOk);
    const std::vector<std::string> pending = PendingRecords::Of(*GetQuarnAnalytics());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].find(R"("productid":"gem","amount":1.5,"currency":"EUR","transactionid":)"), std::string::npos)
        << pending[0];
    // The two null strings leave no receipt entry at all in the record.
    EXPECT_EQ(pending[0].find("receipt"), std::string::npos) << pending[0];
}
} // namespace AnalyticsScriptApiTests
