// The type trees of script fields: the nodes of every field family, fields
// held by reference and the references block, the trees of referenced
// classes in the cache, and the trees of script components by script class.
#include <sstream>
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TypeTreeScriptFields.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TreeAndTolerantTestClasses.h"

namespace FieldSerializationTests
{
namespace
{
// One expected node, found by its path of field names below "Base".
struct ExpectedTreeNode
{
    const char* className;
    // Parts are separated by '/', as in "m_Color/a"; an empty path stands for the root node
    // itself.
    const char* path;
    const char* type;
    // -1 for nodes whose size varies, such as strings and vectors. A node of fixed size carries
    // the sum of its children: a PPtr is 12, from a 4-byte m_FileID and an 8-byte m_PathID.
    int32_t byteSize;
    // Compared as a whole, so an extra bit fails a row just as a missing one does.
    uint32_t metaFlags;
    // Rows are filled by position, so a row that gives a version must also spell out this value:
    // the ending "16, 0, 0, 2" means size 16, no meta flags, no node flags, version 2.
    uint8_t nodeFlags = 0;
    int16_t version = 1;
};

// Looks at direct children only and returns the first whose name matches.
TypeTreeIterator FindTreeChild(TypeTreeIterator parent, const std::string& name)
{
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
    {
        if (name == child.Name())
            return child;
    }
    // A null iterator means "not found"; callers test it with IsNull().
    return TypeTreeIterator();
}

// "" is the root; "a/b" the child b of the root's child a.
TypeTreeIterator FindTreePath(const TypeTree& tree, const std::string& path)
{
    // With an empty path the first getline fails, the loop body never runs and the root is
    // returned.
    TypeTreeIterator node = tree.Root();
    std::stringstream parts(path);
    std::string name;
    // The null check comes first, so a part that isn't found ends the walk and the null iterator
    // is returned instead of being asked for children. Only '/' splits the path, so
    // "m_Harmonics/sh[ 0]" yields two parts and the space inside the second is kept.
    while (!node.IsNull() && std::getline(parts, name, '/'))
        node = FindTreeChild(node, name);
    return node;
}

// Names come back in tree order and without grandchildren, so comparing the result with a list
// checks the order and the absence of extra nodes as well.
std::vector<std::string> TreeChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Shared helpers for two routes to a tree. Describe drives the builder directly over a class or
// object, while RegisteredScript and Behaviour set up components for GenerateTypeTree, which goes
// through the tree cache.
class TypeTreeScriptFieldsTest : public BinaryFieldTest
{
protected:
    // The tree of the object's fields under a "Base" typed by its class.
    static void Describe(ScriptingObjectPtr object, ScriptingClassPtr klass, TypeTree& tree, uint32_t options = 0)
    {
        TypeTreeBuildTransfer builder(tree, options);
        // The region tells the builder which memory the object occupies. Without an object there
        // is none to give, and the nodes then keep a byte offset of -1.
        if (object)
            builder.SetManagedRegion(object, Scripting::GetClassInstanceSize(klass));
        // Opens the root node. Whatever is transferred before the matching EndTransfer becomes its
        // child, which is why the paths in these tests start below "Base".
        builder.BeginTransfer("Base", Scripting::GetClassName(klass), nullptr, 0);
        // The object may be null here; the fields are then described from the class alone.
        TransferScriptingObject(builder, object, klass, nullptr);
        builder.EndTransfer();
    }
    // Creates a new object of the class for each call, or passes null when withObject is false.
    // Tests that need particular field values fill an object themselves and call the static
    // overload.
    void Describe(const char* className, TypeTree& tree, bool withObject = true)
    {
        ScriptingClassPtr klass = Class(className);
        Describe(withObject ? New<KavexObject>(className) : nullptr, klass, tree);
    }

    // Makes a new script object on every call, even for a class name used before. Two components
    // of one class therefore have different scripts, which the cache test relies on to show that
    // entries go by class.
    KavexScript* RegisteredScript(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(kFieldTestsNamespace), core::string(KavexTests::kImage));
        // Init has to come first, since it supplies the class name, namespace and image that
        // identify the script's class.
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }
    ::KavexBehaviour* Behaviour(const char* className)
    {
        ::KavexBehaviour* behaviour = NewRegisteredObject<::KavexBehaviour>();
        // A null name leaves the component without any script, which gives the tests a host with
        // only its own nodes.
        if (className)
            behaviour->SetScript(RegisteredScript(className));
        return behaviour;
    }
};
} // namespace

