#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PreloadData.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/FakePersistentManager.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Stand-ins for the global managers the loaders expect, one class per index.
template <int kIndex>
class TestManager : public GlobalGameManager
{
public:
    TestManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    static Type s_Type;
    static const Type* GetClassType() { return &s_Type; }
    const Type* GetType() const override { return &s_Type; }
    static void Register()
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&s_Type, GlobalGameManager::GetClassType(), GetManagerClassName(kIndex), "",
                                                         6000 + kIndex, sizeof(TestManager), false, true);
        desc.init.factory = &ProduceObjectOfClass<TestManager>;
        RegisterRuntimeType(desc);
    }
};
template <int kIndex>
Type TestManager<kIndex>::s_Type;

using PlayerSettingsStandIn = TestManager<kManagerPlayerSettings>;
using InputManagerStandIn = TestManager<kManagerInputManager>;
using TagManagerStandIn = TestManager<kManagerTagManager>;
using GraphicsSettingsStandIn = TestManager<kManagerGraphicsSettings>;
using BuildSettingsStandIn = TestManager<kManagerBuildSettings>;
using QualitySettingsStandIn = TestManager<kManagerQualitySettings>;
using InitializeOnLoadStandIn = TestManager<kManagerRuntimeInitializeOnLoadManager>;
using StreamingManagerStandIn = TestManager<kManagerStreamingManager>;

const char* const kFile = "globalgamemanagers";
const char* const kPreloadFile = "globalgamemanagers.assets";

class GameManagerTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        PlayerSettingsStandIn::Register();
        InputManagerStandIn::Register();
        TagManagerStandIn::Register();
        GraphicsSettingsStandIn::Register();
        BuildSettingsStandIn::Register();
        QualitySettingsStandIn::Register();
        InitializeOnLoadStandIn::Register();
        StreamingManagerStandIn::Register();
        PreloadData::RegisterClass("Core");
    }

    // Index i sits at local identifier i + 1.
    void AddManager(int32_t index, const Type* type) { m_Files.AddObject(kFile, index + 1, type); }
    void AddAllFirstPhaseManagers()
    {
        AddManager(kManagerPlayerSettings, PlayerSettingsStandIn::GetClassType());
        AddManager(kManagerInputManager, InputManagerStandIn::GetClassType());
        AddManager(kManagerBuildSettings, BuildSettingsStandIn::GetClassType());
        AddManager(kManagerGraphicsSettings, GraphicsSettingsStandIn::GetClassType());
        AddManager(kManagerQualitySettings, QualitySettingsStandIn::GetClassType());
        AddManager(kManagerRuntimeInitializeOnLoadManager, InitializeOnLoadStandIn::GetClassType());
    }

    FakePersistentManager m_Files;
};

std::string FailureText(const char* name, int index)
{
    return std::string("Failed to load ") + name + " (internal index #" + std::to_string(index) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.";
}

TEST_F(GameManagerTest, ClassTree)
{
    EXPECT_EQ(GameManager::GetClassType()->GetBaseClass(), Object::GetClassType());
    EXPECT_EQ(GlobalGameManager::GetClassType()->GetBaseClass(), GameManager::GetClassType());
    EXPECT_EQ(NamedObject::GetClassType()->GetBaseClass(), EditorExtension::GetClassType());
    EXPECT_EQ(FindTypeByClassIDGlobal(130), NamedObject::GetClassType());
    EXPECT_TRUE(FindTypeByClassIDGlobal(3)->IsAbstract());
    EXPECT_EQ(GetGameManagerTable().types[kManagerInputManager], InputManagerStandIn::GetClassType());
    // Classes this build does not register leave their type empty.
    EXPECT_EQ(GetGameManagerTable().types[kManagerVFXManager], nullptr);
    BuildSettingsStandIn* manager = NewRegisteredObject<BuildSettingsStandIn>();
    EXPECT_STREQ(manager->GetName(), "BuildSettings");
}

TEST_F(GameManagerTest, FirstPhaseLoadsSixManagersInOrder)
{
    AddAllFirstPhaseManagers();
    EXPECT_EQ(LoadGlobalGameManagersNoGraphics(kFile), "");
    EXPECT_EQ(m_Files.loadedLocalIdentifiers, (std::vector<int64_t>{1, 2, 11, 7, 12, 17}));
    EXPECT_TRUE(GetManagerFromIndex(kManagerBuildSettings)->Is<BuildSettingsStandIn>());
}

TEST_F(GameManagerTest, MissingBuildSettingsFailsAtIndex10)
{
    AddManager(kManagerPlayerSettings, PlayerSettingsStandIn::GetClassType());
    AddManager(kManagerInputManager, InputManagerStandIn::GetClassType());
    EXPECT_EQ(std::string(LoadGlobalGameManagersNoGraphics(kFile).c_str()), FailureText("BuildSettings", 10));
    EXPECT_FALSE(HasManagerAtIndex(kManagerBuildSettings));
}

