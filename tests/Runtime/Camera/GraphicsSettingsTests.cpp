// Graphics settings: defaults and reset, the built-in shader records by
// type and in stored order, the light flags of old and changed data, the
// defines of the running platform, the materials of built-in effects, and
// the stored form: its type tree with the alignments and one-word keyword
// sets, a round trip byte for byte, the tolerant reader's light-flag rules
// and the remap order.
#include <vector>
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GraphicsSettingsTests
{
// Registers the tolerant reader's type conversions on top of the shader test world, because
// several tests read through SafeBinaryRead.
class GraphicsSettingsTest : public ShaderObjectsTest
{
protected:
    void SetUp() override
    {
        ShaderObjectsTest::SetUp();
        RegisterSafeBinaryReadConversions();
    }
    // Runs the settings' own transfer with a binary writer. CompleteWriting has to come before the
    // return, as it finishes the stream the bytes come from.
    static dynamic_array<uint8_t> Write(GraphicsSettings& settings)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        settings.VirtualTransfer(writer);
        writer.CompleteWriting();
        return bytes;
    }
    // Copied out because an offset into the byte stream need not be aligned for an int.
    static int32_t IntAt(const dynamic_array<uint8_t>& bytes, size_t offset)
    {
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    }
};

TEST_F(GraphicsSettingsTest, BuiltinRecordsAreFoundByTypeAndStoredInTheirOwnOrder)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    // Types outside 0 to 7 fall back to record 0, as the last two rows check with 8 and -1.
    const struct
    {
        int32_t type;
        int32_t record;
    } lookups[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}, {7, 7}, {8, 0}, {-1, 0}};
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        // Gives each record its own number, so a record found under the wrong type or written to
        // the wrong slot shows which one it was.
        settings->GetBuiltinShaderSettings(type).m_Mode = 10 + type;
    }
    for (const auto& c : lookups)
        EXPECT_EQ(settings->GetBuiltinShaderSettings(c.type).m_Mode, 10 + c.record) << c.type;

    // With its lists empty the object takes 128 + 8 + 24 + 16 + 48 + 4 + 2 = 230 bytes.
    const dynamic_array<uint8_t> bytes = Write(*settings);
    // Eight records of a mode and a reference, two lists, two references, the
    // sort mode and axis, three tiers, the defines list and the two flags.
    ASSERT_EQ(bytes.size(), 8u * 16u + 4u + 4u + 12u + 12u + 4u + 12u + 3u * 16u + 4u + 2u);
    // Types 2 and 3 change places in the stored form: slot 2 holds mode 13 and slot 3 holds mode
    // 12.
    const int32_t storedOrder[] = {0, 1, 3, 2, 4, 5, 6, 7};
    // A record is 16 bytes: the mode in the first 4, then a 12-byte reference. The mode of slot 3
    // is therefore at byte 48.
    for (size_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(IntAt(bytes, slot * 16u), 10 + storedOrder[slot]) << "slot " << slot;

    GraphicsSettings* read = NewRegisteredObject<GraphicsSettings>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Looked up by type again, so the reader must undo the exchange of slots 2 and 3.
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(read->GetBuiltinShaderSettings(type).m_Mode, 10 + type) << type;
}

TEST_F(GraphicsSettingsTest, ResetKeepsTheIncludedShadersAndEmptiesThePreloadedOnes)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    // The reference is only an instance ID and is not resolved here, so no shader with ID 12 has
    // to exist.
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(12));
    // A null entry is enough, since the test only looks at whether the list is emptied.
    settings->GetPreloadedShaders().push_back(nullptr);
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    settings->GetTierSettings(1).useHDR = true;
    settings->SetTransparencySort(2, Vector3f(1.0f, 0.0f, 0.0f));
    settings->SetLightsUseLinearIntensity(true);
    // From here on, just the always included list keeps its content. The values changed above must
    // be back at their defaults.
    settings->AfterReset();
    EXPECT_EQ(settings->GetAlwaysIncludedShaders().size(), 1u);
    EXPECT_TRUE(settings->GetPreloadedShaders().empty());
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode, 1);
    EXPECT_FALSE(settings->GetTierSettings(1).useHDR);
    EXPECT_EQ(settings->GetTransparencySortMode(), 0);
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
}

