// The stored shader name map: what it writes and reads, which entry a name
// finds once the map is read back, and the transfers that pass it by.
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// A shader that is not awake, so only the maps it is added to know it.
Shader* MakeUnmappedShader(const char* name, uint32_t hideFlags)
{
    Shader* shader = NewRegisteredObject<Shader>();
    shader->SetName(name);
    shader->SetHideFlags(hideFlags);
    return shader;
}

// Sends every reference to one shader.
class RemapEveryShaderTo : public GenerateIDFunctor
{
public:
    explicit RemapEveryShaderTo(int32_t target) : m_Target(target) {}
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID != 0 ? m_Target : 0; }

private:
    int32_t m_Target;
};

ScriptMapper* ReadMapperBack(ScriptMapper& written, uint32_t options)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToBytes(written, bytes, options))
        return nullptr;
    ScriptMapper* read = NewRegisteredObject<ScriptMapper>();
    return ReadObjectFromBytes(*read, bytes, options) ? read : nullptr;
}
} // namespace

TEST_F(ShaderObjectsTest, AReadMapFindsTheLastShaderOfANameUnlessItIsFullyHidden)
{
    const struct
    {
        uint32_t lowerFlags;
        uint32_t higherFlags;
        bool higherWins;
    } cases[] = {{0, 0, true}, {0, 61, false}, {61, 61, false}, {61, 0, true}, {0, 60, true}};
    for (const auto& c : cases)
    {
        Shader* lower = MakeUnmappedShader("Custom/A", c.lowerFlags);
        Shader* higher = MakeUnmappedShader("Custom/A", c.higherFlags);
        // Run-time instance ids count down.
        if (lower->GetInstanceID() > higher->GetInstanceID())
        {
            lower->SetHideFlags(c.higherFlags);
            higher->SetHideFlags(c.lowerFlags);
            std::swap(lower, higher);
        }
        ScriptMapper* written = NewRegisteredObject<ScriptMapper>();
        // Entered in the other order: the map orders by instance id.
        written->AddShader(*higher);
        written->AddShader(*lower);
        written->AddShader(*MakeUnmappedShader("Custom/B", 0));
        ScriptMapper* read = ReadMapperBack(*written, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetShaderCount(), 3u);
        EXPECT_EQ(read->FindShader("Custom/A"), c.higherWins ? higher : lower) << c.lowerFlags << " " << c.higherFlags;
        EXPECT_EQ(read->FindShader("Custom/a"), nullptr) << "names are case-sensitive";
    }
}

TEST_F(ShaderObjectsTest, AReadMapKeepsTheFirstEntryOfARepeatedShader)
{
    Shader* first = MakeUnmappedShader("First", 0);
    Shader* second = MakeUnmappedShader("Second", 0);
    ScriptMapper* written = NewRegisteredObject<ScriptMapper>();
    written->AddShader(*first);
    written->AddShader(*second);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*written, bytes, 0));
    // Entries are written in instance id order: name them by that order.
    if (first->GetInstanceID() > second->GetInstanceID())
        std::swap(first, second);
    // Point the entry written second at the shader written first.
    const int32_t secondID = second->GetInstanceID();
    const int32_t firstID = first->GetInstanceID();
    size_t patched = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    {
        if (std::memcmp(bytes.data() + at, &secondID, 4) == 0)
        {
            std::memcpy(bytes.data() + at, &firstID, 4);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 1u);
    ScriptMapper* read = NewRegisteredObject<ScriptMapper>();
    ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
    EXPECT_EQ(read->GetShaderCount(), 1u);
    EXPECT_EQ(read->FindShader(first->GetName()), first);
    EXPECT_EQ(read->FindShader(second->GetName()), nullptr);
}

TEST_F(ShaderObjectsTest, TheShaderPreloadOptionPassesAnUnpreloadedMapBy)
{
    constexpr uint32_t kPreloadOnlyOption = 1u << 25;
    const struct
    {
        uint32_t options;
        bool preload;
        bool transfersMap;
    } cases[] = {{0, false, true}, {0, true, true}, {kPreloadOnlyOption, true, true}, {kPreloadOnlyOption, false, false}};
    for (const auto& c : cases)
    {
        ScriptMapper* written = NewRegisteredObject<ScriptMapper>();
        written->SetPreloadShaders(c.preload);
        written->AddShader(*MakeUnmappedShader("Mapped", 0));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToBytes(*written, bytes, c.options));
        EXPECT_EQ(bytes.size() > 1, c.transfersMap) << c.options << " " << c.preload;

        // The reader holds an entry of its own; whether it takes the map
        // depends on its own flag at that moment.
        ScriptMapper* read = NewRegisteredObject<ScriptMapper>();
        read->SetPreloadShaders(c.preload);
        Shader* own = MakeUnmappedShader("Own", 0);
        read->AddShader(*own);
        ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, c.options));
        EXPECT_EQ(read->GetPreloadShaders(), c.preload);
        EXPECT_EQ(read->FindShader("Own") == own, !c.transfersMap) << c.options << " " << c.preload;
        EXPECT_EQ(read->FindShader("Mapped") != nullptr, c.transfersMap) << c.options << " " << c.preload;
    }
}

TEST_F(ShaderObjectsTest, ARemappedMapFindsTheNewShaderUnderTheOldName)
{
    Shader* before = MakeUnmappedShader("Remapped", 0);
    Shader* after = MakeUnmappedShader("Elsewhere", 0);
    ScriptMapper* mapper = NewRegisteredObject<ScriptMapper>();
    mapper->AddShader(*before);
    RemapEveryShaderTo functor(after->GetInstanceID());
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    mapper->VirtualTransfer(transfer);
    EXPECT_EQ(mapper->FindShader("Remapped"), after);
}
