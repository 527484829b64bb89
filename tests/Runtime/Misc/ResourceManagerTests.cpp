// The resource manager: its stored form in all five transfers, the lookup of
// paths and the walk that loads an asset's dependencies.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/FakePersistentManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Appends the entry as given and sorts nothing. A test must add paths in key order itself, or
// write the table and read it into another manager before looking paths up.
void AddResourcePath(ResourceManager& manager, const char* path, int32_t instanceID)
{
    ResourceContainerEntry entry;
    entry.first = path;
    entry.second.SetInstanceID(instanceID);
    manager.GetContainerForEditing().push_back(entry);
}

// Also appends without sorting, so a test that adds records in mixed order calls SortTables before
// it starts a walk. An empty list still makes a record, one with no dependencies.
void AddResourceDependencies(ResourceManager& manager, int32_t instanceID, const std::vector<int32_t>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object.SetInstanceID(instanceID);
    for (int32_t dependency : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(dependency));
    manager.GetDependentAssetsForEditing().push_back(record);
}

// Collects the ids of the half-open range [first, last) in table order. A path without a match
// gives an empty vector, so tests can compare the whole result at once.
std::vector<int32_t> PathRangeIDs(const ResourceManager& manager, const char* path)
{
    std::vector<int32_t> ids;
    const ResourceManager::PathRange range = manager.GetPathRange(path);
    for (const ResourceContainerEntry* it = range.first; it != range.last; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// Adds one to every id it sees.
class ShiftingIDFunctor final : public GenerateIDFunctor
{
public:
    // The shift of 1000 keeps old and new ids apart: 40 becomes 1040, which none of the stored ids
    // equals. A reference visited twice would show up as 2040. The second argument plays no part.
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID + 1000; }
};

class ResourceManagerTest : public ObjectModelTest
{
protected:
    // The base fixture is set up before the first object is made. A failed ASSERT here makes gtest
    // skip the test body, so the tests use m_Resources without checking it.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Resources = NewRegisteredObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
    }
    ResourceManager* m_Resources = nullptr;
};