TEST_F(GraphicsSettingsTest, ChangedLightFlagsRecomputeTheLightsAndOldDataClearsThem)
{
    Light* a = NewRegisteredObject<Light>();
    Light* b = NewRegisteredObject<Light>();
    GraphicsSettings* source = NewRegisteredObject<GraphicsSettings>();
    source->SetLightsUseLinearIntensity(true);
    // Stored data with the linear flag on, read several times below into settings that start with
    // it off.
    const dynamic_array<uint8_t> linear = Write(*source);

    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    {
        BinaryReadTransfer reader(0, linear.data(), linear.size());
        settings->VirtualTransfer(reader);
    }
    EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
    EXPECT_TRUE(a->UsesLinearIntensity());
    EXPECT_TRUE(b->UsesLinearIntensity());
    // The same value again: the lights are left alone.
    a->RecalculateColor(false);
    {
        // The settings already hold true, so this read finds no change. Light a was set to false
        // by hand just above, and a recompute would have turned it back to true.
        BinaryReadTransfer reader(0, linear.data(), linear.size());
        settings->VirtualTransfer(reader);
    }
    EXPECT_FALSE(a->UsesLinearIntensity());

    // Tolerant reads of version 10 and older end with both flags off; 11 keeps them.
    for (int16_t version : {10, 11})
    {
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer builder(tree, 0, source, source->GetType()->GetSize());
        source->VirtualTransfer(builder);
        // Only the version in the root node changes; layout and bytes stay the same. The reader
        // therefore sees identical data that claims to be older, and any difference comes from the
        // version rule.
        tree.GetData()->m_Nodes[0].m_Version = version;
        TypeTreeIterator root = tree.Root();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        for (uint8_t byte : linear)
            data.push_back(byte);
        MemoryCacheReader cache(data);
        SafeBinaryRead reader;
        reader.Init(root, 0, int64_t(data.size()), 0, kMemSerialization).InitRead(&cache, 0, data.size());
        GraphicsSettings* read = NewRegisteredObject<GraphicsSettings>();
        read->VirtualTransfer(reader);
        reader.GetCachedReader().End();
        // The stored flag is on in both passes: version 10 must drop it and version 11 must keep
        // it.
        EXPECT_EQ(read->GetLightsUseLinearIntensity(), version > 10) << version;
    }
}

TEST_F(GraphicsSettingsTest, TheRunningPlatformsDefinesAreSelectedWhenListed)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    PlatformShaderDefines other;
    // Stands for a platform other than the running one, so the selection finds no match and the
    // active defines stay at 0.
    other.shaderPlatform = 999;
    other.defines[1] = 0x5u;
    settings->GetShaderDefinesPerPlatform().push_back(other);
    settings->SelectShaderDefinesForCurrentPlatform();
    EXPECT_EQ(settings->GetActiveShaderDefines().defines[1], 0u) << "no entry for the running platform: unchanged";

    const dynamic_array<uint8_t> bytes = Write(*settings);
    // The stored list is not filtered by platform: the entry for 999 has to survive writing and
    // reading.
    GraphicsSettings* read = NewRegisteredObject<GraphicsSettings>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    ASSERT_EQ(read->GetShaderDefinesPerPlatform().size(), 1u);
    EXPECT_EQ(read->GetShaderDefinesPerPlatform()[0].shaderPlatform, 999);
    EXPECT_EQ(read->GetShaderDefinesPerPlatform()[0].defines[1], 0x5u);
}

