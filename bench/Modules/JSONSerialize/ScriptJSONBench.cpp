// A script object to JSON text and back through the JSON utility, against
// the engine's JSON transfer of the same records held as native values (the
// baseline, same text). Goal: the script object's command lists cost at most
// 1.5x the native transfer each way.
#include <benchmark/benchmark.h>
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "bench/Modules/JSONSerialize/JSONBenchDocument.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace ScriptJSONBench
{
// The class registrations, the manager's start and the class lookups all use this name, so they
// cannot drift apart.
constexpr const char kScriptJSONBenchImage[] = "ScriptJSONBench.dll";

// The managed twin of JSONBenchItem, with the same member names.
struct BenchItem : KavexObject
{
    // The field names must equal the keys in JSONBenchItem::Transfer, since the text made from
    // these objects is compared with the native text.
    int32_t id;
    float weight;
    KavexString* name;
    QuarnEngine::Vector3 position;
    KavexArrayOf<int32_t>* values;
};
// Its single field gives the text its root key, "items".
struct BenchHost : KavexObject
{
    KavexArrayOf<BenchItem*>* items;
};

KX_CLASS(kScriptJSONBenchImage, "ScriptJSONBench", "BenchItem", BenchItem, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Listed in the order of JSONBenchItem::Transfer; the comparison in BM_ScriptObjectToJSON
    // fails if the members come out in another order.
    KX_FIELD(id);
    KX_FIELD(weight);
    KX_FIELD(name);
    KX_FIELD(position);
    KX_FIELD(values);
KX_END()

KX_CLASS(kScriptJSONBenchImage, "ScriptJSONBench", "BenchHost", BenchHost, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    KX_FIELD(items);
KX_END()

// The host holding the benchmark's records, kept alive by a strong handle.
ScriptingObjectPtr MakeBenchHost()
{
    // On failure the null goes to GetBenchHost, and both script benchmarks test for it before they
    // use the host.
    if (!StartFuzzObjectModel() || !EnsureKavexTestDomain())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kScriptJSONBenchImage, 0}});
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
    CreateJSONTransferFunctionScriptingTraits();
    ScriptingClassPtr itemClass = Scripting::GetClassFromImage(kScriptJSONBenchImage, "ScriptJSONBench", "BenchItem");
    ScriptingClassPtr intClass = Scripting::GetClassFromImage("mscorlib.dll", "System", "Int32");
    BenchHost* host = reinterpret_cast<BenchHost*>(
        Scripting::NewObjectConstructedLogged(Scripting::GetClassFromImage(kScriptJSONBenchImage, "ScriptJSONBench", "BenchHost")));
    // Taken before the allocations below, so that a collection during them finds the host alive.
    // The handle is not kept, so nothing here ever frees it and the host stays for the rest of the
    // process.
    Scripting::GCHandleNewStrong(reinterpret_cast<ScriptingObjectPtr>(host));
    const std::vector<JSONBenchItem>& natives = GetJSONBenchItems();
    // The elements are references, hence the pointer size; the int arrays below pass 4 for values
    // stored inline. The array hangs on the host before it is filled, which makes everything put
    // into it reachable.
    host->items = reinterpret_cast<KavexArrayOf<BenchItem*>*>(
        Scripting::NewScriptingArray(itemClass, sizeof(void*), static_cast<uint32_t>(natives.size())));
    for (size_t i = 0; i < natives.size(); ++i)
    {
        // The item goes into the array at once, before its name and values are allocated, so it is
        // already reachable from the host when those allocations run.
        BenchItem* item = reinterpret_cast<BenchItem*>(Scripting::NewObjectConstructedLogged(itemClass));
        (*host->items)[i] = item;
        const JSONBenchItem& native = natives[i];
        item->id = native.m_Id;
        item->weight = native.m_Weight;
        item->name = reinterpret_cast<KavexString*>(Scripting::NewString(native.m_Name.c_str()));
        item->position = QuarnEngine::Vector3{native.m_Position.x, native.m_Position.y, native.m_Position.z};
        item->values = reinterpret_cast<KavexArrayOf<int32_t>*>(Scripting::NewScriptingArray(intClass, 4, static_cast<uint32_t>(native.m_Values.size())));
        // Copies 8 ints, 32 bytes, per record. Taking the address of element 0 needs a non-empty
        // array, which holds because every native record has 8 values.
        memcpy(&(*item->values)[0], native.m_Values.data(), native.m_Values.size() * sizeof(int32_t));
    }
    return reinterpret_cast<ScriptingObjectPtr>(host);
}

