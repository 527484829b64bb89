// QuarnEngine.Resources and QuarnEngine.TextAsset through the managed classes
// over the resource container and the built-in resources.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/Misc/ResourceManager.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Each test gets an empty resource container, fills it with AddEntry and then asks for the objects
// through the managed class.
class ResourcesApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The bindings find the container through its manager slot, so it has to be installed
        // there before a test can load anything.
        m_Resources = NewRegisteredObject<ResourceManager>();
        SetManagerAtIndex(kManagerResourceManager, m_Resources);
    }
    void TearDown() override
    {
        // The slot is emptied before the base class takes its objects down, so it doesn't go on
        // pointing at this test's manager.
        SetManagerAtIndex(kManagerResourceManager, nullptr);
        ExportTest::TearDown();
    }

    // Sorts again after each insertion, so a test may add its entries in any order and look them
    // up right away.
    void AddEntry(const char* path, Object* object)
    {
        ResourceContainerEntry entry;
        entry.first = path;
        entry.second = PPtr<Object>(object);
        m_Resources->GetContainerForEditing().push_back(entry);
        m_Resources->SortTables();
    }
    static KavexClass* ResourcesClass() { return CoreModuleClass("Resources"); }
    static KavexObject* TypeOf(const char* name) { return KavexClassGetSystemType(CoreModuleClass(name)); }
    // Passes the type through unchanged, null included, so the argument check can be tested with
    // the same helper.
    static ManagedCallResult Load(const char* path, KavexObject* type)
    {
        return CallManaged(FindKavexMethod(ResourcesClass(), "Load"), nullptr, {KavexStringNew(path), type});
    }

    ResourceManager* m_Resources = nullptr;
};

TEST_F(ResourcesApiTest, LoadFindsAssetsAndComponentsByPathInAnyCaseAndSlashes)
{
    TextAsset* greeting = NewRegisteredObject<TextAsset>();
    greeting->SetName("greeting");
    // The text has characters outside ASCII and a line break, so the round trip from native to
    // managed and back also covers the string conversion.
    greeting->SetScriptText(core::string("Grüße, Pflanze\nline two"));
    GameObject* pump = MakeGameObject("Pump");
    AddEntry("texts/greeting", greeting);
    AddEntry("prefabs/pump", pump);

    // Differs from the stored "texts/greeting" in both case and slash direction.
    const ManagedCallResult text = Load("Texts\\GREETING", TypeOf("TextAsset"));
    ASSERT_EQ(text.exception, "");
    // Compares wrappers, not contents: loading answers the managed object that already belongs to
    // this asset.
    ASSERT_EQ(text.value, Wrapper(greeting));
    KavexClass* textAsset = CoreModuleClass("TextAsset");
    EXPECT_EQ(TextOfManaged(CallManaged(FindKavexMethod(textAsset, "get_text"), text.value)), "Grüße, Pflanze\nline two");
    EXPECT_EQ(TextOfManaged(CallManaged(FindKavexMethod(textAsset, "ToString"), text.value)), "Grüße, Pflanze\nline two");

    // Asked for a component type, a game object entry answers its component.
    EXPECT_EQ(Load("Prefabs/Pump", TypeOf("Transform")).value, Wrapper(pump->GetTransformPtr()));
    EXPECT_EQ(Load("prefabs/pump", TypeOf("GameObject")).value, Wrapper(pump));
    // The entry exists but is a game object and no text asset, so the answer is null without an
    // exception. The next two lines find no match either, the last one because the path is
    // unknown.
    EXPECT_EQ(Load("prefabs/pump", TypeOf("TextAsset")).value, nullptr);
    EXPECT_EQ(Load("texts/greeting", TypeOf("Transform")).value, nullptr);
    EXPECT_EQ(Load("texts/missing", TypeOf("Object")).value, nullptr);
    // The one-argument form asks for any engine object.
    EXPECT_EQ(CallManaged(ManagedMethod(ResourcesClass(), "Load", 1), nullptr, {KavexStringNew("TEXTS/greeting")}).value,
              Wrapper(greeting));
}

TEST_F(ResourcesApiTest, ArgumentsAreCheckedBeforeAnyLookup)
{
    // No entry was added in this test, so an exception instead of null shows that the type is
    // checked before the path is looked up.
    const ManagedCallResult noType = Load("texts/greeting", nullptr);
    EXPECT_EQ(noType.exception, "ArgumentNullException");
    EXPECT_NE(noType.message.find("systemTypeInstance"), std::string::npos) << noType.message;

    KavexMethod* builtin = FindKavexMethod(ResourcesClass(), "GetBuiltinResource");
    // The path given here is not empty, so the exception can only come from the missing type.
    const ManagedCallResult builtinNoType = CallManaged(builtin, nullptr, {nullptr, KavexStringNew("Default.mat")});
    EXPECT_EQ(builtinNoType.exception, "ArgumentNullException");
    EXPECT_NE(builtinNoType.message.find("type"), std::string::npos) << builtinNoType.message;
    // An empty path and a null one are refused with the same exception and message.
    for (KavexString* path : {KavexStringNew(""), static_cast<KavexString*>(nullptr)})
    {
        const ManagedCallResult empty = CallManaged(builtin, nullptr, {TypeOf("TextAsset"), path});
        EXPECT_EQ(empty.exception, "ArgumentException");
        EXPECT_EQ(empty.message, "Invalid path");
    }

    // A text asset whose native object is gone.
    KavexObject* orphan = KavexObjectNew(CoreModuleClass("TextAsset"));
    EXPECT_EQ(CallManaged(FindKavexMethod(CoreModuleClass("TextAsset"), "get_text"), orphan).exception, "NullReferenceException");
}
} // namespace ExportTests