TEST_F(GraphicsSettingsTest, BuiltinEffectMaterialsNeedEnoughPasses)
{
    SerializedShader stored;
    // A real shader object with a single pass, so that asking for two passes fails and asking for
    // one succeeds.
    MakePlaceholderStoredShader(stored, "Custom/OnePass", 1);
    Shader* shader = CreateShaderFromStoredForm(stored);
    ASSERT_EQ(shader->GetPassCount(), 1);
    BuiltinShaderSettings settings;
    settings.m_Shader = PPtr<Shader>::FromInstanceID(shader->GetInstanceID());

    Material* deferred = nullptr;
    {
        ScopedLogCapture capture;
        // Two passes are asked of a one-pass shader. The material pointer must stay null, and one
        // message must be logged that carries the shader's instance ID.
        settings.CreateMaterialIfNeeded(deferred, 2);
        EXPECT_EQ(deferred, nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "This custom render path shader needs to have at least 2 passes.");
        EXPECT_EQ(capture.Entry(0).instanceID, shader->GetInstanceID());
    }
    Material* reflections = nullptr;
    settings.CreateMaterialIfNeeded(reflections, 1);
    ASSERT_NE(reflections, nullptr);
    EXPECT_EQ(reflections->GetShader(), shader);
    Material* kept = reflections;
    // A pointer that already holds a material is left alone, so repeated calls do not make a new
    // material each time.
    settings.CreateMaterialIfNeeded(reflections, 1);
    EXPECT_EQ(reflections, kept);

    BuiltinShaderSettings empty;
    Material* none = nullptr;
    empty.CreateMaterialIfNeeded(none, 1);
    EXPECT_EQ(none, nullptr) << "no shader: nothing to make";
}
// One line per node: indentation by depth, name, type, and "+" when the
// node is aligned after.
void Outline(TypeTreeIterator it, int depth, std::vector<std::string>& out)
{
    // Takes the first of a row of siblings and visits each node before its children, so callers
    // pass Children() to leave the parent out. A node one level down gets two spaces, as in "
    // m_FileID:int".
    for (; !it.IsNull(); it = it.Next())
    {
        const bool aligned = (it.GetNode().m_MetaFlag & kAlignAfterFieldFlag) != 0;
        out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + it.Name() + ":" + it.Type() + (aligned ? " +" : ""));
        Outline(it.Children(), depth + 1, out);
    }
}

// Looks at direct children only and returns the first with that name. Without a match the result
// is a null iterator, which callers can test with IsNull.
TypeTreeIterator Child(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
        if (std::string(it.Name()) == name)
            return it;
    return TypeTreeIterator();
}

// The stored-form tests: every stored field away from its default, and the
// tolerant reader over the settings' own tree with its root version replaced.
class GraphicsSettingsStoredFormTest : public GraphicsSettingsTest
{
protected:
    // Reads bytes into one object with a type tree generated from another. The bytes must have the
    // layout of that tree, as only the root version is changed. A failed assertion here ends just
    // this helper, not the test that called it.
    static void ReadTolerant(GraphicsSettings& into, GraphicsSettings& treeSource, const dynamic_array<uint8_t>& bytes, int16_t version)
    {
        TypeTree tree(kMemTypeTree);
        ASSERT_TRUE(GenerateTypeTree(&treeSource, 0, tree));
        tree.GetData()->m_Nodes[0].m_Version = version;
        ReadObjectTolerant(into, tree.Root(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Every stored field away from its default.
    static void FillEveryField(GraphicsSettings& settings)
    {
        for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
        {
            // Modes run from 20 to 27 and shader IDs from 100 to 107, so a value found later can
            // be traced to its type.
            settings.GetBuiltinShaderSettings(type).m_Mode = 20 + type;
            settings.GetBuiltinShaderSettings(type).m_Shader = PPtr<Shader>::FromInstanceID(100 + type);
        }
        settings.GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(200));
        settings.GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(201));
        settings.SetTransparencySort(3, Vector3f(0.25f, -1.0f, 2.0f));
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            TierGraphicsSettings& t = settings.GetTierSettings(tier);
            // The numbers differ for each tier: tier 0 gets 1, 1 and 25, tier 2 gets 3, 5 and 75.
            // The bools vary as well, so mixed-up tiers or flags change the stored bytes.
            t.renderingPath = tier + 1;
            t.hdrMode = 2 * tier + 1;
            t.realtimeGICPUUsage = 25 * (tier + 1);
            t.useCascadedShadowMaps = tier != 1;
            t.prefer32BitShadowMaps = tier == 1;
            t.enableLPPV = true;
            t.useHDR = tier == 2;
        }
        PlatformShaderDefines defines;
        defines.shaderPlatform = 9;
        defines.defines[0] = 0x1u;
        // The highest and a low bit together, so a set cut short or read with the wrong sign
        // handling would not come back the same.
        defines.defines[1] = 0x80000002u;
        defines.defines[2] = 0xFFFFFFFFu;
        settings.GetShaderDefinesPerPlatform().push_back(defines);
        settings.SetLightsUseLinearIntensity(true);

        // The references without setters come in through the stored bytes:
        // one preloaded collection (300), the sprite material (400) and the
        // pipeline (500), each a reference of 12 bytes.
        dynamic_array<uint8_t> bytes = Write(settings);
        // 128 bytes of records, the count of the included list and its two references put the
        // preloaded count at byte 156.
        const size_t preloadedCount = 8u * 16u + 4u + 2u * 12u;
        const int32_t one = 1, preloaded = 300, sprite = 400, pipeline = 500;
        // The preloaded list is still empty, so the sprite reference follows its count directly,
        // at byte 160, and the pipeline reference comes 12 bytes later, at 172. Only the first 4
        // bytes of each are set; the rest of the reference stays 0.
        std::memcpy(bytes.data() + preloadedCount + 4u, &sprite, 4);
        std::memcpy(bytes.data() + preloadedCount + 16u, &pipeline, 4);
        std::memcpy(bytes.data() + preloadedCount, &one, 4);
        uint8_t reference[12] = {};
        std::memcpy(reference, &preloaded, 4);
        // A list entry cannot be patched in place because it adds bytes. The stream is copied and
        // the 12-byte reference inserted at byte 160, which moves the sprite and pipeline
        // references and all that follows along by 12.
        dynamic_array<uint8_t> patched(kMemTempAlloc);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (i == preloadedCount + 4u)
                for (uint8_t byte : reference)
                    patched.push_back(byte);
            patched.push_back(bytes[i]);
        }
        // Reads back into the same object. Lists are replaced, not extended: later size checks
        // still count two included shaders.
        BinaryReadTransfer reader(0, patched.data(), patched.size());
        settings.VirtualTransfer(reader);
        ASSERT_FALSE(reader.HasFailed());
        ASSERT_EQ(settings.GetStoredPreloadedShaderCount(), 1u);
    }
};


