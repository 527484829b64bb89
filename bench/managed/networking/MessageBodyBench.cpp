// One million spawn bodies written and read back by the message writer and
// reader, against a hand-written encoder and decoder of the same bytes into
// a plain array, in the same run. The goal: at most three times the hand
// code's time. A second row counts what a reused reader allocates for texts
// that fit the shared scratch: only the strings it returns.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>
#include "managed/networking/MessageBodies.h"
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace MessageBodyBench
{
namespace
{
namespace Net = QuarnEngine::Networking;
constexpr uint32_t kBodies = 1000000;
constexpr uint32_t kPayload = 8;

void BM_SpawnBodyWriteAndRead(benchmark::State& state)
{
    if (!EnsureKavexTestDomain())
    {
        state.SkipWithError("no scripting domain");
        return;
    }
    auto* body = Net::NewBody<Net::SpawnAssetBody>();
    auto* back = Net::NewBody<Net::SpawnAssetBody>();
    body->payload = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kPayload));
    body->assetId.bytes[3] = 9;
    Net::MessageWriter* writer = Net::MessageWriter::New();
    Net::MessageReader* reader = Net::MessageReader::New();
    for (auto _ : state)
    {
        float sum = 0;
        for (uint32_t i = 0; i < kBodies; ++i)
        {
            body->objectId = {i};
            body->position = QuarnEngine::Vector3(float(i), 1, 2);
            body->rotation = QuarnEngine::Quaternion(0, 0, 0, 1);
            writer->Rewind();
            body->WriteTo(writer);
            reader->ResetTo(writer->get_BackingArray());
            back->ReadFrom(reader);
            sum += back->position.x + float(back->payload->Length());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpawnBodyWriteAndRead)->Unit(benchmark::kMillisecond);

// The same wire bytes by hand: packed id, 16 hash bytes, 3 floats, u16
// length and payload, 4 floats.
struct HandSpawn
{
    uint32_t objectId;
    uint8_t assetId[16];
    float position[3];
    std::vector<uint8_t> payload;
    float rotation[4];
};

size_t HandEncode(const HandSpawn& body, uint8_t* out)
{
    size_t at = 0;
    const uint32_t id = body.objectId;
    if (id <= 240)
        out[at++] = uint8_t(id);
    else if (id <= 2287)
    {
        out[at++] = uint8_t(((id - 240) >> 8) + 241);
        out[at++] = uint8_t((id - 240) & 0xFF);
    }
    else if (id <= 67823)
    {
        out[at++] = 249;
        out[at++] = uint8_t((id - 2288) >> 8);
        out[at++] = uint8_t((id - 2288) & 0xFF);
    }
    else if (id <= 0xFFFFFF)
    {
        out[at++] = 250;
        for (int b = 0; b < 3; ++b)
            out[at++] = uint8_t(id >> (8 * b));
    }
    else
    {
        out[at++] = 251;
        for (int b = 0; b < 4; ++b)
            out[at++] = uint8_t(id >> (8 * b));
    }
    memcpy(out + at, body.assetId, 16);
    at += 16;
    memcpy(out + at, body.position, 12);
    at += 12;
    out[at++] = uint8_t(body.payload.size());
    out[at++] = uint8_t(body.payload.size() >> 8);
    memcpy(out + at, body.payload.data(), body.payload.size());
    at += body.payload.size();
    memcpy(out + at, body.rotation, 16);
    return at + 16;
}

void HandDecode(const uint8_t* in, size_t size, HandSpawn& body)
{
    size_t at = 0;
    const uint32_t first = in[at++];
    if (first <= 240)
        body.objectId = first;
    else if (first <= 248)
        body.objectId = 240 + 256 * (first - 241) + in[at++];
    else if (first == 249)
    {
        body.objectId = 2288 + 256 * in[at] + in[at + 1];
        at += 2;
    }
    else
    {
        const int bytes = first == 250 ? 3 : 4;
        body.objectId = 0;
        for (int b = 0; b < bytes; ++b)
            body.objectId |= uint32_t(in[at++]) << (8 * b);
    }
    memcpy(body.assetId, in + at, 16);
    at += 16;
    memcpy(body.position, in + at, 12);
    at += 12;
    const size_t length = in[at] | (in[at + 1] << 8);
    at += 2;
    body.payload.assign(in + at, in + at + length);
    at += length;
    if (size - at >= 16)
        memcpy(body.rotation, in + at, 16);
}

void BM_SpawnBodyByHand(benchmark::State& state)
{
    HandSpawn body{};
    HandSpawn back{};
    body.payload.assign(kPayload, 0);
    body.assetId[3] = 9;
    std::vector<uint8_t> bytes(256);
    for (auto _ : state)
    {
        float sum = 0;
        for (uint32_t i = 0; i < kBodies; ++i)
        {
            body.objectId = i;
            body.position[0] = float(i);
            body.position[1] = 1;
            body.position[2] = 2;
            body.rotation[3] = 1;
            const size_t size = HandEncode(body, bytes.data());
            benchmark::DoNotOptimize(bytes.data());
            HandDecode(bytes.data(), size, back);
            // A fresh payload per body, as the reader's own block.
            std::vector<uint8_t> payload(back.payload);
            sum += back.position[0] + float(payload.size());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SpawnBodyByHand)->Unit(benchmark::kMillisecond);

void BM_ReusedReaderTextAllocations(benchmark::State& state)
{
    if (!EnsureKavexTestDomain())
    {
        state.SkipWithError("no scripting domain");
        return;
    }
    // A 1000-byte text: below the scratch's first size.
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->WriteString(KavexStringNew(std::string(1000, 'q').c_str()));
    Net::ByteArray* bytes = writer->CopyBytes();
    Net::MessageReader* reader = Net::MessageReader::New(bytes);
    reader->ReadText();
    // What making the returned string alone allocates.
    const std::u16string units(1000, u'q');
    const uint64_t start = KavexGCGetThreadAllocationCount();
    benchmark::DoNotOptimize(KavexStringNewUTF16(units.data(), int32_t(units.size())));
    const uint64_t resultAllocations = KavexGCGetThreadAllocationCount() - start;
    uint64_t extra = 0;
    uint64_t texts = 0;
    for (auto _ : state)
    {
        reader->Rewind();
        const uint64_t before = KavexGCGetThreadAllocationCount();
        benchmark::DoNotOptimize(reader->ReadText());
        // The returned string is all a read may allocate.
        extra += KavexGCGetThreadAllocationCount() - before - resultAllocations;
        ++texts;
    }
    state.counters["extra_allocations_per_text"] = texts ? double(extra) / double(texts) : 0.0;
}
BENCHMARK(BM_ReusedReaderTextAllocations);
} // namespace
} // namespace MessageBodyBench