// Checks selected nodes against a table, then the complete child lists of a few nodes for which
// single rows would not reveal a missing or additional child.
TEST_F(TypeTreeScriptFieldsTest, EveryFieldFamilyAddsItsNodesWithSizesFlagsAndVersions)
{
    constexpr uint32_t kAlignAfter = 0x4000;
    // Found on the parents of nodes that align: the root of IntThenBool has it because m_Bool
    // carries kAlignAfter. It can be combined with kAlignAfter on one node, as on m_FiveBytes.
    constexpr uint32_t kChildAligns = 0x8000;
    constexpr uint32_t kVector = 0x200000;
    // Already contains the bit 1 that other rows add separately, so rows using it don't repeat "|
    // 1".
    constexpr uint32_t kReferenceMember = 0x800001;
    // Sizes of composite rows can be checked by adding up their parts: m_Bounds is 2 * 12 = 24,
    // m_RectOffset is 4 * 4 = 16 and m_Harmonics is 27 * 4 = 108. Where a part varies in size the
    // parent is -1 too, as with m_Style, which contains the string m_Name.
    const std::vector<ExpectedTreeNode> cases = {
        {"IntThenBool", "", "IntThenBool", 5, kChildAligns},
        {"IntThenBool", "m_Int", "int", 4, 0},
        {"IntThenBool", "m_Bool", "UInt8", 1, 0x100 | kAlignAfter},
        {"GoldenRows", "m_FiveBytes", "vector", -1, kAlignAfter | kChildAligns},
        {"GoldenRows", "m_FiveBytes/Array", "Array", -1, kAlignAfter, kTypeTreeNodeIsArray},
        {"GoldenRows", "m_FiveBytes/Array/size", "int", 4, 0},
        {"GoldenRows", "m_FiveBytes/Array/data", "UInt8", 1, 0},
        {"GoldenRows", "m_NoInts", "vector", -1, kChildAligns},
        {"GoldenRows", "m_Text", "string", -1, kChildAligns},
        {"GoldenRows", "m_Text/Array", "Array", -1, 1 | kAlignAfter, kTypeTreeNodeIsArray},
        {"GoldenRows", "m_Text/Array/data", "char", 1, 1},
        {"GoldenRows", "m_Strings/Array/data", "string", -1, kChildAligns},
        {"GoldenRows", "m_Names", "vector", -1, kChildAligns},
        {"GoldenRows", "m_Names/Array/data", "string", -1, kChildAligns},
        {"GoldenRows", "m_Color", "ColorRGBA", 16, kVector},
        {"GoldenRows", "m_Color/a", "float", 4, kVector | 1},
        {"GoldenRows", "m_Color32", "ColorRGBA", 4, 0, 0, 2},
        {"GoldenRows", "m_Color32/rgba", "unsigned int", 4, 1},
        {"GoldenRows", "m_Rect", "Rectf", 16, 0, 0, 2},
        {"GoldenRows", "m_RectInt", "RectInt", 16, 0},
        {"GoldenRows", "m_RectInt/height", "int", 4, 0},
        {"GoldenRows", "m_Vector3", "Vector3f", 12, kVector},
        {"GoldenRows", "m_Vector2", "Vector2f", 8, kVector},
        {"GoldenRows", "m_Vector4", "Vector4f", 16, kVector},
        {"GoldenRows", "m_Quaternion", "Quaternionf", 16, kVector},
        {"GoldenRows", "m_Vector2Int", "int2_storage", 8, kVector},
        {"GoldenRows", "m_Vector2Int/y", "int", 4, kVector},
        {"GoldenRows", "m_Vector3Int", "int3_storage", 12, kVector},
        {"GoldenRows", "m_Bounds", "AABB", 24, 0},
        {"GoldenRows", "m_Bounds/m_Extent", "Vector3f", 12, kVector},
        {"GoldenRows", "m_BoundsInt", "BoundsInt", 24, 0},
        {"GoldenRows", "m_BoundsInt/m_Position", "int3_storage", 12, kVector},
        {"GoldenRows", "m_BoundsInt/m_Size/z", "int", 4, kVector},
        {"GoldenRows", "m_PropertyName", "string", 4, kChildAligns},
        {"GoldenRows", "m_PropertyName/id", "int", 4, kAlignAfter},
        {"GoldenRows", "m_Harmonics", "SphericalHarmonicsL2", 108, 0},
        {"GoldenRows", "m_Harmonics/sh[ 0]", "float", 4, 0},
        {"GoldenRows", "m_Harmonics/sh[26]", "float", 4, 0},
        {"GoldenRows", "m_Matrix/e31", "float", 4, 0},
        {"GoldenRows", "m_LayerMask", "BitField", 4, 0, 0, 2},
        {"GoldenRows", "m_Byte", "UInt8", 1, kAlignAfter},
        {"GoldenRows", "m_ShortA", "SInt16", 2, kAlignAfter},
        {"GoldenRows", "m_Char", "UInt16", 2, 0x2000000 | kAlignAfter},
        {"GoldenRows", "m_SByte", "SInt8", 1, kAlignAfter},
        {"GoldenRows", "m_UInt32", "unsigned int", 4, 0},
        {"GoldenRows", "m_Int64", "SInt64", 8, 0},
        {"GoldenRows", "m_UInt64", "UInt64", 8, 0},
        {"GoldenRows", "m_Double", "double", 8, 0},
        {"GoldenRows", "m_RectOffset", "RectOffset", 16, 0},
        {"GoldenRows", "m_RectOffset/m_Bottom", "int", 4, 0},
        {"GoldenRows", "m_Buffers/m_Buffer", "vector", -1, 0x8000000 | kChildAligns},
        {"GoldenRows", "m_Buffers/m_Buffer/Array/data", "int", 4, 0x8000000},
        {"ClassBacked", "m_Curve", "AnimationCurve", -1, kChildAligns, 0, 2},
        {"ClassBacked", "m_Curve/m_Curve/Array/data", "Keyframe", 28, 1},
        {"ClassBacked", "m_Gradient", "Gradient", 166, kChildAligns, 0, 2},
        {"ClassBacked", "m_Curves/Array/data", "AnimationCurve", -1, kChildAligns, 0, 2},
        {"Styled", "m_Style", "GUIStyle", -1, kChildAligns},
        {"Styled", "m_Style/m_Name", "string", -1, kAlignAfter | kChildAligns},
        {"Styled", "m_Style/m_OnFocused/m_Background", "PPtr<Texture2D>", 12, 0},
        {"Styled", "m_Style/m_OnFocused/m_Background/m_PathID", "SInt64", 8, kReferenceMember},
        {"Styled", "m_Style/m_OnFocused/m_TextColor", "ColorRGBA", 16, kVector},
        {"Styled", "m_Style/m_Font", "PPtr<Font>", 12, 0},
        {"Styled", "m_Style/m_RichText", "bool", 1, kAlignAfter},
        {"Styled", "m_Style/m_ContentOffset", "Vector2f", 8, kVector},
        {"Styled", "m_Style/m_StretchHeight", "bool", 1, kAlignAfter},
        {"Styled", "m_Styles/Array/data", "GUIStyle", -1, kChildAligns},
        {"Linked", "m_Nested", "NestedClass", -1, 0},
        {"Linked", "m_Nested/Array/data", "NestedClass", 4, 0},
        {"Linked", "m_Nested/Array/data/m_Value", "int", 4, 0},
        {"Linked", "m_Triples/Array/data/c", "int", 4, 0},
        {"Linked", "m_GameObject", "PPtr<$GameObject>", 12, 0},
        {"Linked", "m_GameObject/m_FileID", "int", 4, kReferenceMember},
        {"Linked", "m_Objects", "vector", -1, 0},
        {"Linked", "m_Objects/Array/data", "PPtr<$Object>", 12, 0},
        {"Linked", "m_First", "managedReference", 4, 0, kTypeTreeNodeIsManagedReference},
        {"Linked", "m_First/id", "int", 4, 0},
        {"Linked", "m_Shared", "RulesItem", -1, 0, kTypeTreeNodeIsArrayOfManagedReferences},
        {"Linked", "m_Shared/Array/data", "ManagedRefArrayItem", 4, 0},
        {"Linked", "m_Shared/Array/data/reference", "managedReference", 4, 0, kTypeTreeNodeIsManagedReference},
        {"Linked", "references", "ManagedReferencesRegistry", -1, 1 | kChildAligns, kTypeTreeNodeIsManagedReferenceRegistry},
        {"Linked", "references/xxxxxxxx", "ReferencedObject", -1, 1 | kChildAligns},
        {"Linked", "references/xxxxxxxx/type", "ReferencedManagedType", -1, 1 | kVector | kChildAligns},
        {"Linked", "references/xxxxxxxx/type/asm", "string", -1, 1 | kVector | kChildAligns},
        {"Linked", "references/xxxxxxxx/data", "ReferencedObjectData", 0, 1},
        {"EnemySpotter", "m_Target", "PPtr<$Enemy>", 12, 0},
        {"EnemySpotter", "m_Targets", "vector", -1, 0},
        {"EnemySpotter", "m_Targets/Array/data", "PPtr<$Enemy>", 12, 0},
        {"EnemySpotter", "m_After", "int", 4, 0},
    };
    // One tree per class name, built when the first row for that class comes up and reused by
    // later rows, so the order of rows doesn't matter.
    std::map<std::string, std::unique_ptr<TypeTree>> trees;
    for (const ExpectedTreeNode& expected : cases)
    {
        // Looking up a new name inserts an empty pointer, and because this is a reference, the
        // assignment below fills the map's own entry.
        std::unique_ptr<TypeTree>& tree = trees[expected.className];
        if (!tree)
        {
            tree = std::make_unique<TypeTree>(kMemTypeTree);
            Describe(expected.className, *tree);
        }
        const TypeTreeIterator node = FindTreePath(*tree, expected.path);
        // Must precede the checks so that a failure names its row, for example
        // "GoldenRows/m_Color/a".
        SCOPED_TRACE(std::string(expected.className) + "/" + expected.path);
        // Stops the test here, because the checks below read the node through this iterator.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), expected.type);
        EXPECT_EQ(node.GetNode().m_ByteSize, expected.byteSize);
        EXPECT_EQ(node.GetNode().m_MetaFlag, expected.metaFlags);
        EXPECT_EQ(node.GetNode().m_NodeFlags, expected.nodeFlags);
        EXPECT_EQ(node.GetNode().m_Version, expected.version);
    }

    // Relies on the table having at least one "Styled" row; otherwise the lookup would insert a
    // null pointer and this would dereference it. The same goes for "Linked" and "GoldenRows"
    // below.
    const TypeTree& styled = *trees["Styled"];
    // The table samples only some of the style's members; this pins all 26 and their order.
    EXPECT_EQ(TreeChildNames(FindTreePath(styled, "m_Style")),
              (std::vector<std::string>{"m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                                        "m_OnActive", "m_OnFocused", "m_Border", "m_Margin", "m_Padding", "m_Overflow",
                                        "m_Font", "m_FontSize", "m_FontStyle", "m_Alignment", "m_WordWrap", "m_RichText",
                                        "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth",
                                        "m_FixedHeight", "m_StretchWidth", "m_StretchHeight"}));
    // Linked has two fields held by reference, m_First and m_Shared, yet the block describes a
    // single record shape for both.
    EXPECT_EQ(TreeChildNames(FindTreePath(*trees["Linked"], "references")), std::vector<std::string>{"xxxxxxxx"});
    // Together with the rows for "sh[ 0]" and "sh[26]", this fixes the count at 27 coefficients,
    // matching 108 / 4.
    EXPECT_EQ(TreeChildNames(FindTreePath(*trees["GoldenRows"], "m_Harmonics")).size(), 27u);
    EXPECT_TRUE(FindTreePath(*trees["GoldenRows"], "references").IsNull()) << "no field held by reference";
}

