// The built-in resources over a resource file the content builder writes:
// the table, lookups by name and exact class, unloading and reloading, and the
// file reached under both spellings of its name.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/ContentFolder.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tools/ContentBuilder/ContentBuilder.h"

namespace
{
// Stand-ins for the engine's asset classes, under their names and class ids.
template <int Kind>
class BuiltinStandIn final : public NamedObject
{
public:
    BuiltinStandIn(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Type sType;
    static const Type* GetClassType() { return &sType; }
    // Must give the same Type as GetClassType, so that an object seen through a base pointer
    // reports the class it was registered as.
    const Type* GetType() const override { return &sType; }
};
template <int Kind>
Type BuiltinStandIn<Kind>::sType;
using BuiltinMaterial = BuiltinStandIn<0>;
using BuiltinTexture2D = BuiltinStandIn<1>;
using BuiltinFont = BuiltinStandIn<2>;

// Registers T as a direct child of NamedObject under the given name and class id. The name has to
// equal the "class" text used in the JSON sources, or the content would refer to a class nobody
// registered.
template <class T>
void RegisterBuiltinStandIn(const char* name, int32_t classID)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&T::sType, NamedObject::GetClassType(), name, "", classID, sizeof(T), false);
    desc.init.factory = &ProduceObjectOfClass<T>;
    RegisterRuntimeType(desc);
}

// Declared ahead of the class because the inline bodies of GetClassType and GetType take its
// address.
Type gBuiltinUserType;
// A level object that refers to a built-in resource.
class BuiltinResourceUser final : public NamedObject
{
public:
    BuiltinResourceUser(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gBuiltinUserType; }
    const Type* GetType() const override { return &gBuiltinUserType; }
    DECLARE_OBJECT_TRANSFER();
    PPtr<Object> m_Target;
};

// The base part goes first, then the reference. The "m_Target" string is also the key used for the
// field in the level's JSON, so the two must change together.
template <class TransferFunction>
void BuiltinResourceUser::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
}
IMPLEMENT_OBJECT_TRANSFER(BuiltinResourceUser)

const char* const kBuiltinManifest = R"({"files": [
    {"name": "globalgamemanagers"},
    {"name": "level0", "source": "level0.json"},
    {"name": "quarn default resources", "source": "resources.json"}]})";
// Object 1 points at 10102 in the resource file, which is the font below and also the Font entry
// of "Arial.ttf" in the table. The test that goes through the level relies on these three
// agreeing.
const char* const kBuiltinLevel = R"([
    {"id": 1, "class": "BuiltinResourceUser", "fields": {"m_Target": {"file": "quarn default resources", "ref": 10102}}}
])";
// Holds only four of the table's 101 entries, which leaves entries such as "Soft.psd" with no
// object behind them. The m_Name values differ from the table's names ("Arial" against
// "Arial.ttf"), so a test can tell the object's name from the name it was looked up by.
const char* const kBuiltinFile = R"([
    {"id": 10100, "class": "Material", "fields": {"m_Name": "Font Material"}},
    {"id": 10102, "class": "Font", "fields": {"m_Name": "Arial"}},
    {"id": 10103, "class": "Texture2D", "fields": {"m_Name": "Font Texture"}},
    {"id": 10403, "class": "Texture2D", "fields": {"m_Name": "QuarnSplash-cube"}}
])";

