// A script object whose only field is a List<int> of 10,000 elements, read
// (the stored count equals the list's, so its backing array is reused) and
// written through TransferScriptingObject, against a memcpy of the same
// 40,000 bytes between two buffers. The write goes into a sink of one 64 KiB
// block, as a file's write cache has; the write into a growing byte array
// (256-byte blocks, shrunk to size at the end) is measured beside it.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace ScriptFieldsBench
{
inline constexpr const char kImage[] = "ScriptFieldsBench.dll";

// The list is the only field, so the transferred stream is just the list's count and elements,
// with nothing else to account for in the byte comparisons.
struct IntListHolder : KavexObject
{
    System::Collections::Generic::List<int32_t>* m_Values;
};
} // namespace ScriptFieldsBench

KX_CLASS(ScriptFieldsBench::kImage, "ScriptFieldsBench", "IntListHolder", ScriptFieldsBench::IntListHolder, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_Values", &Self::m_Values);
KX_END()

namespace
{
using ScriptFieldsBench::IntListHolder;
constexpr int32_t kElements = 10000;
// 10,000 * 4 = 40,000 bytes. The 4-byte count is left out here and added where the stored form is
// sized.
constexpr size_t kElementBytes = kElements * sizeof(int32_t);

// Shared by the read and write benchmarks. Reading puts back the same values each time, so the
// benchmarks can run in any order or alone.
struct Subject
{
    ScriptingClassPtr klass = nullptr;
    IntListHolder* holder = nullptr;
    // The stored form: the count, then the elements.
    std::vector<uint8_t> stored;
};

// Prepares the shared subject once. holder is assigned last and doubles as the ready flag: a call
// that fails part way leaves it null, returns null, and the next call goes through the steps
// again.
Subject* GetSubject()
{
    static Subject subject;
    if (subject.holder)
        return &subject;
    if (!EnsureKavexTestDomain())
        return nullptr;
    // Skipped when another benchmark in the same process has already started the scripting
    // manager. The registration after this block runs in both cases.
    if (!GetScriptingManager())
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return nullptr;
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 0}, {ScriptFieldsBench::kImage, 0}});
    }
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
    // Looked up in the runtime's image itself: a manager that an earlier row of
    // the program started need not list this program's assembly.
    subject.klass = KavexClassFromName(KavexFindImage(ScriptFieldsBench::kImage), "ScriptFieldsBench", "IntListHolder");
    if (!subject.klass)
        return nullptr;
    // 4 + 40,000 = 40,004 bytes. Element i has the value i and sits at offset 4 + 4 * i, so
    // element 3 is at offset 16. The bytes are in the machine's own order, as memcpy leaves them.
    subject.stored.resize(sizeof(int32_t) + kElementBytes);
    memcpy(subject.stored.data(), &kElements, sizeof(kElements));
    for (int32_t i = 0; i < kElements; ++i)
        memcpy(subject.stored.data() + sizeof(int32_t) + i * sizeof(int32_t), &i, sizeof(i));
    // Kept alive by the static's reference, which the collector scans.
    auto* holder = reinterpret_cast<IntListHolder*>(Scripting::NewObjectConstructedLogged(subject.klass));
    // This untimed read fills the new object from the stored bytes. Afterwards the list already
    // holds 10,000 elements, which is the condition the timed reads need to reuse its array.
    BinaryReadTransfer reader(0, subject.stored.data(), subject.stored.size());
    TransferScriptingObject(reader, reinterpret_cast<ScriptingObjectPtr>(holder), subject.klass, nullptr);
    // Checked before the subject is published, so the benchmarks can use m_Values without a null
    // test of their own.
    if (!holder->m_Values || holder->m_Values->m_Size != kElements)
        return nullptr;
    subject.holder = holder;
    return &subject;
}

void BM_ReadListOfTenThousandInts(benchmark::State& state)
{
    Subject* subject = GetSubject();
    if (!subject)
    {
        state.SkipWithError("the script object could not be made");
        return;
    }
    // Remembered before timing so that the check after the loop can tell whether the reads kept
    // the same array. Otherwise the result would include allocation.
    auto* const backing = subject->holder->m_Values->m_Items;
    for (auto _ : state)
    {
        // A new reader for each pass starts again at the count. Its construction is part of the
        // measured time.
        BinaryReadTransfer reader(0, subject->stored.data(), subject->stored.size());
        TransferScriptingObject(reader, reinterpret_cast<ScriptingObjectPtr>(subject->holder), subject->klass, nullptr);
        benchmark::DoNotOptimize(subject->holder->m_Values->m_Items);
    }
    if (subject->holder->m_Values->m_Items != backing)
        state.SkipWithError("the backing array was not reused");
    // Counts the 40,000 element bytes and not the 4-byte count, as the write and memcpy benchmarks
    // do, so the byte rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kElementBytes));
}