// The node's type is composed from the class name, so the class has to be long enough for a
// shortened result to show.
TEST_F(TypeTreeScriptFieldsTest, ReferenceTypeNamesHoldClassNamesOfAnyLength)
{
    TypeTree tree(kMemTypeTree);
    Describe("EnemySpotter", tree);
    const std::string expected = std::string("PPtr<$") + Scripting::GetClassName(Class(
        "EnemyWithAVeryLongNameThatGoesOnAndOnPastEveryLimitOfAFixedBufferOfOneHundredAndTwentyEightCharactersAndFurtherStillWithoutEnd")) + ">";
    // Guards the test's own premise. The prefix and the closing bracket add 7 characters, so the
    // class name needs at least 122 for the total to exceed 128; with a shorter name the
    // comparison below would prove nothing about length.
    ASSERT_GT(expected.size(), 128u) << "past a buffer of 128 bytes";
    EXPECT_EQ(FindTreePath(tree, "m_Long").Type(), expected);
}

// Builds the same class with and without an object and expects equal nodes, then does the same
// kind of check for an array with elements. A tree can only be reused for other objects of its
// class if it doesn't vary with their contents.
TEST_F(TypeTreeScriptFieldsTest, ValuesAreDescribedWithoutAnObjectAndTreesDoNotDependOnTheValues)
{
    TypeTree withObject(kMemTypeTree);
    TypeTree withoutObject(kMemTypeTree);
    Describe("Embedding", withObject);
    Describe("Embedding", withoutObject, false);
    // Three levels of nested values and a value held through m_Class must be reached with no
    // object to read them from.
    EXPECT_STREQ(FindTreePath(withoutObject, "m_Outer/m_Middle/m_Inner/m_Value").Type(), "int");
    EXPECT_STREQ(FindTreePath(withoutObject, "m_Class/m_Value").Type(), "int");
    // Has to be an ASSERT, since the loop uses one index for both trees and would run past the
    // shorter one.
    ASSERT_EQ(withObject.GetNodes().size(), withoutObject.GetNodes().size());
    for (size_t i = 0; i < withObject.GetNodes().size(); ++i)
    {
        // Iterators are made straight from the node index, so the loop compares every node in
        // storage order without walking the hierarchy.
        const TypeTreeIterator a(&withObject, withObject.GetData(), i);
        const TypeTreeIterator b(&withoutObject, withoutObject.GetData(), i);
        EXPECT_STREQ(a.Name(), b.Name());
        // Byte offsets are left out of this comparison on purpose: they are the one property
        // expected to differ, as the checks after the loop show.
        EXPECT_EQ(a.GetNode().m_ByteSize, b.GetNode().m_ByteSize);
        EXPECT_EQ(a.GetNode().m_MetaFlag, b.GetNode().m_MetaFlag);
    }
    // Fields in place record their offsets in the object; values described from defaults do not.
    EXPECT_NE(FindTreePath(withObject, "m_First").ByteOffset(), -1);
    EXPECT_NE(FindTreePath(withObject, "m_Outer/m_Middle/m_Inner/m_Value").ByteOffset(), -1);
    // -1 is the value of a node with no place in an object; the same field has a real offset in
    // the tree built from one.
    EXPECT_EQ(FindTreePath(withoutObject, "m_First").ByteOffset(), -1);

    // A filled array describes one element, as an empty one does.
    Linked* linked = New<Linked>("Linked");
    // Three elements, so a description that followed the contents would give more than one "data"
    // node.
    linked->m_Nested = NewArray<NestedClass*>(kFieldTestsNamespace, "NestedClass", 3, KavexTests::kImage);
    TypeTree filled(kMemTypeTree);
    // Calls the overload that takes an object; the one taking a name would create a new Linked and
    // ignore the array set above.
    Describe(reinterpret_cast<ScriptingObjectPtr>(linked), Class("Linked"), filled);
    EXPECT_EQ(TreeChildNames(FindTreePath(filled, "m_Nested/Array")), (std::vector<std::string>{"size", "data"}));
}

