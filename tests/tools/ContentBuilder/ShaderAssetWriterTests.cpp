// Shader objects written from sources: the stored record reads back, its
// blob is one LZ4 slice for GLSL ES 3.00 with one entry per variant that the
// player's entry reader takes, and equal sources give equal bytes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <lz4.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace ShaderAssetWriterTesting
{
// The writer registers the sources' keywords in the global map: each test
// starts from and leaves the keywords of start-up, which a build relies on.
class ShaderAssetWriter : public ::testing::Test
{
protected:
    void SetUp() override { ResetGlobalKeywordMap(); }
    void TearDown() override { ResetGlobalKeywordMap(); }
};

// Four programs in all: pass A has three keyword sets, B lists none and gets one variant without
// keywords, and the use pass has no program. The tests below count on the resulting order, entries
// 0 to 2 for A and entry 3 for B, and on B alone having requirements.
const char* const kVariantShaderSource = R"({
    "name": "Test/Variants",
    "subShaders": [
        {"passes": [
            {"name": "A", "keywords": [[], ["FOG_LINEAR"], ["FOG_LINEAR", "SHADOWS_ON"]],
             "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"},
            {"type": "use", "use": "Other/Shader/PASS"}
        ]},
        {"passes": [{"name": "B", "requirements": 260, "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}
    ]
})";

// The checks are EXPECT and not ASSERT because a fatal assertion returns without a value, which a
// function returning bytes cannot do. After a failure the caller still gets whatever was written,
// possibly nothing.
std::vector<uint8_t> WriteVariantShader()
{
    ShaderSource source;
    ContentError error;
    EXPECT_TRUE(ParseShaderSource("variants.shader.json", kVariantShaderSource, source, error)) << error.ToString();
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteShaderAsset(source, bytes, error)) << error.ToString();
    return bytes;
}

// Reads a 32-bit word in the host's byte order. The copy avoids an unaligned access, and an offset
// too near the end gives 0, so a short blob fails the caller's comparison instead of being read
// past its end.
uint32_t BlobWord(const std::vector<uint8_t>& blob, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= blob.size())
        std::memcpy(&value, blob.data() + offset, 4);
    return value;
}