TEST_F(GraphicsSettingsStoredFormTest, TheTypeTreeHasTheStoredOrderAlignmentsAndOneWordKeywordSets)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(settings, 0, tree));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 12);
    EXPECT_EQ(std::string(tree.Root().Name()), "Base");
    EXPECT_EQ(std::string(tree.Root().Type()), "GraphicsSettings");

    std::vector<std::string> fields;
    // Walks the top level only. Nested layouts are checked further down, one type at a time.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    // m_ScreenSpaceShadows stands before m_LegacyDeferred although its type number is 3 and the
    // other's is 2, the same exchange the byte test checks by slot.
    const std::vector<std::string> expected = {
        "m_Deferred:BuiltinShaderSettings", "m_DeferredReflections:BuiltinShaderSettings", "m_ScreenSpaceShadows:BuiltinShaderSettings",
        "m_LegacyDeferred:BuiltinShaderSettings", "m_DepthNormals:BuiltinShaderSettings", "m_MotionVectors:BuiltinShaderSettings",
        "m_LightHalo:BuiltinShaderSettings", "m_LensFlare:BuiltinShaderSettings", "m_AlwaysIncludedShaders:vector",
        "m_PreloadedShaders:vector", "m_SpritesDefaultMaterial:PPtr<Material>", "m_CustomRenderPipeline:PPtr<KavexBehaviour>",
        "m_TransparencySortMode:int", "m_TransparencySortAxis:Vector3f", "m_TierSettings_Tier1:TierGraphicsSettings",
        "m_TierSettings_Tier2:TierGraphicsSettings", "m_TierSettings_Tier3:TierGraphicsSettings",
        "m_ShaderDefinesPerShaderCompiler:vector", "m_LightsUseLinearIntensity:bool", "m_LightsUseColorTemperature:bool"};
    EXPECT_EQ(fields, expected);

    std::vector<std::string> shaderSetting;
    Outline(Child(tree.Root(), "m_Deferred").Children(), 0, shaderSetting);
    EXPECT_EQ(shaderSetting, (std::vector<std::string>{"m_Mode:int", "m_Shader:PPtr<Shader>", "  m_FileID:int", "  m_PathID:SInt64"}))
        << "the mode is stored first";

    for (const char* list : {"m_AlwaysIncludedShaders", "m_PreloadedShaders", "m_ShaderDefinesPerShaderCompiler"})
    {
        // The alignment flag is on the array node inside the vector, not on the vector node
        // itself, so the test steps down one level.
        TypeTreeIterator array = Child(tree.Root(), list).Children();
        ASSERT_FALSE(array.IsNull()) << list;
        EXPECT_NE(array.GetNode().m_MetaFlag & kAlignAfterFieldFlag, 0u) << list << " aligns after";
    }
    EXPECT_EQ(Child(tree.Root(), "m_TransparencySortAxis").GetNode().m_MetaFlag & kMathValueFlag, kMathValueFlag);
    // Neither light flag is padded, which is why the stored form ends in exactly two single bytes.
    EXPECT_EQ(Child(tree.Root(), "m_LightsUseColorTemperature").GetNode().m_MetaFlag & kAlignAfterFieldFlag, 0u);
    EXPECT_EQ(Child(tree.Root(), "m_LightsUseLinearIntensity").GetNode().m_MetaFlag & kAlignAfterFieldFlag, 0u);

    std::vector<std::string> tier;
    // Three ints and four bools make 16 bytes. Only the last bool aligns, and as the four already
    // fill a word, this adds no padding.
    Outline(Child(tree.Root(), "m_TierSettings_Tier2").Children(), 0, tier);
    EXPECT_EQ(tier, (std::vector<std::string>{"renderingPath:int", "hdrMode:int", "realtimeGICPUUsage:int", "useCascadedShadowMaps:bool",
                                              "prefer32BitShadowMaps:bool", "enableLPPV:bool", "useHDR:bool +"}));

    std::vector<std::string> defines;
    // The first step leads from the vector to its array node, the second to the array's size and
    // data nodes, where the outline starts.
    Outline(Child(tree.Root(), "m_ShaderDefinesPerShaderCompiler").Children().Children(), 0, defines);
    // The lines inside a keyword set, indented from the set's own level. The loop below adds two
    // more spaces because the set itself is nested in the entry.
    const std::vector<std::string> bitset = {"  Array:Array +", "    size:int", "    data:unsigned int"};
    std::vector<std::string> expectedDefines = {"size:int", "data:PlatformShaderDefines", "  shaderPlatform:int"};
    for (const char* name : {"defines_Tier1", "defines_Tier2", "defines_Tier3"})
    {
        // Of the three sets only the last is aligned after, though the array inside each one is.
        expectedDefines.push_back(std::string("  ") + name + ":fixed_bitset" + (std::string(name) == "defines_Tier3" ? " +" : ""));
        for (const std::string& line : bitset)
            expectedDefines.push_back("  " + line);
    }
    EXPECT_EQ(defines, expectedDefines);
}