// Builds the host on the first call and keeps the result, a null included, so a failed start is
// not tried again. Both script benchmarks share this one object.
ScriptingObjectPtr GetBenchHost()
{
    static const ScriptingObjectPtr host = MakeBenchHost();
    return host;
}

void SetBenchBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GetJSONBenchText().size()));
}

// The string is made inside the loop, as ToJson also returns a new one each time; both rows so pay
// for their output's memory.
void BM_NativeRecordsToJSON(benchmark::State& state)
{
    std::vector<JSONBenchItem>& items = const_cast<std::vector<JSONBenchItem>&>(GetJSONBenchItems());
    for (auto _ : state)
    {
        JSONWrite writer;
        writer.Transfer(items, "items");
        core::string text;
        writer.OutputToString(text, false);
        benchmark::DoNotOptimize(text.c_str());
    }
    SetBenchBytes(state);
}

void BM_ScriptObjectToJSON(benchmark::State& state)
{
    ScriptingObjectPtr host = GetBenchHost();
    // Requires the same bytes as the native text before timing starts. The null test comes first,
    // so ToJson is not called without a host, and after SkipWithError the loop below runs no
    // iteration.
    if (!host || JsonUtility::ToJson(host, false).c_str() != GetJSONBenchText())
        state.SkipWithError("the script object does not write the benchmark's text");
    for (auto _ : state)
    {
        const core::string text = JsonUtility::ToJson(host, false);
        benchmark::DoNotOptimize(text.c_str());
    }
    SetBenchBytes(state);
}

void BM_NativeRecordsFromJSON(benchmark::State& state)
{
    // Declared outside the loop, so from the second iteration on the reader fills records that
    // already exist, as the script row does.
    std::vector<JSONBenchItem> items;
    std::vector<char> copy;
    for (auto _ : state)
    {
        // The reader writes into the text it parses, so each iteration needs a new copy. assign
        // drops the previous content with its terminator, and a new NUL is then added.
        copy.assign(GetJSONBenchText().begin(), GetJSONBenchText().end());
        copy.push_back('\0');
        JSONRead reader(copy.data(), 0, true);
        reader.Transfer(items, "items");
        benchmark::DoNotOptimize(items.data());
    }
    SetBenchBytes(state);
}

// Arrays of equal length are filled in place, as a repeated read of one object does.
void BM_ScriptObjectFromJSON(benchmark::State& state)
{
    // The host already holds all 6500 items with 8 values each, so the array lengths match from
    // the first iteration. Reading the same text back leaves its values as BM_ScriptObjectToJSON
    // expects them.
    ScriptingObjectPtr host = GetBenchHost();
    if (!host)
        state.SkipWithError("no scripting domain");
    core::string error;
    for (auto _ : state)
    {
        // Copied inside the loop to match the copy the native row makes.
        core::string text(GetJSONBenchText().c_str(), GetJSONBenchText().size());
        benchmark::DoNotOptimize(JsonUtility::FromJsonOverwrite(text, host, error));
    }
    SetBenchBytes(state);
}

BENCHMARK(BM_NativeRecordsToJSON);
BENCHMARK(BM_ScriptObjectToJSON);
BENCHMARK(BM_NativeRecordsFromJSON);
BENCHMARK(BM_ScriptObjectFromJSON);
} // namespace ScriptJSONBench