// Follows the stored record from the outside in: the record's own fields, the unpacked blob, each
// entry through the player's reader, and last the parsed form, whose blob indices must point at
// those same entries.
TEST_F(ShaderAssetWriter, OneGles3BlobEntryPerVariantInOneLz4Slice)
{
    const std::vector<uint8_t> bytes = WriteVariantShader();
    StoredShaderAsset stored;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(stored, "Shader");
    ASSERT_FALSE(reader.HasFailed());
    // The record has to use up the whole buffer; bytes left over would mean that writer and reader
    // disagree about the layout.
    ASSERT_EQ(reader.End(), bytes.size());

    EXPECT_EQ(stored.m_Name, "Test/Variants");
    ASSERT_EQ(stored.programs.platforms.size(), 1u);
    EXPECT_EQ(stored.programs.platforms[0], kShaderCompilerPlatformGLES3);
    ASSERT_EQ(stored.programs.offsets.size(), 1u);
    EXPECT_EQ(stored.programs.offsets[0], 0u);
    ASSERT_EQ(stored.programs.compressedLengths.size(), 1u);
    // With one platform there is one slice. It starts at 0 and its length is the whole compressed
    // blob, so nothing may follow it.
    EXPECT_EQ(stored.programs.compressedLengths[0], stored.programs.compressedBlob.size());
    ASSERT_EQ(stored.programs.decompressedLengths.size(), 1u);
    EXPECT_FALSE(stored.m_ShaderIsBaked);

    std::vector<uint8_t> blob(stored.programs.decompressedLengths[0]);
    // LZ4 returns the number of bytes it wrote, or a negative value on bad input. As the buffer
    // has the stored decompressed length, equality shows both that the slice is valid and that the
    // stored length is exact.
    ASSERT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(stored.programs.compressedBlob.data()), reinterpret_cast<char*>(blob.data()),
                                  static_cast<int>(stored.programs.compressedBlob.size()), static_cast<int>(blob.size())),
              static_cast<int>(blob.size()));
    ASSERT_EQ(BlobWord(blob, 0), 4u); // three variants of A, one of B

    // The keywords expected in each entry, by blob index; the empty set at the end is B's only
    // variant.
    const std::vector<std::vector<const char*>> keywords = {{}, {"FOG_LINEAR"}, {"FOG_LINEAR", "SHADOWS_ON"}, {}};
    // Writing has already put the source's keywords into the global map. Going back to the
    // start-up map makes the lookups below depend on what reading the entries does, not on indices
    // the writer left behind.
    ResetGlobalKeywordMap();
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    for (uint32_t entry = 0; entry < 4; ++entry)
    {
        SCOPED_TRACE(entry);
        // The blob opens with the entry count, followed by an offset and a size word for each
        // entry. Entry 2, for example, has its offset at byte 4 + 16 = 20 and its size at byte 24.
        const uint32_t offset = BlobWord(blob, 4 + 8 * entry);
        const uint32_t size = BlobWord(blob, 8 + 8 * entry);
        // The sum is taken in 64 bits, since two large 32-bit words could wrap round to a small
        // number and pass the check. It must hold before the pointers below are formed.
        ASSERT_LE(static_cast<uint64_t>(offset) + size, blob.size());
        int32_t codeOffset = -1;
        SerializedSubProgram* read = LoadSubProgramFromBlobEntry(blob.data() + offset, blob.data() + offset + size, codeOffset, space);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_GpuProgramType, 4);
        // Entry 3 is pass B, the only one whose source gives requirements; the others fall back to
        // 0.
        EXPECT_EQ(read->m_ShaderRequirements, entry == 3 ? 260 : 0);
        // The variant's keywords are defined in its text, right after the version line.
        const std::string code(read->m_ProgramCode.begin(), read->m_ProgramCode.end());
        // Builds the start the text must have. For entry 2 that is the version line, "#define
        // FOG_LINEAR 1", "#define SHADOWS_ON 1" and then "#ifdef VERTEX". The version line stays
        // first because GLSL allows nothing but comments and white space before it.
        std::string head = "#version 300 es\n";
        for (const char* keyword : keywords[entry])
            head += std::string("#define ") + keyword + " 1\n";
        // Searching backwards from position 0 can match only at position 0, which makes this a
        // test for a prefix. Including the "#ifdef VERTEX" line also rules out any further define
        // after the expected ones.
        EXPECT_EQ(code.rfind(head + "#ifdef VERTEX\n", 0), 0u) << code;
        for (const char* keyword : keywords[entry])
            EXPECT_TRUE(read->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex(keyword))) << keyword;
        // The loop above finds keywords that are missing; this also finds one that is set wrongly.
        // FOG_LINEAR belongs to entries 1 and 2, the two with a non-empty list, and must be off in
        // 0 and 3.
        EXPECT_EQ(read->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex("FOG_LINEAR")), !keywords[entry].empty());
        // The program read from an entry belongs to the test, which releases it here, once for
        // each entry.
        DeleteBlobSubProgram(read);
    }

    // Both stages of a variant name its entry; the use pass has no programs.
    const SerializedPass& pass = stored.m_ParsedForm.m_SubShaders[0].m_Passes[0];
    EXPECT_EQ(pass.m_ProgramMask, (1u << kShaderStageVertex) | (1u << kShaderStageFragment));
    ASSERT_EQ(pass.progVertex.m_SubPrograms.size(), 3u);
    ASSERT_EQ(pass.progFragment.m_SubPrograms.size(), 3u);
    // Vertex and fragment programs share an entry because one text holds both stages, told apart
    // by #ifdef. Variant i of this first pass is therefore entry i for either stage.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pass.progVertex.m_SubPrograms[i].m_BlobIndex, i);
        EXPECT_EQ(pass.progFragment.m_SubPrograms[i].m_BlobIndex, i);
        EXPECT_EQ(pass.progFragment.m_SubPrograms[i].m_GpuProgramType, 4);
    }
    EXPECT_EQ(pass.progVertex.m_SubPrograms[2].m_GlobalKeywordIndices.size(), 2u);
    EXPECT_NE(pass.m_NameIndices.Find("SHADOWS_ON"), nullptr);
    EXPECT_EQ(stored.m_ParsedForm.m_SubShaders[0].m_Passes[1].m_ProgramMask, 0u);
    // Blob indices run on across passes and subshaders: A takes 0 to 2, the use pass takes none,
    // so B's single variant is 3. Its requirements appear here as well as in the blob entry read
    // above.
    const SerializedSubProgram& required = stored.m_ParsedForm.m_SubShaders[1].m_Passes[0].progVertex.m_SubPrograms[0];
    EXPECT_EQ(required.m_BlobIndex, 3u);
    EXPECT_EQ(required.m_ShaderRequirements, 260);
}