TEST_F(GraphicsSettingsStoredFormTest, VersionTwelveWritesAndReadsBackByteForByte)
{
    GraphicsSettings* source = NewRegisteredObject<GraphicsSettings>();
    FillEveryField(*source);
    const dynamic_array<uint8_t> bytes = Write(*source);
    // Eight settings, two lists (two shaders, one collection), two
    // references, the sort, three tiers, one defines entry of three
    // one-word sets, two flags.
    const size_t definesStart = 8u * 16u + (4u + 2u * 12u) + (4u + 12u) + 12u + 12u + 4u + 12u + 3u * 16u;
    ASSERT_EQ(bytes.size(), definesStart + 4u + 4u + 3u * 8u + 2u);
    // One entry for platform 9, followed by three pairs of count and word.
    const uint32_t expectedDefines[] = {1u, 9u, 1u, 0x1u, 1u, 0x80000002u, 1u, 0xFFFFFFFFu};
    uint32_t storedDefines[8];
    std::memcpy(storedDefines, bytes.data() + definesStart, sizeof(storedDefines));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(storedDefines[i], expectedDefines[i]) << "word " << i << ": each keyword set is a count of 1 and its word";
    // The linear flag was switched on by FillEveryField and the colour temperature flag was left
    // off. They are the last two bytes, in that order.
    EXPECT_EQ(bytes[bytes.size() - 2], 1u);
    EXPECT_EQ(bytes[bytes.size() - 1], 0u);

    GraphicsSettings* binary = NewRegisteredObject<GraphicsSettings>();
    {
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        binary->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
    }
    GraphicsSettings* tolerant = NewRegisteredObject<GraphicsSettings>();
    // The same bytes also go through the tolerant reader at the current version, so both readers
    // are held to one result.
    ReadTolerant(*tolerant, *source, bytes, 12);
    for (GraphicsSettings* read : {binary, tolerant})
    {
        // Writing the loaded object again and comparing all bytes covers the fields without a
        // check of their own: a value lost in reading would differ from the source.
        const dynamic_array<uint8_t> again = Write(*read);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
        EXPECT_EQ(read->GetTierSettings(2).realtimeGICPUUsage, 75);
        EXPECT_EQ(read->GetShaderDefinesPerPlatform()[0].defines[1], 0x80000002u);
        EXPECT_EQ(read->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.GetInstanceID(), 100 + kBuiltinShaderScreenSpaceShadows);
    }
}

