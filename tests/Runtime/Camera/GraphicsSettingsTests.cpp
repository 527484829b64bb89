// Graphics settings: defaults and reset, the built-in shader records by
// type and in stored order, the light flags of old and changed data, the
// defines of the running platform and the materials of built-in effects.
#include <vector>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GraphicsSettingsTests
{
class GraphicsSettingsTest : public ShaderObjectsTest
{
protected:
    void SetUp() override
    {
        ShaderObjectsTest::SetUp();
        RegisterSafeBinaryReadConversions();
    }
    static dynamic_array<uint8_t> Write(GraphicsSettings& settings)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        settings.VirtualTransfer(writer);
        writer.CompleteWriting();
        return bytes;
    }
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
    const struct
    {
        int32_t type;
        int32_t record;
    } lookups[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}, {7, 7}, {8, 0}, {-1, 0}};
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        EXPECT_EQ(settings->GetBuiltinShaderSettings(type).m_Mode, 1) << type;
        settings->GetBuiltinShaderSettings(type).m_Mode = 10 + type;
    }
    for (const auto& c : lookups)
        EXPECT_EQ(settings->GetBuiltinShaderSettings(c.type).m_Mode, 10 + c.record) << c.type;

    const dynamic_array<uint8_t> bytes = Write(*settings);
    // Eight records of a mode and a reference, two lists, two references, the
    // sort mode and axis, three tiers, the defines list and the two flags.
    ASSERT_EQ(bytes.size(), 8u * 16u + 4u + 4u + 12u + 12u + 4u + 12u + 3u * 16u + 4u + 2u);
    const int32_t storedOrder[] = {0, 1, 3, 2, 4, 5, 6, 7};
    for (size_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(IntAt(bytes, slot * 16u), 10 + storedOrder[slot]) << "slot " << slot;

    GraphicsSettings* read = NewRegisteredObject<GraphicsSettings>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    for (int32_t type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(read->GetBuiltinShaderSettings(type).m_Mode, 10 + type) << type;
}

TEST_F(GraphicsSettingsTest, ResetKeepsTheIncludedShadersAndEmptiesThePreloadedOnes)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    EXPECT_EQ(settings->GetTransparencySortAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>::FromInstanceID(12));
    settings->GetPreloadedShaders().push_back(nullptr);
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    settings->GetTierSettings(1).useHDR = true;
    settings->SetTransparencySort(2, Vector3f(1.0f, 0.0f, 0.0f));
    settings->SetLightsUseLinearIntensity(true);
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
        EXPECT_EQ(read->GetLightsUseLinearIntensity(), version > 10) << version;
    }
}

TEST_F(GraphicsSettingsTest, TheRunningPlatformsDefinesAreSelectedWhenListed)
{
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    PlatformShaderDefines other;
    other.shaderPlatform = 999;
    other.defines[1] = 0x5u;
    settings->GetShaderDefinesPerPlatform().push_back(other);
    settings->SelectShaderDefinesForCurrentPlatform();
    EXPECT_EQ(settings->GetActiveShaderDefines().defines[1], 0u) << "no entry for the running platform: unchanged";

    const dynamic_array<uint8_t> bytes = Write(*settings);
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
    MakePlaceholderStoredShader(stored, "Custom/OnePass", 1);
    Shader* shader = CreateShaderFromStoredForm(stored);
    ASSERT_EQ(shader->GetPassCount(), 1);
    BuiltinShaderSettings settings;
    settings.m_Shader = PPtr<Shader>::FromInstanceID(shader->GetInstanceID());

    Material* deferred = nullptr;
    {
        ScopedLogCapture capture;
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
    settings.CreateMaterialIfNeeded(reflections, 1);
    EXPECT_EQ(reflections, kept);

    BuiltinShaderSettings empty;
    Material* none = nullptr;
    empty.CreateMaterialIfNeeded(none, 1);
    EXPECT_EQ(none, nullptr) << "no shader: nothing to make";
}
} // namespace GraphicsSettingsTests