// Separates two effects of a reference field: the references block appears whenever the class has
// such a field, while class trees enter the cache only when an object is actually referenced. The
// steps share the cache, so their order matters.
TEST_F(TypeTreeScriptFieldsTest, TheReferencesBlockIsDescribedForNullAndEmptyReferencesAndReferencedClassesAreCached)
{
    const ScriptingClassPtr itemClass = Class("RulesItem");
    const ScriptingClassPtr linkClass = Class("ChainLink");
    // Stays without nodes; it only serves as the argument for the registration attempts at the
    // end.
    TypeTree empty(kMemTypeTree);
    {
        // The only reference is null: the block, but no class tree.
        TypeTree tree(kMemTypeTree);
        Describe("OnlyNullReference", tree);
        EXPECT_EQ(TreeChildNames(FindTreePath(tree, "references")), std::vector<std::string>{"xxxxxxxx"});
        EXPECT_EQ(TreeChildNames(FindTreePath(tree, "references/xxxxxxxx/type")), (std::vector<std::string>{"class", "ns", "asm"}));
    }
    {
        EmptyReferenceArray* host = New<EmptyReferenceArray>("EmptyReferenceArray");
        host->m_Items = NewArray<RulesItem*>(kFieldTestsNamespace, "RulesItem", 0, KavexTests::kImage);
        TypeTree tree(kMemTypeTree);
        Describe(reinterpret_cast<ScriptingObjectPtr>(host), Class("EmptyReferenceArray"), tree);
        EXPECT_FALSE(FindTreePath(tree, "references").IsNull()) << "an empty reference array";
    }
    // Neither host led to an object, so no class tree was added. The zero also makes the later
    // count of 2 attributable to ChainHost alone.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 0u);

    // A referenced object's own reference is described in the same pass.
    ChainHost* host = New<ChainHost>("ChainHost");
    host->m_First = New<ChainLink>("ChainLink");
    // RulesItem can be reached only through the ChainLink, so its tree shows up in the cache only
    // if references are followed beyond the first level.
    host->m_First->m_Next = New<RulesItem>("RulesItem");
    TypeTree tree(kMemTypeTree);
    Describe(reinterpret_cast<ScriptingObjectPtr>(host), Class("ChainHost"), tree, 0);
    EXPECT_FALSE(FindTreePath(tree, "references").IsNull());
    EXPECT_TRUE(FindTreePath(tree, "m_First/m_Value").IsNull()) << "a referenced object's fields are not the host's";
    // One for ChainLink and one for RulesItem. ChainHost itself isn't counted, as Describe builds
    // its tree directly in the local variable.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 2u);
    // Registration is used as a probe: it returns false when the class already has an entry under
    // these options.
    EXPECT_FALSE(TypeTreeCache::RegisterManagedClassTree(linkClass, 0, empty)) << "ChainLink's tree is cached";
    EXPECT_FALSE(TypeTreeCache::RegisterManagedClassTree(itemClass, 0, empty)) << "RulesItem's tree is cached";
    // This call succeeds and so adds an entry, which is why it comes after the count has been
    // checked.
    EXPECT_TRUE(TypeTreeCache::RegisterManagedClassTree(linkClass, 1, empty)) << "under the transfer's options only";
}