// One reused block of 64 KiB: every block number maps onto it.
class ReusedBlockSink : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 64 * 1024;
    // Keeps the final length the writer reports; the benchmark compares it with the stored size
    // after the loop.
    bool CompleteWriting(uint64_t length) override
    {
        m_Length = length;
        return true;
    }
    // Hands out the whole block whatever the number, with end one past the last byte. Data()
    // therefore shows the complete stream only while it fits in 65,536 bytes, as the 40,004 here
    // do; a longer one would overwrite its own start.
    void LockCacheBlock(uint32_t, uint8_t** begin, uint8_t** end) override
    {
        *begin = m_Block.data();
        *end = m_Block.data() + m_Block.size();
    }
    // Nothing to flush or release: the bytes stay in m_Block for the comparison.
    void UnlockCacheBlock(uint32_t) override {}
    uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("ReusedBlock"); }
    const uint8_t* Data() const { return m_Block.data(); }
    uint64_t Length() const { return m_Length; }

private:
    std::vector<uint8_t> m_Block = std::vector<uint8_t>(kBlockSize);
    uint64_t m_Length = 0;
};

void BM_WriteListOfTenThousandInts(benchmark::State& state)
{
    Subject* subject = GetSubject();
    if (!subject)
    {
        state.SkipWithError("the script object could not be made");
        return;
    }
    // Made once outside the loop, so the 64 KiB allocation is not timed.
    ReusedBlockSink sink;
    for (auto _ : state)
    {
        BinaryWriteTransfer writer(0);
        // The writer needs its sink before the transfer starts, and CompleteWriting after it,
        // since that call delivers the length to the sink.
        writer.GetCachedWriter().InitWrite(&sink);
        TransferScriptingObject(writer, reinterpret_cast<ScriptingObjectPtr>(subject->holder), subject->klass, nullptr);
        writer.GetCachedWriter().CompleteWriting();
        benchmark::DoNotOptimize(sink.Data());
    }
    // Run after timing: the count and all the elements must match the bytes that the object was
    // read from, or the row is reported as an error.
    if (sink.Length() != subject->stored.size() || memcmp(sink.Data(), subject->stored.data(), subject->stored.size()) != 0)
        state.SkipWithError("the written bytes differ from the stored form");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kElementBytes));
}

void BM_WriteListOfTenThousandIntsIntoAGrowingByteArray(benchmark::State& state)
{
    Subject* subject = GetSubject();
    if (!subject)
    {
        state.SkipWithError("the script object could not be made");
        return;
    }
    dynamic_array<uint8_t> output(kMemTempAlloc);
    // Room for all 40,004 bytes is reserved before the first pass.
    output.reserve(subject->stored.size());
    for (auto _ : state)
    {
        output.clear();
        BinaryWriteTransfer writer(0, output);
        TransferScriptingObject(writer, reinterpret_cast<ScriptingObjectPtr>(subject->holder), subject->klass, nullptr);
        // Has to come before output is examined, because this is where the array is cut to the
        // bytes written.
        writer.CompleteWriting();
        benchmark::DoNotOptimize(output.data());
    }
    // The sizes are compared first, so memcmp runs only when both buffers have the same length.
    if (output.size() != subject->stored.size() || memcmp(output.data(), subject->stored.data(), output.size()) != 0)
        state.SkipWithError("the written bytes differ from the stored form");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kElementBytes));
}

// The baseline: the same 40,000 bytes copied between two buffers.
void BM_MemcpyFortyThousandBytes(benchmark::State& state)
{
    // The fill value does not matter to the copy. This baseline needs no script object and so
    // starts no engine parts.
    std::vector<uint8_t> source(kElementBytes, 1);
    std::vector<uint8_t> destination(kElementBytes);
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), kElementBytes);
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop repeated copies
        // of unchanged data.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kElementBytes));
}
} // namespace

BENCHMARK(BM_MemcpyFortyThousandBytes);
BENCHMARK(BM_ReadListOfTenThousandInts);
BENCHMARK(BM_WriteListOfTenThousandInts);
BENCHMARK(BM_WriteListOfTenThousandIntsIntoAGrowingByteArray);