TEST_F(GraphicsSettingsStoredFormTest, KeywordSetsAreReadFromTheirStoredArrayOfWords)
{
    // One entry whose three sets hold one, two and no words.
    StoredTreeBuilder tree;
    StoredBytes bytes;
    // Describes just this one field by hand, so the layout does not depend on the tree the
    // settings generate for themselves.
    tree.Open("Base", "GraphicsSettings", false, 12);
    tree.Open("m_ShaderDefinesPerShaderCompiler", "vector").OpenArray();
    tree.Open("data", "PlatformShaderDefines").Leaf("shaderPlatform", "int", 4);
    for (const char* name : {"defines_Tier1", "defines_Tier2", "defines_Tier3"})
    {
        tree.Open(name, "fixed_bitset").OpenArray().Leaf("data", "unsigned int", 4).Close().Align().Close();
    }
    tree.Align().Close().Close().Align().Close();
    tree.Close();
    bytes.Put<int32_t>(1).Put<int32_t>(5);
    bytes.Put<int32_t>(1).Put<uint32_t>(0x11u);
    // The second word has no place in the one-word set but must still be consumed. Otherwise 0x33
    // would be taken for the count of the third set.
    bytes.Put<int32_t>(2).Put<uint32_t>(0x22u).Put<uint32_t>(0x33u);
    bytes.Put<int32_t>(0);
    StoredLayoutReader reader(tree, bytes);
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    settings->VirtualTransfer(reader.Reader());
    // Confirms that the reader stayed within the data while it stepped over the extra word.
    EXPECT_FALSE(reader.Reader().IsOutOfBounds());
    ASSERT_EQ(settings->GetShaderDefinesPerPlatform().size(), 1u);
    const PlatformShaderDefines& read = settings->GetShaderDefinesPerPlatform()[0];
    EXPECT_EQ(read.shaderPlatform, 5);
    EXPECT_EQ(read.defines[0], 0x11u);
    EXPECT_EQ(read.defines[1], 0x22u) << "a longer set keeps its first word";
    EXPECT_EQ(read.defines[2], 0u) << "an empty set reads as no keyword";
}

TEST_F(GraphicsSettingsStoredFormTest, VersionTenAndOlderLeaveBothLightFlagsOff)
{
    GraphicsSettings* source = NewRegisteredObject<GraphicsSettings>();
    source->SetLightsUseLinearIntensity(true);
    dynamic_array<uint8_t> bytes = Write(*source);
    // Both flags are now on in the bytes, so a flag that reads as off can only be the work of the
    // version rule.
    bytes[bytes.size() - 1] = 1; // m_LightsUseColorTemperature
    const struct
    {
        int16_t version;
        bool flags;
    } cases[] = {{9, false}, {10, false}, {11, true}, {12, true}};
    for (const auto& c : cases)
    {
        GraphicsSettings* read = NewRegisteredObject<GraphicsSettings>();
        // The source object only provides the type tree here; the values come from the patched
        // bytes.
        ReadTolerant(*read, *source, bytes, c.version);
        EXPECT_EQ(read->GetLightsUseLinearIntensity(), c.flags) << c.version;
        EXPECT_EQ(read->GetLightsUseColorTemperature(), c.flags) << c.version;
    }
}