// A pass with an instancing variant is marked so: the player makes its
// programs able to size their instancing arrays per draw.
TEST_F(ShaderAssetWriter, PassesWithAnInstancingVariantAreMarked)
{
    const char* const source = R"({
        "name": "Test/Instanced",
        "subShaders": [{"passes": [
            {"name": "Instanced", "keywords": [[], ["INSTANCING_ON"]], "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"},
            {"name": "Plain", "keywords": [[], ["FOG_LINEAR"]], "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}
        ]}]
    })";
    ShaderSource read;
    ContentError error;
    ASSERT_TRUE(ParseShaderSource("instanced.shader.json", source, read, error)) << error.ToString();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteShaderAsset(read, bytes, error)) << error.ToString();
    StoredShaderAsset stored;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(stored, "Shader");
    ASSERT_FALSE(reader.HasFailed());
    const auto& passes = stored.m_ParsedForm.m_SubShaders[0].m_Passes;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_TRUE(passes[0].m_HasInstancingVariant);
    // This pass has two variants as well, so the mark must come from the INSTANCING_ON keyword and
    // not from the mere presence of keywords.
    EXPECT_FALSE(passes[1].m_HasInstancingVariant);
}

TEST_F(ShaderAssetWriter, EqualSourcesGiveEqualBytes)
{
    const std::vector<uint8_t> first = WriteVariantShader();
    // The second write runs with the first one's keywords still in the global map, as the fixture
    // resets it only around a whole test. The bytes must not depend on which keywords were
    // registered before.
    EXPECT_EQ(first, WriteVariantShader());
    // Two failed writes could both give empty vectors and compare equal, so the result must also
    // hold something.
    EXPECT_FALSE(first.empty());
}

// The order matters as much as the names: the binary form is read field by field in sequence, so
// the tree describes the stored bytes only if it lists the same fields in the same order.
TEST_F(ShaderAssetWriter, TheTreeListsTheStoredFieldsInOrder)
{
    TypeTree tree(kMemTypeTree);
    BuildShaderAssetTypeTree(tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Shader");
    std::vector<std::string> names;
    // Walks the root's direct children only; the fields nested inside them, such as those of
    // m_ParsedForm, are not compared here.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Name", "m_ParsedForm", "platforms", "offsets", "compressedLengths", "decompressedLengths",
                                               "compressedBlob", "m_Dependencies", "m_NonModifiableTextures", "m_ShaderIsBaked"};
    EXPECT_EQ(names, expected);
}

TEST_F(ShaderAssetWriter, MoreKeywordsThanASetHoldsStopTheBuild)
{
    // Makes one variant with 300 different keywords, K0 to K299. The separator is left out before
    // the first, so the list stays valid JSON.
    std::string keywords;
    for (int i = 0; i < 300; ++i)
        keywords += std::string(i ? ", " : "") + "\"K" + std::to_string(i) + "\"";
    const std::string text = "{\"name\": \"Test/Many\", \"subShaders\": [{\"passes\": [{\"keywords\": [[" + keywords +
                             "]], \"program\": \"#version 300 es\\n#ifdef VERTEX\\n#endif\\n#ifdef FRAGMENT\\n#endif\\n\"}]}]}";
    ShaderSource source;
    ContentError error;
    // The source has to parse, because the limit is enforced when the asset is written. The error
    // expected below must therefore come from the writer, and it names the shader.
    ASSERT_TRUE(ParseShaderSource("many.shader.json", text, source, error)) << error.ToString();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(WriteShaderAsset(source, bytes, error));
    EXPECT_NE(error.message.find("shader 'Test/Many' uses more keywords than a keyword set holds"), std::string::npos) << error.message;
}