TEST_F(ResourceManagerTest, TheStoredFormIsWrittenAndReadByteForByteInEveryTransfer)
{
    // Stored lower case and in key order, the equal keys in their stored order.
    AddResourcePath(*m_Resources, "icons/a", 40);
    // The second entry of the same key has the smaller id on purpose: ordering equal keys by id
    // would put 20 before 40 and change the bytes.
    AddResourcePath(*m_Resources, "icons/a", 20);
    AddResourcePath(*m_Resources, "z", 60);
    AddResourceDependencies(*m_Resources, 20, {40, 60});
    AddResourceDependencies(*m_Resources, 40, {});
    const std::vector<uint8_t> stored = WriteObjectBytes(*m_Resources);

    StoredBytes expected;
    // Each table starts with its element count, here three paths. Every reference then takes
    // twelve bytes: the id as four, followed by eight that are zero for these objects.
    expected.Put<int32_t>(3);
    for (const auto& [path, id] : std::vector<std::pair<std::string, int32_t>>{{"icons/a", 40}, {"icons/a", 20}, {"z", 60}})
        expected.PutString(path).Put<int32_t>(id).Put<int64_t>(0);
    expected.Put<int32_t>(2);
    // One record is the object's reference, the number of dependencies and one reference for each.
    // For object 20 that makes 12 + 4 + 2 * 12 = 40 bytes.
    expected.Put<int32_t>(20).Put<int64_t>(0).Put<int32_t>(2).Put<int32_t>(40).Put<int64_t>(0).Put<int32_t>(60).Put<int64_t>(0);
    // A record without dependencies is still stored, with a count of zero, and takes 16 bytes.
    expected.Put<int32_t>(40).Put<int64_t>(0).Put<int32_t>(0);
    EXPECT_EQ(stored, expected.Bytes());

    // Reading into a fresh object and writing that one again checks both directions against the
    // same bytes, so a field lost on reading shows up as a difference.
    ResourceManager* read = NewRegisteredObject<ResourceManager>();
    EXPECT_TRUE(ReadObjectBytes(*read, stored));
    EXPECT_EQ(WriteObjectBytes(*read), stored);

    // The type tree names the stored shape, and the tolerant reader reads it back alike.
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*m_Resources, tree, static_cast<int32_t>(sizeof(ResourceManager)));
    const TypeTreeIterator container = tree.Root().Children();
    ASSERT_FALSE(container.IsNull());
    EXPECT_STREQ(container.Name(), "m_Container");
    EXPECT_STREQ(container.Type(), "map");
    // The element's node lies two levels below the container, as the second child there; Next()
    // steps over the first. The record of the second table is reached the same way.
    const TypeTreeIterator pair = container.Children().Children().Next();
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(pair.Children().Name(), "first");
    EXPECT_STREQ(pair.Children().Type(), "string");
    EXPECT_STREQ(pair.Children().Next().Name(), "second");
    EXPECT_STREQ(pair.Children().Next().Type(), "PPtr<Object>");
    const TypeTreeIterator dependent = container.Next();
    EXPECT_STREQ(dependent.Name(), "m_DependentAssets");
    EXPECT_STREQ(dependent.Type(), "vector");
    const TypeTreeIterator record = dependent.Children().Children().Next();
    EXPECT_STREQ(record.Type(), "ResourceManager_Dependency");
    EXPECT_STREQ(record.Children().Name(), "m_Object");
    EXPECT_STREQ(record.Children().Next().Name(), "m_Dependencies");

    ResourceManager* tolerated = NewRegisteredObject<ResourceManager>();
    // This reader is guided by the tree built above and not by the fixed order of fields, so the
    // tree has to describe the bytes exactly for the rewrite to match.
    ReadObjectTolerant(*tolerated, tree.Root(), stored);
    EXPECT_EQ(WriteObjectBytes(*tolerated), stored);

    // The remap visits every reference of both tables.
    ShiftingIDFunctor shift;
    PPtrRemapTransfer remap;
    remap.SetGenerateIDFunctor(&shift);
    // The remap changes the ids inside the object itself. It runs on the copy that was read, after
    // the last comparison with the stored bytes.
    read->VirtualTransfer(remap);
    EXPECT_EQ(PathRangeIDs(*read, "icons/a"), (std::vector<int32_t>{1040, 1020}));
    // The record is found under its new id, so the key was remapped as well as the list. Adding
    // the same amount to each id leaves the order of the records as it was.
    ASSERT_NE(read->FindDependency(1020), nullptr);
    EXPECT_EQ(read->FindDependency(1020)->m_Dependencies[1].GetInstanceID(), 1060);
}

TEST_F(ResourceManagerTest, PathsAreFoundInAnyCaseAndEqualPathsKeepTheirStoredOrder)
{
    AddResourcePath(*m_Resources, "zeta", 2);
    AddResourcePath(*m_Resources, "ui/icon", 8);
    AddResourcePath(*m_Resources, "ui/icon", 4);
    AddResourcePath(*m_Resources, "ui/icon", 6);
    AddResourcePath(*m_Resources, "alpha", 10);
    // The paths were added out of order, and the lookups below run on the copy that is read back,
    // not on the table as it was filled.
    const std::vector<uint8_t> stored = WriteObjectBytes(*m_Resources);
    ResourceManager* read = NewRegisteredObject<ResourceManager>();
    ASSERT_TRUE(ReadObjectBytes(*read, stored));

    // The ids 8, 4, 6 neither rise nor fall, so sorting equal paths by id in either direction
    // would fail here.
    EXPECT_EQ(PathRangeIDs(*read, "UI/Icon"), (std::vector<int32_t>{8, 4, 6}));
    EXPECT_EQ(PathRangeIDs(*read, "ui/icon"), (std::vector<int32_t>{8, 4, 6}));
    EXPECT_EQ(PathRangeIDs(*read, "ALPHA"), std::vector<int32_t>{10});
    // Only a whole path matches. The shorter "ui" and the longer "ui/icon/" both find nothing, and
    // a null path gives the same empty range as an empty one.
    EXPECT_TRUE(PathRangeIDs(*read, "ui").empty());
    EXPECT_TRUE(PathRangeIDs(*read, "ui/icon/").empty());
    EXPECT_TRUE(PathRangeIDs(*read, "").empty());
    EXPECT_TRUE(PathRangeIDs(*read, nullptr).empty());
}