class BuiltinResourcesTest : public ObjectModelTest
{
protected:
    // The three asset class ids also decide the order of entries that share a name in the table,
    // so they are not free to change. The user class is registered by hand because its Type is not
    // a static member named sType.
    void RegisterTestClasses() override
    {
        RegisterBuiltinStandIn<BuiltinMaterial>("Material", 21);
        RegisterBuiltinStandIn<BuiltinTexture2D>("Texture2D", 28);
        RegisterBuiltinStandIn<BuiltinFont>("Font", 128);
        TypeRegistrationDesc user = MakeTypeRegistration(&gBuiltinUserType, NamedObject::GetClassType(), "BuiltinResourceUser", "", 5870,
                                                         sizeof(BuiltinResourceUser), false);
        user.init.factory = &ProduceObjectOfClass<BuiltinResourceUser>;
        RegisterRuntimeType(user);
    }
    // Builds the content, installs a persistent manager that can find it, and only then creates
    // the table. The table's instance ids must agree with that manager, so the order matters.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Type trees are cached by class id: the stand-ins share the engine
        // classes' ids, so neither may find the other's.
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        ContentBuildResult result;
        ContentError error;
        // A failed build returns from SetUp at this point. Googletest then skips the test body but
        // still runs TearDown, so TearDown can meet a null m_Files.
        ASSERT_TRUE(m_Folder.Build(kBuiltinManifest, {{"level0.json", kBuiltinLevel}, {"resources.json", kBuiltinFile}}, 3, result, error))
            << error.ToString();
        m_Files = std::make_unique<PathNamePersistentManager>(kMemManager);
        // The global receives a plain pointer while m_Files keeps ownership, so TearDown has to
        // clear the global before it frees the manager.
        SetPersistentManager(m_Files.get());
        for (const BuiltSerializedFile& file : result.files)
        {
            // The pointer difference is the file's index, so the third file becomes "built-2". It
            // works only because the loop variable is a reference into result.files; a copy would
            // have an unrelated address.
            const std::string path = m_Folder.Path() + "/built-" + std::to_string(&file - result.files.data());
            // Binary mode keeps the bytes from being changed by newline translation. The stream is
            // a temporary that closes at the end of the statement, so the file is completely
            // written before anything opens it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            // The engine's own spelling of the resource file; data names it in lower case.
            const std::string name = file.name == "quarn default resources" ? BuiltinResourceManager::kResourceFile : file.name;
            // Links the logical name to the file on disk. Only the engine's spelling of the
            // resource file is mapped here, and the lower-case lookup test depends on that.
            m_Files->SetPathRemap(name.c_str(), path.c_str());
        }
        // Each test has a new persistent manager, so a table left from an earlier test would carry
        // ids that belong to a manager already gone.
        ResetBuiltinResourcesForTests();
        InitializeBuiltinResources();
    }
    // Takes things down in the reverse sense of SetUp: resource objects first, then the table, the
    // caches and the object model. The persistent manager goes last, after the global pointer to
    // it is cleared.
    void TearDown() override
    {
        GetBuiltinResourceManager().DestroyAllResources();
        ResetBuiltinResourcesForTests();
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        ObjectModelTest::TearDown();
        SetPersistentManager(nullptr);
        m_Files.reset();
    }

    static Object* Get(const Type* type, const char* name) { return GetBuiltinResourceManager().GetResource(type, name); }

    ContentFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Files;
};

