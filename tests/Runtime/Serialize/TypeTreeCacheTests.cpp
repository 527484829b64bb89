/*
 * Checks that generated type trees are stored once per class and option word and shared from there
 * on. GenerateTypeTree is driven with native objects and with script hosts, while
 * RegisterManagedClassTree is given trees built by hand. Sharing is judged by comparing body
 * pointers and reference counts, not by comparing contents. GetTreeCount covers the whole cache,
 * so the fixture empties it around each test to make exact counts possible.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Utilities/CityHash.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

// Named: the explicit instantiations of the classes' Transfer must stay visible.
namespace TypeTreeCacheTests
{
Type gPlainType;
Type gHostType;

// Two fields give a tree of three nodes: the root, count and weight. The threaded test checks for
// exactly that size and for weight as the second child, so a new field here means changing it as
// well.
class Plain : public Object
{
public:
    Plain(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gPlainType; }
    const Type* GetType() const override { return &gPlainType; }
    DECLARE_OBJECT_TRANSFER();

    int32_t count = 0;
    float weight = 0;
};

template <class TransferFunction>
void Plain::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(count, "count");
    transfer.Transfer(weight, "weight");
}
IMPLEMENT_OBJECT_TRANSFER(Plain)

// A script component as the cache sees it: an object with a managed host part.
class ScriptHost : public Object, public IManagedObjectHost
{
public:
    ScriptHost(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gHostType; }
    const Type* GetType() const override { return &gHostType; }
    // The tests leave m_Reference as constructed, so two hosts come to the cache with the same
    // script state and differ in nothing but the object.
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }
    DECLARE_OBJECT_TRANSFER();

    int32_t enabled = 1;
    SerializableManagedRef m_Reference;
};

template <class TransferFunction>
void ScriptHost::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "m_Enabled");
}
IMPLEMENT_OBJECT_TRANSFER(ScriptHost)

struct ScriptA : KavexObject
{
};
struct ScriptB : KavexObject
{
};


// The image, namespace and class names given here are the ones ScriptClass looks up, and the hash
// test spells out the last two again, so they have to change together.
KX_CLASS("TypeTreeCacheTests.dll", "Scripts", "ScriptA", ScriptA, KavexObject)
KX_END()
KX_CLASS("TypeTreeCacheTests.dll", "Scripts", "ScriptB", ScriptB, KavexObject)
KX_END()

namespace
{
ScriptingClassPtr ScriptClass(const char* name) { return Scripting::GetClassFromImage("TypeTreeCacheTests.dll", "Scripts", name); }

// A small tree built by hand, the way the managed-reference serialization hands them over.
void FillTree(TypeTree& tree, const char* fieldName)
{
    // Gives the root one int child. The node is added first and then found again through the
    // iterator, which also checks that both ways lead to the same index. A failed ASSERT leaves
    // this helper but not the calling test.
    const int64_t child = tree.AddChildNode(0);
    tree.SetNameString(tree.Root(), "Base");
    tree.SetTypeString(tree.Root(), "KavexBehaviour");
    TypeTreeIterator it = tree.Root().Children();
    ASSERT_EQ(static_cast<int64_t>(it.GetNodeIndex()), child);
    tree.SetNameString(it, fieldName);
    tree.SetTypeString(it, "int");
}

class TypeTreeCacheTest : public ObjectModelTest
{
protected:
    // The base fixture comes first and the script domain has to exist before a test asks for
    // ScriptA or ScriptB. Clearing last means that whatever the setup itself may have cached is
    // gone when the test starts counting.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ClearCache();
    }
    void TearDown() override
    {
        ClearCache();
        ObjectModelTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc plain = MakeTypeRegistration(&gPlainType, Object::GetClassType(), "Plain", "", 5400, sizeof(Plain), false);
        plain.init.factory = &ProduceObjectOfClass<Plain>;
        RegisterRuntimeType(plain);
        TypeRegistrationDesc host = MakeTypeRegistration(&gHostType, Object::GetClassType(), "ScriptHost", "", 5401, sizeof(ScriptHost), false);
        host.init.factory = &ProduceObjectOfClass<ScriptHost>;
        RegisterRuntimeType(host);
        // IManagedObjectHost is the second base of ScriptHost, so its part lies at another address
        // than the Object part. Going down to ScriptHost first lets the compiler adjust the
        // pointer; reinterpreting the Object address would give a wrong one.
        IManagedObjectHost::RegisterInterface(&gHostType, [](Object& object) -> IManagedObjectHost* { return static_cast<ScriptHost*>(&object); });
    }
    // Takes two steps: the callback asks for the caches to be cleared, and running both
    // end-of-frame queues carries out work put off until then. The reference counts checked after
    // a clear rely on both being done.
    static void ClearCache()
    {
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        EndOfFrameCallback::RunBothQueues();
    }
};

TEST_F(TypeTreeCacheTest, OneEntryPerOptionWordAndClassSharedByEveryObject)
{
    Plain* first = NewRegisteredObject<Plain>();
    Plain* second = NewRegisteredObject<Plain>();
    TypeTree a(kMemTypeTree);
    TypeTree b(kMemTypeTree);
    TypeTree c(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(first, 0, a));
    ASSERT_TRUE(GenerateTypeTree(second, 0, b));
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 1u);
    EXPECT_TRUE(a.IsShared());
    // Equal pointers mean one shared body; two equal trees built separately would fail here.
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_STREQ(a.Root().Name(), "Base");
    EXPECT_STREQ(a.Root().Type(), "Plain");
    EXPECT_STREQ(a.Root().Children().Name(), "count");

    // The same object with another option word gets its own entry and its own body, though its
    // class has not changed.
    ASSERT_TRUE(GenerateTypeTree(first, 0x100, c));
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 2u);
    EXPECT_NE(c.GetData(), a.GetData());
}

TEST_F(TypeTreeCacheTest, NullObjectGivesAnEmptyTreeAndStoresNothing)
{
    Plain* plain = NewRegisteredObject<Plain>();
    TypeTree out(kMemTypeTree);
    // Fills out with a shared tree first, so the null call has something to drop. Afterwards out
    // must be private again and hold its root alone, and the cached entry must still be there.
    ASSERT_TRUE(GenerateTypeTree(plain, 0, out));
    const uint64_t stored = TypeTreeCache::GetTreeCount();
    EXPECT_FALSE(GenerateTypeTree(nullptr, 0, out));
    EXPECT_FALSE(out.IsShared());
    EXPECT_EQ(out.GetNodes().size(), 1u);
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), stored);
}

TEST_F(TypeTreeCacheTest, ScriptHostsOfOneScriptShareOneEntry)
{
    ScriptHost* first = NewRegisteredObject<ScriptHost>();
    ScriptHost* second = NewRegisteredObject<ScriptHost>();
    TypeTree a(kMemTypeTree);
    TypeTree b(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(first, 0, a));
    EXPECT_TRUE(GenerateTypeTree(second, 0, b));
    // Two host objects, one entry: the key is not taken from the instance.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 1u);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_STREQ(a.Root().Children().Name(), "m_Enabled");
}

TEST_F(TypeTreeCacheTest, TreeHandedOutBeforeClearingStaysValid)
{
    Plain* plain = NewRegisteredObject<Plain>();
    TypeTree out(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(plain, 0, out));
    const TypeTreeData* before = out.GetData();
    // One reference belongs to the cache and one to out.
    EXPECT_EQ(before->m_RefCount.load(), 2);

    ClearCache();
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 0u);
    EXPECT_EQ(out.GetData(), before);
    // Clearing gave up the cache's reference and out keeps the last one, which is why before may
    // still be read here.
    EXPECT_EQ(before->m_RefCount.load(), 1);
    EXPECT_STREQ(out.Root().Type(), "Plain");
    EXPECT_STREQ(out.Root().Children().Next().Name(), "weight");

    TypeTree again(kMemTypeTree);
    // The key is free after the clear, so the tree is generated and stored anew while the old body
    // lives on in out.
    ASSERT_TRUE(GenerateTypeTree(plain, 0, again));
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 1u);
}

// Threads asking for the same trees at once all get complete trees, and each
// option word ends up stored once.
TEST_F(TypeTreeCacheTest, ConcurrentGenerationStoresEachKeyOnce)
{
    constexpr uint32_t kOptionWords = 40;
    constexpr int kThreads = 4;
    Plain* plain = NewRegisteredObject<Plain>();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kOptionWords; ++i)
            {
                TypeTree tree(kMemTypeTree);
                // The remainder is taken before the shift, so the option words are 0 to 39 times
                // 256. Each thread covers all 40 but starts 7 further on: thread 1 at i = 35 has
                // 42 % 40 = 2, giving 0x200. The threads thus meet on the same keys at different
                // points of their loops.
                const uint32_t options = (i + static_cast<uint32_t>(t) * 7) % kOptionWords << 8;
                // The size is tested first, so the walk to the second child happens only in a tree
                // that has one.
                if (!GenerateTypeTree(plain, options, tree) || tree.GetNodes().size() != 3 ||
                    std::strcmp(tree.Root().Children().Next().Name(), "weight") != 0)
                    bad.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
    // 4 × 40 = 160 calls leave 40 entries: a thread that loses the race for a key must not add a
    // second one.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), kOptionWords);
}

TEST_F(TypeTreeCacheTest, ManagedClassTreesAreKeyedByClassAndOptions)
{
    TypeTree first(kMemTypeTree);
    FillTree(first, "m_First");
    TypeTree second(kMemTypeTree);
    FillTree(second, "m_Second");
    // Built with a shared body, unlike first and second, to cover the other way a tree can be
    // taken over.
    TypeTree shared(kMemTypeTree, true);
    FillTree(shared, "m_Shared");
    const ScriptingClassPtr a = ScriptClass("ScriptA");
    const ScriptingClassPtr b = ScriptClass("ScriptB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    EXPECT_FALSE(TypeTreeCache::RegisterManagedClassTree(nullptr, 0, first));
    EXPECT_TRUE(TypeTreeCache::RegisterManagedClassTree(a, 0, first));
    // The key of ScriptA with options 0 is taken. The second tree is refused although its contents
    // differ, and the count stays at 1.
    EXPECT_FALSE(TypeTreeCache::RegisterManagedClassTree(a, 0, second));
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 1u);
    EXPECT_TRUE(TypeTreeCache::RegisterManagedClassTree(b, 0, second));
    EXPECT_TRUE(TypeTreeCache::RegisterManagedClassTree(a, 0x100, shared));
    // The three keys are ScriptA with 0, ScriptB with 0 and ScriptA with 0x100.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 3u);
    // A shared body is taken as it is, with one more reference.
    EXPECT_EQ(shared.GetData()->m_RefCount.load(), 2);
}

TEST_F(TypeTreeCacheTest, ClassHashMixesImageNamespaceAndName)
{
    const ScriptingClassPtr a = ScriptClass("ScriptA");
    const ScriptingClassPtr b = ScriptClass("ScriptB");
    ASSERT_NE(a, nullptr);
    const char* const image = Scripting::GetClassAssemblyName(a);
    // Each hash is the seed of the next, so the order image, namespace, name is part of the
    // result. Both literals are 7 characters long, hashed without their NUL.
    uint64_t expected = CityHash64(image, std::strlen(image));
    expected = CityHash64WithSeed("Scripts", 7, expected);
    expected = CityHash64WithSeed("ScriptA", 7, expected);
    EXPECT_EQ(TypeTreeCache::GetClassHash(a), expected);
    // Asked twice on purpose: a repeated call has to give the same value.
    EXPECT_EQ(TypeTreeCache::GetClassHash(a), expected);
    EXPECT_NE(TypeTreeCache::GetClassHash(b), expected);
    // Without a class the hash is 0.
    EXPECT_EQ(TypeTreeCache::GetClassHash(nullptr), 0u);
}
}
} // namespace TypeTreeCacheTests