// A referenced class's tree, as a reader of the block walks its records: the
// cache's when a host's tree put it there, else built from a fresh object and
// cached, under the options asked for.
TEST_F(TypeTreeScriptFieldsTest, AReferencedClassTreeComesFromTheCacheOrIsBuiltAndCached)
{
    const ScriptingClassPtr linkClass = Class("ChainLink");
    TypeTree found(kMemTypeTree);
    // Shows that the cache has no entry to begin with, so the tree obtained below must have been
    // built.
    EXPECT_FALSE(TypeTreeCache::FindManagedClassTree(linkClass, 0, found));
    // A null class yields false and no tree.
    EXPECT_FALSE(GetManagedReferenceClassTree(nullptr, 0, found));

    TypeTree built(kMemTypeTree);
    ASSERT_TRUE(GetManagedReferenceClassTree(linkClass, 0, built));
    // The class's fields sit directly below the root, and no "references" node follows them
    // although m_Next is held by reference; that block belongs to the host's tree.
    EXPECT_EQ(TreeChildNames(built.Root()), (std::vector<std::string>{"m_Value", "m_Next"}));
    // m_Next is never assigned here, and RulesItem accordingly gets no entry of its own.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), 1u) << "built once and cached";
    ASSERT_TRUE(TypeTreeCache::FindManagedClassTree(linkClass, 0, found));
    // Compares the data pointers, not the contents: an equal but separately built tree would fail.
    EXPECT_EQ(found.GetData(), built.GetData()) << "the cached tree is shared";
    TypeTree again(kMemTypeTree);
    ASSERT_TRUE(GetManagedReferenceClassTree(linkClass, 0, again));
    // A second request gets the same storage, so it was answered from the cache and not by
    // building again.
    EXPECT_EQ(again.GetData(), built.GetData());
    // The options are part of the key, so the entry stored under 0 doesn't answer for 1.
    EXPECT_FALSE(TypeTreeCache::FindManagedClassTree(linkClass, 1, found)) << "other options, another entry";
}