// Both GetClassType and GetType hand out the address of this one object, and RegisterTestClasses
// fills it in through the registration.
Type gResourceAssetType;
// An asset a resource depends on.
class ResourceDependencyAsset final : public NamedObject
{
public:
    ResourceDependencyAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gResourceAssetType; }
    const Type* GetType() const override { return &gResourceAssetType; }
};

class ResourceDependencyTest : public ResourceManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gResourceAssetType, NamedObject::GetClassType(), "ResourceDependencyAsset", "",
                                                         5860, sizeof(ResourceDependencyAsset), false);
        // The factory has to be in the description before RegisterRuntimeType receives it; it is
        // what creates an object of this class when one is loaded by its type.
        desc.init.factory = &ProduceObjectOfClass<ResourceDependencyAsset>;
        RegisterRuntimeType(desc);
    }
    int32_t Asset(int64_t localID) { return m_Files.AddObject("resources.assets", localID, &gResourceAssetType); }
    int32_t Script(int64_t localID) { return m_Files.AddObject("resources.assets", localID, KavexScript::GetClassType()); }

    FakePersistentManager m_Files;
};

TEST_F(ResourceDependencyTest, ScriptsLoadFirstThenEveryDependencyDepthFirstAndACycleOnce)
{
    // 1 -> {2, 3(script)}, 2 -> {4(script), 5, 1}, 5 -> {2}: the script classes
    // come first in the walk's order, then the rest (1 too: 2 needs it).
    const int32_t root = Asset(1);
    const int32_t second = Asset(2);
    const int32_t firstScript = Script(3);
    const int32_t secondScript = Script(4);
    const int32_t fifth = Asset(5);
    AddResourceDependencies(*m_Resources, fifth, {second});
    AddResourceDependencies(*m_Resources, root, {second, firstScript});
    AddResourceDependencies(*m_Resources, second, {secondScript, fifth, root});
    // The records were added for assets 5, 1 and 2 in that order, so the table is sorted before
    // the walk looks records up by object.
    m_Resources->SortTables();

    m_Resources->PreloadDependencies(root);
    // From 1 the walk goes down into 2 before it turns to 3, so script 4 comes ahead of script 3.
    // Among the rest, 2 is followed by 5, whose link back to 2 is already seen, and then by 1.
    EXPECT_EQ(m_Files.loadedLocalIdentifiers, (std::vector<int64_t>{4, 3, 2, 5, 1}));

    // A record-less object loads nothing.
    m_Files.loadedLocalIdentifiers.clear();
    m_Resources->PreloadDependencies(Asset(9));
    EXPECT_TRUE(m_Files.loadedLocalIdentifiers.empty());
}

TEST_F(ResourceDependencyTest, AHundredThousandLinkChainIsWalkedToItsEnd)
{
    // A walk that called itself for each link would need a hundred thousand nested calls, so this
    // length shows that depth does not use up the call stack.
    constexpr int64_t kChainLength = 100000;
    std::vector<int32_t> ids;
    ids.reserve(kChainLength + 1);
    // Links without a class: nothing to load until the chain's last asset.
    for (int64_t i = 0; i < kChainLength; ++i)
        ids.push_back(m_Files.GetInstanceIDFromPathAndLocalID("chain.assets", i + 1));
    ids.push_back(Asset(kChainLength + 1));
    // Link i depends on link i + 1 alone, and the last asset has no record, which ends the walk.
    // Only that asset was added with a type, so its local id 100001 is the one load expected.
    for (int64_t i = 0; i < kChainLength; ++i)
        AddResourceDependencies(*m_Resources, ids[static_cast<size_t>(i)], {ids[static_cast<size_t>(i + 1)]});
    m_Resources->SortTables();

    m_Resources->PreloadDependencies(ids.front());
    EXPECT_EQ(m_Files.loadedLocalIdentifiers, std::vector<int64_t>{kChainLength + 1});
}
} // namespace