// The repository's own shader sources (the built-ins) read and write.
TEST_F(ShaderAssetWriter, TheContentsShaderSourcesBuild)
{
    // Three levels up from this test's folder is the root of the source tree. __FILE__ is the path
    // given at compile time, so a test program run where that tree is absent skips instead of
    // failing.
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "../../../game/content/shaders";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no source tree beside the test";
    // Each file name is paired with the number of passes in its only subshader. The list is fixed,
    // not read from the folder: a shader added there is tested only once it has a line here, and a
    // change to a shader's pass count needs its number changed too.
    const std::vector<std::pair<std::string, size_t>> expected = {{"Internal-ErrorShader.shader.json", 1}, {"Internal-Clear.shader.json", 8},
                                                                   {"Internal-StencilWrite.shader.json", 1}, {"Internal-BlitCopy.shader.json", 1},
                                                                   {"Internal-ConvertTexture.shader.json", 1}, {"Internal-CubeBlend.shader.json", 1},
                                                                   {"Internal-CubeCopy.shader.json", 1}, {"Internal-CubeBlur.shader.json", 1},
                                                                   {"Internal-ODSWorldTexture.shader.json", 1}, {"Internal-BlitCopyDepth.shader.json", 1},
                                                                   {"Internal-BlitToDepth.shader.json", 1}, {"Internal-BlitToDepth_MSAA.shader.json", 1},
                                                                   {"Internal-BlitTexArraySliceToDepth.shader.json", 1},
                                                                   {"Internal-BlitTexArraySliceToDepth_MSAA.shader.json", 1},
                                                                   {"Internal-BlitTexArraySlice.shader.json", 1},
                                                                   {"Internal-BlitFromTex2DToTexArraySlice.shader.json", 1},
                                                                   {"Internal-GUITexture.shader.json", 1},
                                                                   {"Internal-GUIRoundedRect.shader.json", 1}, {"Sprites-Default.shader.json", 1},
                                                                   {"Internal-MotionVectors.shader.json", 3},
                                                                   {"Internal-ScreenSpaceShadows.shader.json", 4},
                                                                   {"Internal-BlitCopyWithDepth.shader.json", 1},
                                                                   {"Internal-DeferredShading.shader.json", 2}, {"Internal-PrePassLighting.shader.json", 2},
                                                                   {"Internal-CombineDepthNormals.shader.json", 1}, {"Internal-DepthNormalsTexture.shader.json", 1},
                                                                   {"Internal-DeferredReflections.shader.json", 2},
                                                                   {"UI-Default.shader.json", 1}, {"UI-DefaultETC1.shader.json", 1},
                                                                   {"Internal-GUITextureBlit.shader.json", 1},
                                                                   {"Internal-GUITextureClip.shader.json", 1},
                                                                   {"Internal-GUITextureClipText.shader.json", 1},
                                                                   {"Internal-GIDebugTextureUV.shader.json", 1},
                                                                   {"Internal-GIDebugUV1sAsPositions.shader.json", 1},
                                                                   {"Unlit-Color.shader.json", 1}};
    for (const auto& [file, passes] : expected)
    {
        SCOPED_TRACE(file);
        JsonValue document;
        ShaderSource source;
        ContentError error;
        // A source that cannot be read ends the whole test, as the checks after it need its
        // contents, whereas a failed write below lets the remaining files run.
        ASSERT_TRUE(ReadJsonSource((folder / file).string(), file, document, error)) << error.ToString();
        ASSERT_TRUE(ReadShaderSource(file, document, source, error)) << error.ToString();
        ASSERT_EQ(source.shader.m_SubShaders.size(), 1u);
        EXPECT_EQ(source.shader.m_SubShaders[0].m_Passes.size(), passes);
        std::vector<uint8_t> bytes;
        // Keywords from the earlier files are still registered at this point, so the sources must
        // also fit together in one global map, not just each by itself.
        EXPECT_TRUE(WriteShaderAsset(source, bytes, error)) << error.ToString();
    }
}