// Takes the nodes of a component without a script as the baseline, then compares components with
// scripts against it, both in nodes and in the number of cache entries.
TEST_F(TypeTreeScriptFieldsTest, ScriptComponentTreesAreKeyedByScriptClassAndHostsWithoutInstanceGetOnlyTheirOwnNodes)
{
    ::KavexBehaviour* bare = Behaviour(nullptr);
    TypeTree bareTree(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(bare, 0, bareTree));
    // The expected lists below are derived from this one, so the test doesn't depend on which
    // nodes the host itself has, apart from m_Script.
    const std::vector<std::string> hostNodes = TreeChildNames(bareTree.Root());
    ASSERT_FALSE(hostNodes.empty());
    EXPECT_NE(std::find(hostNodes.begin(), hostNodes.end(), "m_Script"), hostNodes.end());
    // Read after the first generation, so the checks below count only what the script classes add,
    // whatever the bare host contributed.
    const uint64_t afterBare = TypeTreeCache::GetTreeCount();

    ::KavexBehaviour* walker = Behaviour("WalkLeaf");
    ::KavexBehaviour* enemy = Behaviour("Enemy");
    TypeTree walkerTree(kMemTypeTree);
    TypeTree enemyTree(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(walker, 0, walkerTree));
    EXPECT_TRUE(GenerateTypeTree(enemy, 0, enemyTree));
    // Enemy declares no fields and its tree has the same nodes as the bare host's, but it still
    // gets its own entry beside WalkLeaf's.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), afterBare + 2) << "one entry per script class";
    std::vector<std::string> walkerNodes = hostNodes;
    // Script fields follow the host's nodes, m_BaseValue before m_LeafValue.
    walkerNodes.push_back("m_BaseValue");
    walkerNodes.push_back("m_LeafValue");
    EXPECT_EQ(TreeChildNames(walkerTree.Root()), walkerNodes);
    EXPECT_EQ(TreeChildNames(enemyTree.Root()), hostNodes);
    TypeTree again(kMemTypeTree);
    // This component has a newly made script object for the same class; an entry per script object
    // would raise the count to afterBare + 3.
    EXPECT_TRUE(GenerateTypeTree(Behaviour("WalkLeaf"), 0, again));
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), afterBare + 2) << "the second host of a script class shares its entry";

    // A host of a script class that has no instance gets the host's nodes and m_Script, and is not cached.
    ::KavexBehaviour* withoutInstance = Behaviour("WalkBase");
    // Clears the instance after SetScript, leaving a component that has a script but no object to
    // describe.
    withoutInstance->GetScriptRef().SetInstance(static_cast<Object&>(*withoutInstance), nullptr);
    TypeTree missingTree(kMemTypeTree);
    // The false result doesn't mean an empty tree: the host's nodes are still filled in, as the
    // next check confirms.
    EXPECT_FALSE(GenerateTypeTree(withoutInstance, 0, missingTree));
    EXPECT_EQ(TreeChildNames(missingTree.Root()), hostNodes);
    // WalkBase is used for the first time in this test, so caching its reduced tree would show up
    // as a third entry. Were it cached, a later host with an instance could be handed a tree
    // lacking the script's fields.
    EXPECT_EQ(TypeTreeCache::GetTreeCount(), afterBare + 2);
}
} // namespace FieldSerializationTests