TEST_F(GraphicsSettingsStoredFormTest, OnlyAStoredChangedLinearFlagRecomputesTheLights)
{
    Light* light = NewRegisteredObject<Light>();
    // The light is made linear while the settings still say it is not. Any recompute from the
    // settings would switch it off, which makes an unwanted one visible.
    light->RecalculateColor(true);
    ASSERT_TRUE(light->UsesLinearIntensity());
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();

    // An older layout without the flags: nothing changes.
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "GraphicsSettings", false, 12).Leaf("m_TransparencySortMode", "int", 4).Close();
        bytes.Put<int32_t>(2);
        StoredLayoutReader reader(tree, bytes);
        settings->VirtualTransfer(reader.Reader());
    }
    // Shows that the short layout really was read, so the unchanged light below is not the result
    // of a read that did nothing.
    EXPECT_EQ(settings->GetTransparencySortMode(), 2);
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
    EXPECT_TRUE(light->UsesLinearIntensity()) << "an absent flag recomputes nothing";

    // The same value as the live one: nothing either.
    const auto readFlag = [&](bool linear) {
        // Builds a layout that holds nothing but the linear flag and reads it into the same
        // settings object, so each call is compared with the value left by the one before.
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "GraphicsSettings", false, 12).Leaf("m_LightsUseLinearIntensity", "bool", 1).Close();
        bytes.Put<uint8_t>(linear ? 1 : 0);
        StoredLayoutReader reader(tree, bytes);
        settings->VirtualTransfer(reader.Reader());
    };
    // Stored and live value are both off. The light must keep its linear state, which no longer
    // matches the settings.
    readFlag(false);
    EXPECT_TRUE(light->UsesLinearIntensity());

    // A changed value is taken and every loaded light follows it.
    Light* second = NewRegisteredObject<Light>();
    // Off to on is a change, so the light made just before, which was never set by hand, has to
    // follow.
    readFlag(true);
    EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
    EXPECT_TRUE(second->UsesLinearIntensity());
    // On to off is a change too, and now both lights lose the linear state, including the one set
    // by hand at the start.
    readFlag(false);
    EXPECT_FALSE(light->UsesLinearIntensity());
    EXPECT_FALSE(second->UsesLinearIntensity());
}

TEST_F(GraphicsSettingsStoredFormTest, TheRemapPassVisitsTheReferencesInStoredOrder)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    FillEveryField(*settings);
    // Notes the IDs in the order they are visited and answers with the ID plus 1000, so a
    // written-back reference is easy to recognise.
    struct Visit : GenerateIDFunctor
    {
        std::vector<int32_t> ids;
        int32_t MapInstanceID(int32_t id, uint32_t) override
        {
            ids.push_back(id);
            return id + 1000;
        }
    };
    {
        Visit visit;
        // The second argument decides whether mapped IDs are stored. With false the settings are
        // only visited, and type 0 keeps 100 instead of taking 1100.
        PPtrRemapTransfer remap(0, false);
        remap.SetGenerateIDFunctor(&visit);
        settings->VirtualTransfer(remap);
        // References come in stored order, hence 103 before 102, followed by the two lists, the
        // sprite material and the pipeline.
        EXPECT_EQ(visit.ids, (std::vector<int32_t>{100, 101, 103, 102, 104, 105, 106, 107, 200, 201, 300, 400, 500}));
        EXPECT_EQ(settings->GetBuiltinShaderSettings(0).m_Shader.GetInstanceID(), 100) << "no write-back asked";
    }
    Visit visit;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&visit);
    settings->VirtualTransfer(remap);
    // Legacy deferred is type 2, so its shader was 102 before the mapping.
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader.GetInstanceID(), 1102);
    EXPECT_EQ(settings->GetAlwaysIncludedShaders()[1].GetInstanceID(), 1201);
}

TEST_F(GraphicsSettingsStoredFormTest, ANewObjectHoldsTheInitialValues)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        // Instance ID 0 is the empty reference: a new object points to no shader.
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 0) << type;
    }
    EXPECT_TRUE(settings->GetAlwaysIncludedShaders().empty());
    EXPECT_EQ(settings->GetStoredPreloadedShaderCount(), 0u);
    EXPECT_EQ(settings->GetDefaultSpriteMaterial(), nullptr);
    EXPECT_EQ(settings->GetRenderPipeline(), nullptr);
    EXPECT_EQ(settings->GetTransparencySortMode(), 0);
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        const TierGraphicsSettings& t = settings->GetTierSettings(tier);
        EXPECT_EQ(t.renderingPath + t.hdrMode + t.realtimeGICPUUsage, 0) << tier;
        EXPECT_FALSE(t.useCascadedShadowMaps || t.prefer32BitShadowMaps || t.enableLPPV || t.useHDR) << tier;
    }
    EXPECT_TRUE(settings->GetShaderDefinesPerPlatform().empty());
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
    EXPECT_FALSE(settings->GetLightsUseColorTemperature());
}
} // namespace GraphicsSettingsTests