TEST_F(BuiltinResourcesTest, TheTableIsRegisteredWholeAndSortedByNameThenClass)
{
    const BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // Stops the test at once, since none of the checks below mean anything without a table.
    ASSERT_TRUE(manager.IsInitialized());
    ASSERT_EQ(manager.GetResourceCount(), 101u);
    int flagged = 0;
    for (uint64_t i = 0; i < manager.GetResourceCount(); ++i)
    {
        const BuiltinResourceManager::Resource& entry = manager.GetResourceAt(i);
        flagged += entry.flag;
        // The id stored in the entry must be the one the persistent manager gives for the same
        // file and local id, or a lookup by name and a reference from data would lead to different
        // objects.
        EXPECT_EQ(entry.instanceID, m_Files->GetInstanceIDFromPathAndLocalID(BuiltinResourceManager::kResourceFile, entry.localID));
        // The first entry has no predecessor, and i - 1 on an unsigned 0 would wrap round.
        if (i == 0)
            continue;
        const BuiltinResourceManager::Resource& previous = manager.GetResourceAt(i - 1);
        const int order = std::strcmp(previous.name, entry.name);
        // The order is strict, so the same name and class cannot appear twice. Entries with equal
        // names need a type on both sides and a rising class id: for "Arial.ttf" that is Material
        // 21, Texture2D 28, Font 128.
        EXPECT_TRUE(order < 0 || (order == 0 && previous.type && entry.type &&
                                  previous.type->GetPersistentTypeID() < entry.type->GetPersistentTypeID()))
            << previous.name << " before " << entry.name;
    }
    EXPECT_EQ(flagged, 8) << "Font.shader, the font and six primitive meshes";

    struct Row
    {
        const char* name;
        const char* className;
        int64_t localID;
        int32_t flag;
    };
    // The class is part of each row because a name alone is not unique; "Arial.ttf" occurs three
    // times with different local ids. Names are compared byte for byte, so spelling and spaces
    // must stay exactly as the table has them.
    const Row rows[] = {
        {"Internal-ErrorShader.shader", "Shader", 17, 0}, {"Internal-BlendShape.compute", "ComputeShader", 301, 0},
        {"Arial.ttf", "Material", 10100, 0},              {"Arial.ttf", "Font", 10102, 1},
        {"Arial.ttf", "Texture2D", 10103, 0},             {"Quad.fbx", "Mesh", 10210, 1},
        {"Capsule.fbx", "Mesh", 10205, 0},                {"QuarnSplash-cube.png", "Sprite", 10404, 0},
        {"Sprites-Default.shader", "Shader", 81, 0},       {"Internal-GUITextureClipText.shader", "Shader", 94, 0},
        {"GameSkin/GameSkin.guiskin", "KavexBehaviour", 11000, 0}, {"GameSkin/slidert humb hover.png", "Texture2D", 11012, 0},
        {"GameSkin/textfield hover.png", "Texture2D", 11026, 0},   {"GUISkin", "KavexScript", 12001, 0},
        {"TileBase", "KavexScript", 13313, 0},            {"VR/QuarnSplash-HolographicTrackingLoss.png", "Texture2D", 15000, 0},
        {"VR/Internal-VRDistortion.shader", "Shader", 15001, 0}, {"TextStyleSheet", "KavexScript", 19004, 0},
        {"Internal-BlitToDepth_MSAA.shader", "Shader", 95, 0},   {"VR/Internal-BlitTexArraySliceToDepth_MSAA.shader", "Shader", 15003, 0},
        {"VR/Internal-BlitTexArraySlice.shader", "Shader", 15004, 0}, {"VR/Internal-BlitFromTex2DToTexArraySlice.shader", "Shader", 15005, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        bool found = false;
        // A plain scan from the start, which finds an entry even if the sorting is wrong, so this
        // check does not depend on the one above.
        for (uint64_t i = 0; i < manager.GetResourceCount() && !found; ++i)
        {
            const BuiltinResourceManager::Resource& entry = manager.GetResourceAt(i);
            // The type is tested before its name is read, because an entry may have none.
            found = std::strcmp(entry.name, row.name) == 0 && entry.type && std::strcmp(entry.type->GetName(), row.className) == 0;
            if (found)
            {
                EXPECT_EQ(entry.localID, row.localID);
                EXPECT_EQ(entry.flag, row.flag);
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(BuiltinResourcesTest, ANameGivesOneObjectPerExactClassAndOtherClassesTheError)
{
    // One name asked for with three classes must give three objects. Their own names, checked
    // below, show that each came from the right entry.
    Object* font = Get(BuiltinFont::GetClassType(), "Arial.ttf");
    Object* material = Get(BuiltinMaterial::GetClassType(), "Arial.ttf");
    Object* texture = Get(BuiltinTexture2D::GetClassType(), "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial");
    EXPECT_STREQ(material->GetName(), "Font Material");
    EXPECT_STREQ(texture->GetName(), "Font Texture");
    // Asking again returns the same pointer, so a loaded resource is reused and not loaded a
    // second time.
    EXPECT_EQ(Get(BuiltinFont::GetClassType(), "Arial.ttf"), font);

    // The lookup may find no Mesh among the registered types, and the refused case below still
    // needs some Type to ask with, so it then falls back to the record for classes that are not
    // built.
    const Type* mesh = FindTypeByNameGlobal("Mesh", 0);
    // Four ways to miss, all with the same result. Asking for NamedObject fails although Font
    // derives from it, and "arial.ttf" fails because the table's names are case-sensitive.
    const struct
    {
        const char* what;
        const Type* type;
        const char* name;
    } refused[] = {
        {"a class the name lacks", mesh ? mesh : FindNotBuiltClassRecord("Mesh"), "Arial.ttf"},
        {"a base class of the registered one", NamedObject::GetClassType(), "Arial.ttf"},
        {"a name not in the table", BuiltinTexture2D::GetClassType(), "arial.ttf"},
        {"an entry whose object the file lacks", BuiltinTexture2D::GetClassType(), "Soft.psd"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case starts its count at zero, so exactly one message per failed
        // lookup can be required.
        ScopedLogCapture capture;
        EXPECT_EQ(Get(c.type, c.name), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, std::string("The resource ") + c.name + " could not be loaded from the resource file!");
    }
    // The id lookup follows the same exact-class rule and answers 0 when nothing matches.
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceInstanceID(NamedObject::GetClassType(), "Arial.ttf"), 0);
}

TEST_F(BuiltinResourcesTest, AnUnloadedResourceLoadsAgainAndDestroyingAllKeepsTheTable)
{
    const Type* texture = BuiltinTexture2D::GetClassType();
    Object* splash = Get(texture, "QuarnSplash-cube.png");
    ASSERT_NE(splash, nullptr);
    // The id is saved now because the pointer is dead after the unload. From here on the old
    // object is asked about only through its id.
    const int32_t id = splash->GetInstanceID();
    GetBuiltinResourceManager().UnloadResource(texture, "QuarnSplash-cube.png");
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Object* again = Get(texture, "QuarnSplash-cube.png");
    ASSERT_NE(again, nullptr);
    // The id belongs to the table entry and not to the loaded object, so it survives a reload.
    // Addresses are not compared, since a new object may or may not land in the old place.
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_STREQ(again->GetName(), "QuarnSplash-cube");

    const int32_t font = Get(BuiltinFont::GetClassType(), "Arial.ttf")->GetInstanceID();
    // Removes every loaded object but leaves the entries and their ids, which is why the count
    // stays at 101 and the font can be loaded again below.
    GetBuiltinResourceManager().DestroyAllResources();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(Object::IDToPointer(font), nullptr);
    EXPECT_EQ(GetBuiltinResourceManager().GetResourceCount(), 101u);
    EXPECT_NE(Get(BuiltinFont::GetClassType(), "Arial.ttf"), nullptr);
}

TEST_F(BuiltinResourcesTest, TheFileNamedByDataInLowerCaseHoldsTheSameObjects)
{
    // The level names the file "library/quarn default resources"; the table "Library/...".
    EXPECT_EQ(m_Files->GetInstanceIDFromPathAndLocalID("library/quarn default resources", 10102),
              GetBuiltinResourceManager().GetResourceInstanceID(BuiltinFont::GetClassType(), "Arial.ttf"));
    // Turns file name and local id into an instance id, then resolves it, which loads the level
    // object. The cast relies on object 1 of level0 being a BuiltinResourceUser.
    BuiltinResourceUser* user =
        static_cast<BuiltinResourceUser*>(ResolvePPtrInstanceID(m_Files->GetInstanceIDFromPathAndLocalID("level0", 1)));
    ASSERT_NE(user, nullptr);
    // The font is first loaded through the level's reference; up to here the test has asked only
    // for its id. The lookup by name that follows must therefore find this object and not make
    // another.
    Object* throughLevel = user->m_Target.Resolve();
    ASSERT_NE(throughLevel, nullptr);
    EXPECT_EQ(Get(BuiltinFont::GetClassType(), "Arial.ttf"), throughLevel);
    // SetUp mapped one spelling only, so equal paths show that the lower-case name is led to the
    // same entry.
    EXPECT_EQ(m_Files->GetActualPath("library/quarn default resources"), m_Files->GetActualPath(BuiltinResourceManager::kResourceFile));
}

TEST_F(BuiltinResourcesTest, ScriptsAskingWithAnEmptyPathGetInvalidPath)
{
    // The exception is a scripting object, so the test domain has to exist before the calls below
    // can create one.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    // The cast gives both list elements the type const char*. With a bare nullptr the element type
    // of the list could not be deduced.
    for (const char* path : {"", static_cast<const char*>(nullptr)})
    {
        // Set to null on each pass, so the second path cannot succeed on the exception left by the
        // first.
        ScriptingExceptionPtr exception = nullptr;
        // The type is null as well, yet the error expected is the one about the path.
        EXPECT_EQ(GetBuiltinResourceForScripts(nullptr, path, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentException");
        EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(exception)->m_Message), "Invalid path");
    }
}

// The engine's lookup of built-in shaders by the name a shader gives itself,
// over the content's own sources of them.
class BuiltinShaderLookupTest : public ObjectModelTest
{
};

TEST_F(BuiltinShaderLookupTest, ShadersAreFoundByTheirOwnNamesAndMissingEntriesAreNoError)
{
    // The numbers are local ids of the table, for example 17 for "Internal-ErrorShader.shader".
    // Only these three entries get a shader behind them.
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {71, "Internal-BlitCopy"}, {72, "Internal-ConvertTexture"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    // Starts after the shaders are ready, so messages from building them do not count towards the
    // zero expected at the end.
    ScopedLogCapture capture;
    Shader* copy = FindBuiltinShaderByName("Hidden/BlitCopy");
    ASSERT_NE(copy, nullptr);
    // The search by the shader's own name and the table lookup by entry name must meet at the same
    // instance id.
    EXPECT_EQ(copy->GetInstanceID(), GetBuiltinResourceManager().GetResourceInstanceID(Shader::GetClassType(), "Internal-BlitCopy.shader"));
    EXPECT_EQ(FindBuiltinShaderByName("Hidden/BlitCopy"), copy);
    Shader* convert = FindBuiltinShaderByName("Hidden/ConvertTexture");
    ASSERT_NE(convert, nullptr);
    EXPECT_TRUE(convert->IsSupported());
    EXPECT_EQ(FindBuiltinShaderByName("Internal-BlitCopy.shader"), nullptr) << "the shader's own name, not the entry's";
    EXPECT_EQ(FindBuiltinShaderByName("Hidden/Missing"), nullptr);
    EXPECT_EQ(FindBuiltinShaderByName(nullptr), nullptr);
    EXPECT_EQ(capture.Count(), 0u) << "entries the file does not hold are passed over quietly";
}
} // namespace
