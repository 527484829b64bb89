// Reading and building a shader asset of one pass with 200 keyword variants
// of their own code (its stored bytes read into a new Shader, the running
// platform's slice unpacked, every variant's blob entry read and built into
// both stages' programs; destroying it again is left out of the time) against
// LZ4_decompress_safe of its program slice alone, same run (goal: at most 4x).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace
{
constexpr int kAssetBenchVariants = 200;
constexpr int kAssetBenchKeywords = 8;

// The code of variant i: a GLSL ES 3.00 text of exactly `size` bytes.
// Compiled variants of one pass share their structure but differ in their
// statements and constants, so each has constants of its own.
std::string AssetBenchVariantCode(int variant, size_t size)
{
    uint32_t seed = 2654435761u * static_cast<uint32_t>(variant + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::string text = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n";
    while (text.size() < size)
        text += "const highp vec4 _k" + std::to_string(next() % 64) + " = vec4(" + std::to_string(next() % 100000) + ".0, " +
                std::to_string(next() % 1000) + ".5, p * _k" + std::to_string(next() % 16) + ");\n";
    text.resize(size);
    return text;
}

// The source's one program text, as long as a compiled variant (about 1.5 KiB).
std::string AssetBenchProgramText()
{
    std::string text = "#version 300 es\\n#ifdef VERTEX\\nin highp vec4 in_POSITION0;\\n";
    while (text.size() < 1500)
        text += "uniform highp vec4 _Param" + std::to_string(text.size()) + ";\\n";
    return text + "void main() { gl_Position = in_POSITION0; }\\n#endif\\n#ifdef FRAGMENT\\nvoid main() {}\\n#endif\\n";
}

// The content builder stores one text for every variant of a pass; the
// programs a compiler makes differ per variant, so each entry's code is
// replaced by one of its own (same length), and the slice compressed again.
bool MakeVariantCodeDistinct(StoredShaderAsset& asset)
{
    ShaderPlatformPrograms& programs = asset.programs;
    if (programs.decompressedLengths.size() != 1)
        return false;
    std::vector<uint8_t> raw(programs.decompressedLengths[0]);
    if (LZ4_decompress_safe(reinterpret_cast<const char*>(programs.compressedBlob.data()), reinterpret_cast<char*>(raw.data()),
                            static_cast<int>(programs.compressedLengths[0]), static_cast<int>(raw.size())) != static_cast<int>(raw.size()))
        return false;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    blob.insert(blob.end(), raw.data(), raw.size());
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    const uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    for (uint32_t i = 0; GetProgramBlobEntry(blob, i, entry, entrySize); ++i)
    {
        int32_t codeOffset = 0;
        SerializedSubProgram* read = LoadSubProgramFromBlobEntry(entry, entry + entrySize, codeOffset, space);
        if (!read)
            return false;
        const std::string code = AssetBenchVariantCode(static_cast<int>(i), read->m_ProgramCode.size());
        DeleteBlobSubProgram(read);
        std::memcpy(raw.data() + (entry - blob.data()) + codeOffset, code.data(), code.size());
    }
    std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()), packed.data(), static_cast<int>(raw.size()),
                                                static_cast<int>(packed.size()));
    if (packedSize <= 0)
        return false;
    programs.compressedBlob.clear();
    programs.compressedBlob.insert(programs.compressedBlob.end(), reinterpret_cast<const uint8_t*>(packed.data()),
                                   static_cast<size_t>(packedSize));
    programs.compressedLengths[0] = static_cast<uint32_t>(packedSize);
    return true;
}

// Variant i enables the keywords of the bits of i.
std::string AssetBenchSource()
{
    std::string keywords;
    for (int variant = 0; variant < kAssetBenchVariants; ++variant)
    {
        std::string set;
        for (int bit = 0; bit < kAssetBenchKeywords; ++bit)
        {
            if ((variant >> bit) & 1)
                set += (set.empty() ? "\"BENCH_KW" : ", \"BENCH_KW") + std::to_string(bit) + "\"";
        }
        keywords += (variant ? ", [" : "[") + set + "]";
    }
    return R"({"name": "Bench/Variants", "subShaders": [{"passes": [{"name": "FORWARD", "tags": {"LightMode": "ForwardBase"},
        "keywords": [)" + keywords + R"(], "program": ")" + AssetBenchProgramText() + "\"}]}]}";
}

struct AssetBenchWorld
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    dynamic_array<uint8_t> slice{kMemTempAlloc};
    uint32_t sliceRawSize = 0;
    bool ready = false;

    AssetBenchWorld()
    {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses(nullptr))
            return;
        ShaderSource source;
        ContentError error;
        std::vector<uint8_t> written;
        if (!ParseShaderSource("bench.shader.json", AssetBenchSource(), source, error) || !WriteShaderAsset(source, written, error))
        {
            fprintf(stderr, "shader asset bench: %s\n", error.ToString().c_str());
            return;
        }
        StoredShaderAsset stored;
        BinaryReadTransfer reader(0, written.data(), written.size());
        reader.TransferRoot(stored, "Shader");
        if (reader.HasFailed() || !MakeVariantCodeDistinct(stored))
            return;
        {
            BinaryWriteTransfer writer(0, bytes);
            writer.TransferRoot(stored, "Shader");
            writer.CompleteWriting();
        }
        slice.insert(slice.end(), stored.programs.compressedBlob.data(), stored.programs.compressedBlob.size());
        sliceRawSize = stored.programs.decompressedLengths[0];
        ready = sliceRawSize != 0;
    }
};

AssetBenchWorld& GetAssetBenchWorld()
{
    static AssetBenchWorld world;
    return world;
}

void BM_ReadAndBuildShaderAssetOf200Variants(benchmark::State& state)
{
    AssetBenchWorld& world = GetAssetBenchWorld();
    if (!world.ready)
    {
        state.SkipWithError("the shader asset was not written");
        return;
    }
    for (auto _ : state)
    {
        Shader* shader = NewRegisteredObject<Shader>(kMemShader);
        ReadObjectFromBytes(*shader, world.bytes, 0);
        shader->AfterDataRead();
        shader->AwakeFromLoad(0);
        const RuntimeShader* form = shader->GetParsedForm();
        if (!shader->IsSupported() || form->GetSubShader(0).GetPass(0)->state.programs[1]->GetVariantCount() != kAssetBenchVariants)
            state.SkipWithError("the shader did not build its variants");
        // Destroying the shader is not part of loading it.
        state.PauseTiming();
        DestroySingleObject(shader);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * world.sliceRawSize);
}
BENCHMARK(BM_ReadAndBuildShaderAssetOf200Variants);

void BM_Lz4DecompressSafeOfTheAssetSliceAlone(benchmark::State& state)
{
    AssetBenchWorld& world = GetAssetBenchWorld();
    std::vector<char> out(world.sliceRawSize);
    for (auto _ : state)
    {
        const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(world.slice.data()), out.data(),
                                                 static_cast<int>(world.slice.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(produced);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * world.sliceRawSize);
}
BENCHMARK(BM_Lz4DecompressSafeOfTheAssetSliceAlone);
} // namespace