// The clear shader's pass i: colour from bit 0, depth writes from bit 1,
// stencil writes from bit 2.
TEST_F(ShaderAssetWriter, TheClearShadersPassesFollowTheirIndexBits)
{
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "../../../game/content/shaders/Internal-Clear.shader.json";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no source tree beside the test";
    JsonValue document;
    ShaderSource source;
    ContentError error;
    ASSERT_TRUE(ReadJsonSource(path.string(), "Internal-Clear.shader.json", document, error)) << error.ToString();
    ASSERT_TRUE(ReadShaderSource("Internal-Clear.shader.json", document, source, error)) << error.ToString();
    // Checked fatally because the loop below indexes eight passes.
    ASSERT_EQ(source.shader.m_SubShaders[0].m_Passes.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const SerializedShaderState& state = source.shader.m_SubShaders[0].m_Passes[i].m_State;
        // Pass 5, for example, is binary 101: colour mask 15 (all four channel bits), no depth
        // writes, stencil write mask 255 and stencil pass operation 2. Pass 0 writes nothing. The
        // values are stored as floats even where they act as masks or switches.
        EXPECT_FLOAT_EQ(state.rtBlend[0].colMask.val, (i & 1) ? 15.0f : 0.0f);
        EXPECT_FLOAT_EQ(state.zWrite.val, (i & 2) ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(state.stencilWriteMask.val, (i & 4) ? 255.0f : 0.0f);
        EXPECT_FLOAT_EQ(state.stencilOp.pass.val, (i & 4) ? 2.0f : 0.0f);
        // The depth test does not follow the index and is the same in all eight passes.
        EXPECT_FLOAT_EQ(state.zTest.val, 8.0f);
    }
}

// A manifest's shaders become Shader objects (class 48) at their ids, among
// the file's other objects, with the stored record's tree.
TEST_F(ContentBuilderTest, ManifestShadersBecomeShaderObjectsAtTheirIds)
{
    // Id 68 is listed before 17 on purpose for the order check below.
    const std::string manifest = R"({"files": [
        {"name": "quarn default resources", "shaders": [
            {"id": 68, "source": "clear.shader.json"}, {"id": 17, "source": "error.shader.json"}]}
    ]})";
    // In the raw string each \n stays a backslash and an n, which the JSON reader turns into the
    // line breaks of the program. The real line break falls between two JSON tokens, where white
    // space is allowed.
    const std::string error = R"({"name": "Hidden/InternalErrorShader", "subShaders": [{"passes": [{"program":
        "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]})";
    std::string clear = error;
    // The second source differs from the first in its shader name alone, so both objects have the
    // same shape.
    clear.replace(clear.find("InternalErrorShader"), std::strlen("InternalErrorShader"), "InternalClear");
    ASSERT_TRUE(Build(manifest, {{"error.shader.json", error}, {"clear.shader.json", clear}})) << m_Error.ToString();
    const BuiltSerializedFile* file = FindFile(m_Result, "quarn default resources");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->objects.size(), 2u);
    // Objects are stored by ascending id and not in the manifest's order, so 17 comes first.
    EXPECT_EQ(file->objects[0].pathID, 17);
    EXPECT_EQ(file->objects[1].pathID, 68);
    EXPECT_EQ(file->objects[0].className, "Shader");
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(file->bytes, parsed));
    // Two objects of one class share a single type entry.
    ASSERT_EQ(parsed.types.size(), 1u);
    EXPECT_EQ(parsed.types[0].classID, kShaderClassID);
    ASSERT_EQ(parsed.objects.size(), 2u);

    // Faults of the entries and of the sources name their file.
    const std::vector<std::pair<std::string, std::string>> faults = {
        {R"({"files": [{"name": "a", "shaders": [{"id": 1, "source": "error.shader.json"}, {"id": 1, "source": "error.shader.json"}]}]})",
         "manifest.json:1: id 1 of file 'a' is used twice"},
        {R"({"files": [{"name": "a", "shaders": [{"id": 0, "source": "error.shader.json"}]}]})", "needs \"id\", a positive integer"},
        {R"({"files": [{"name": "a", "shaders": [{"id": 2, "source": "../x.json"}]}]})", "a file name inside the content folder"},
        {R"({"files": [{"name": "a", "shaders": [{"id": 2, "source": "bad.shader.json"}]}]})", "bad.shader.json:1: 'subShaders' is missing"},
    };
    // In turn: an id used twice, an id of 0, a source path that leaves the content folder, and a
    // source without subshaders. Only part of the message is searched for, so the entries that
    // give no file or line leave that part unchecked.
    for (const auto& [text, message] : faults)
    {
        SCOPED_TRACE(text);
        // Both sources are supplied to every build, so a fault cannot be put down to one of these
        // two being absent.
        ASSERT_FALSE(Build(text, {{"error.shader.json", error}, {"bad.shader.json", "{\"name\": \"X\"}"}}));
        EXPECT_NE(m_Error.ToString().find(message), std::string::npos) << m_Error.ToString();
    }
    // A scene file holds shaders of its own as any other file does.
    ASSERT_TRUE(Build(R"({"files": [{"name": "level0", "shaders": [{"id": 2, "source": "error.shader.json"}]}]})", {{"error.shader.json", error}}))
        << m_Error.ToString();
    // Looked up again because further builds have run since the earlier file was found.
    const BuiltSerializedFile* level = FindFile(m_Result, "level0");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->objects.size(), 1u);
    EXPECT_EQ(level->objects[0].className, "Shader");
}
// The game's content puts the built-in shaders, the default spot cookie
// ("Soft.psd"), the light-volume meshes, the built-in font with its material,
// text shader and glyph texture ("Arial.ttf") and the splash screen's engine
// logo ("QuarnSplash-cube.png") and the built-in skin with its textures ("GameSkin/…") into the default
// resources at the ids the built-in resource table gives them.
TEST_F(ContentBuilderTest, TheGamesDefaultResourcesHoldTheBuiltinShaders)
{
    // The content folder is named by an environment variable; without it there is nothing to
    // build, and the test skips.
    if (!getenv("QUARN_CONTENT_SOURCE"))
        GTEST_SKIP() << "run through ctest, which names the content folder";
    std::string reason;
    ASSERT_TRUE(BuildGameContentForTests(m_Result, reason)) << reason;
    const BuiltSerializedFile* file = FindFile(m_Result, kDefaultResourcesName);
    ASSERT_NE(file, nullptr);
    std::vector<std::pair<int64_t, std::string>> objects;
    // Reducing each object to its id and class lets one comparison cover ids, classes, order and
    // count together.
    for (const BuiltSerializedFile::Object& object : file->objects)
        objects.emplace_back(object.pathID, object.className);
    // Kept in ascending id order, as the built file lists its objects. Gaps are deliberate: no
    // object has id 69, for example.
    std::vector<std::pair<int64_t, std::string>> expected = {{17, "Shader"}, {68, "Shader"}, {70, "Shader"}, {71, "Shader"},
                                                                        {72, "Shader"}, {73, "Shader"}, {74, "Shader"}, {75, "Shader"},
                                                                        {76, "Shader"}, {77, "Shader"}, {78, "Shader"}, {79, "Shader"},
                                                                        {80, "Shader"}, {81, "Shader"}, {82, "Shader"}, {83, "Shader"},
                                                                        {84, "Shader"}, {85, "Shader"}, {86, "Shader"}, {87, "Shader"},
                                                                        {88, "Shader"}, {89, "Shader"}, {90, "Shader"}, {91, "Shader"}, {92, "Shader"}, {93, "Shader"}, {94, "Shader"}, {95, "Shader"},
                                                                        {120, "Shader"}, {121, "Shader"}, {122, "Shader"},
                                                                        {10001, "Texture2D"}, {10100, "Material"},
                                                                        {10101, "Shader"}, {10102, "Font"}, {10103, "Texture2D"}, {10202, "Mesh"}, {10210, "Mesh"},
                                                                        {10211, "Mesh"}, {10212, "Mesh"}, {10213, "Mesh"}, {10403, "Texture2D"},
                                                                        {10404, "Sprite"}, {11000, "KavexBehaviour"}};
    // The built-in skin's textures and its script follow.
    for (int64_t pathID = 11001; pathID <= 11026; ++pathID)
        expected.emplace_back(pathID, "Texture2D");
    expected.emplace_back(12001, "KavexScript");
    // The VR lens distortion shader, the array-slice depth copies and the array-slice colour copies.
    for (int64_t pathID = 15001; pathID <= 15005; ++pathID)
        expected.emplace_back(pathID, "Shader");
    // The ranges above include both ends, giving 26 textures and 5 shaders. Equality is exact, so
    // an object added to the default resources fails this test until it is listed here at its
    // place in the order.
    EXPECT_EQ(objects, expected);
}
} // namespace ShaderAssetWriterTesting