TEST_F(GameManagerTest, WrongClassAtLocalID2FailsAtIndex1)
{
    AddManager(kManagerPlayerSettings, PlayerSettingsStandIn::GetClassType());
    m_Files.AddObject(kFile, 2, TagManagerStandIn::GetClassType());
    EXPECT_EQ(std::string(LoadGlobalGameManagersNoGraphics(kFile).c_str()), FailureText("InputManager", 1));
}

// The slots these tests ask for: the program registers further manager classes.
constexpr uint32_t kStreamingSlotMask = 1u << kManagerStreamingManager;

TEST_F(GameManagerTest, GraphicsPhaseFailsOnAManagerMissingOrOfAnotherClass)
{
    AddAllFirstPhaseManagers();
    ASSERT_EQ(LoadGlobalGameManagersNoGraphics(kFile), "");
    EXPECT_EQ(std::string(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, kStreamingSlotMask).c_str()),
              FailureText("StreamingManager", kManagerStreamingManager));
    EXPECT_FALSE(HasManagerAtIndex(kManagerStreamingManager));
    EXPECT_EQ(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, 0u), "PreloadData is missing. It should always be there.")
        << "a slot outside the mask is not asked for";
    m_Files.AddObject(kFile, kManagerStreamingManager + 1, TagManagerStandIn::GetClassType());
    EXPECT_EQ(std::string(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, kStreamingSlotMask).c_str()),
              FailureText("StreamingManager", kManagerStreamingManager));
}

TEST_F(GameManagerTest, GraphicsPhaseLoadsThePreloadDataAssets)
{
    AddAllFirstPhaseManagers();
    AddManager(kManagerStreamingManager, StreamingManagerStandIn::GetClassType());
    ASSERT_EQ(LoadGlobalGameManagersNoGraphics(kFile), "");
    EXPECT_EQ(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, kStreamingSlotMask), "PreloadData is missing. It should always be there.");
    EXPECT_TRUE(GetManagerFromIndex(kManagerStreamingManager)->Is<StreamingManagerStandIn>());

    const int32_t assetID = m_Files.AddObject(kPreloadFile, 5, InputManagerStandIn::GetClassType());
    m_Files.AddObject(kPreloadFile, 1, PreloadData::GetClassType());
    PreloadData* preload = static_cast<PreloadData*>(ResolvePPtrInstanceID(m_Files.GetInstanceIDFromPathAndLocalID(kPreloadFile, 1)));
    ASSERT_NE(preload, nullptr);
    preload->GetAssets().push_back(PPtr<Object>::FromInstanceID(assetID));
    EXPECT_EQ(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, kStreamingSlotMask), "");
    EXPECT_EQ(m_Files.bulkLoadRequests, (std::vector<int32_t>{assetID}));
    EXPECT_EQ(m_Files.finishedFiles, (std::vector<std::string>{kPreloadFile}));

    m_Files.SetFinishLoadingResult(1);
    EXPECT_EQ(LoadGlobalGameManagersGraphics(kFile, kPreloadFile, kStreamingSlotMask),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
}

TEST_F(GameManagerTest, DestroyingAManagerClearsOnlyItsSlot)
{
    TagManagerStandIn* tags = NewRegisteredObject<TagManagerStandIn>();
    BuildSettingsStandIn* unrelated = NewRegisteredObject<BuildSettingsStandIn>();
    SetManagerAtIndex(kManagerTagManager, tags);
    DestroySingleObject(unrelated);
    EXPECT_EQ(GetManagerFromIndex(kManagerTagManager), tags);
    DestroySingleObject(tags);
    EXPECT_FALSE(HasManagerAtIndex(kManagerTagManager));
}

TEST_F(GameManagerTest, NamedObjectNameRoundTripAndEqualNameAllocatesNothing)
{
    PreloadData* named = NewRegisteredObject<PreloadData>();
    named->SetName("A name longer than the inline buffer");
    {
        LabelAllocationWatch watch(kMemBaseObject);
        named->SetName("A name longer than the inline buffer");
        EXPECT_EQ(watch.Blocks(), 0);
        EXPECT_EQ(watch.Bytes(), 0);
    }
    named->SetName("Cube");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    named->VirtualTransfer(writer);
    writer.CompleteWriting();
    // The name, then the preload list's empty asset and dependency lists and its layout flag.
    const uint8_t expected[] = {4, 0, 0, 0, 'C', 'u', 'b', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(memcmp(bytes.data(), expected, sizeof(expected)), 0);

    named->SetName("Sphere");
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    named->VirtualTransfer(reader);
    EXPECT_STREQ(named->GetName(), "Cube");
}

TEST_F(GameManagerTest, NameLongerThanTheDataFailsClearly)
{
    PreloadData* named = NewRegisteredObject<PreloadData>();
    named->SetName("Kept");
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x0F, 'a'};
    ScopedLogCapture capture;
    BinaryReadTransfer reader(0, bytes, sizeof(bytes));
    named->VirtualTransfer(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_STREQ(named->GetName(), "");
    EXPECT_GE(capture.CountContaining("is corrupted"), 1u);
}
}
