/*
 * Builds type trees from live values and checks the names, types, sizes, flags, indices, versions
 * and byte offsets of their nodes. BuildTree fills a tree from a value, Describe turns it into
 * text that can be compared whole, and NodeAt picks one node for the properties the text leaves
 * out. Small structs cover alignment, strings and uncounted fields, and the later tests pin the
 * layouts of shared engine types. A changed string here means a changed stored layout.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "tests/Runtime/Serialize/TransferFunctions/TransferTestSupport.h"

namespace
{
// The single byte followed by Align gives a gap in the stored form, and f after it shows that the
// alignment mark stays on b.
struct Small
{
    static const char* GetTypeString() { return "Small"; }
    int32_t i = 0;
    uint8_t b = 0;
    float f = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(b, "b");
        transfer.Align();
        transfer.Transfer(f, "f");
    }
};

// Pairs a field of variable size with one of fixed size, to show how an unknown size spreads to
// the parent.
struct Named
{
    static const char* GetTypeString() { return "Named"; }
    core::string m_Name{kMemTempAlloc};
    ColorRGBAf m_Color{0, 0, 0, 1};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Color, "m_Color");
    }
};

// The flagged field sits in the middle, so a test can see both its own index and the effect on the
// field after it.
struct Uncounted
{
    static const char* GetTypeString() { return "Uncounted"; }
    int32_t a = 0, b = 0, c = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b", kNotCountedFieldFlag);
        transfer.Transfer(c, "c");
    }
};

// A path that is not found fails the test and yields the root node, so the caller still has a node
// to read and the remaining checks run.
const TypeTreeNode& NodeAt(const TypeTreeIterator& root, const char* path)
{
    const TypeTreeIterator it = FindTypeTreeNodeByPath(root, path);
    EXPECT_FALSE(it.IsNull()) << path;
    return it.IsNull() ? root.GetNode() : it.GetNode();
}

// One line per node: depth, name, type and byte size.
std::string Describe(const TypeTree& tree)
{
    std::string text;
    // Nodes lie in depth-first order, a parent before its children, so the indentation alone shows
    // which node belongs to which.
    for (uint64_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        const TypeTreeIterator it(&tree, tree.GetData(), i);
        text += std::string(it.GetNode().m_Depth, ' ') + it.Name() + ":" + it.Type() + ":" +
                std::to_string(it.GetNode().m_ByteSize) + "\n";
    }
    return text;
}

TEST(TypeTreeBuildTransferTest, AlignmentFlagsSizesAndIndices)
{
    Small small;
    TypeTree tree(kMemTypeTree);
    BuildTree(small, tree);
    const TypeTreeIterator root = tree.Root();
    // The root size is 4 + 1 + 4 = 9. Padding after b is not counted, so a size alone does not
    // tell how many bytes are stored; the alignment flags are needed as well.
    EXPECT_EQ(Describe(tree), "Base:Small:9\n i:int:4\n b:UInt8:1\n f:float:4\n");
    EXPECT_NE(root.GetNode().m_MetaFlag & kAnyChildAlignsFlag, 0u);
    EXPECT_NE(NodeAt(root, "b").m_MetaFlag & kAlignAfterFieldFlag, 0u);
    EXPECT_EQ(NodeAt(root, "f").m_MetaFlag, 0u);
    // The root takes index 0 and its fields follow, so here an index equals the node's position.
    for (int32_t index = 0; index < 4; ++index)
        EXPECT_EQ(tree.GetNodes()[index].m_Index, index);
    // The byte offset is the place in memory, including compiler padding, and not the place in the
    // stored bytes.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "f").ByteOffset(), static_cast<int32_t>(offsetof(Small, f)));
}

TEST(TypeTreeBuildTransferTest, StringsHaveTheArrayShape)
{
    Named named;
    TypeTree tree(kMemTypeTree);
    BuildTree(named, tree);
    // An array has size -1, and that carries up through the string to the root, although m_Color
    // still has its own sum of 16.
    EXPECT_EQ(Describe(tree), "Base:Named:-1\n"
                              " m_Name:string:-1\n  Array:Array:-1\n   size:int:4\n   data:char:1\n"
                              " m_Color:ColorRGBA:16\n  r:float:4\n  g:float:4\n  b:float:4\n  a:float:4\n");
    const TypeTreeIterator root = tree.Root();
    const TypeTreeNode& array = NodeAt(root, "m_Name.Array");
    EXPECT_TRUE(array.IsArray());
    // The alignment mark sits on the inner Array node; the string above it just records that
    // something below aligns.
    EXPECT_EQ(array.m_MetaFlag, kHideInEditorMask | kAlignAfterFieldFlag);
    EXPECT_NE(NodeAt(root, "m_Name").m_MetaFlag & kAnyChildAlignsFlag, 0u);
    // The element count is no member of the object, so it has no offset and gets -1.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Name.Array.size").ByteOffset(), -1);
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Color.r").ByteOffset(), static_cast<int32_t>(offsetof(Named, m_Color)));
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Color.r").Name(), "r");
    // Path parts must match a whole name: neither a prefix of m_Color nor a longer name than r
    // finds a node.
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "m_Col").IsNull());
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "m_Color.rr").IsNull());
}

TEST(TypeTreeBuildTransferTest, AlignWithoutChildrenAndUncountedFields)
{
    TypeTree lone(kMemTypeTree);
    int32_t value = 0;
    TypeTreeBuildTransfer builder(lone, 0, &value, 4);
    // No child has been added when Align is called, so there is no field to mark and the root's
    // flags stay zero.
    builder.BeginTransfer("Base", "int", &value, 0);
    builder.Align();
    builder.EndTransfer();
    EXPECT_EQ(lone.Root().GetNode().m_MetaFlag, 0u);

    Uncounted uncounted;
    TypeTree counted(kMemTypeTree), omitted(kMemTypeTree);
    BuildTree(uncounted, counted);
    BuildTree(uncounted, omitted, kOmitUncountedFieldIndices);
    // With the root at 0 and a at 1, b normally takes 2. Under the option b gets -1 and uses up no
    // number, so c moves down to 2.
    EXPECT_EQ(NodeAt(counted.Root(), "b").m_Index, 2);
    EXPECT_EQ(NodeAt(omitted.Root(), "b").m_Index, -1);
    EXPECT_EQ(NodeAt(omitted.Root(), "c").m_Index, 2);
}

TEST(TypeTreeBuildTransferTest, ManagedInstanceOffsetsCarryBit31)
{
    Small native;
    Small managed;
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, &native, sizeof(native));
    builder.SetManagedRegion(&managed, sizeof(managed));
    // The node is opened by hand because its fields come from two separate objects. Both memory
    // ranges are set before the first field, since an offset depends on which range holds the
    // field's address.
    builder.BeginTransfer("Base", "Script", &native, 0);
    builder.Transfer(native.f, "native");
    builder.Transfer(managed.f, "managed");
    // This local lies in neither range, which gives the offset -1.
    int32_t outside = 0;
    builder.Transfer(outside, "outside");
    builder.EndTransfer();
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "native").ByteOffset(), static_cast<int32_t>(offsetof(Small, f)));
    // The offset counts from the start of the managed range, with bit 31 added: a member at 8
    // gives 0x80000008. The cast is needed because such an offset is negative as a signed value.
    // The -1 for no offset also has bit 31 set.
    EXPECT_EQ(static_cast<uint32_t>(FindTypeTreeNodeByPath(root, "managed").ByteOffset()), 0x80000000u | offsetof(Small, f));
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "outside").ByteOffset(), -1);
}

TEST(TypeTreeBuildTransferTest, SameTypeTreeComparesAlignButNoOtherMetaBit)
{
    Small small;
    TypeTree a(kMemTypeTree), b(kMemTypeTree);
    BuildTree(small, a);
    BuildTree(small, b);
    EXPECT_TRUE(IsSameTypeTree(a.Root(), b.Root()));
    // Node 3 is f, after the root, i and b.
    TypeTreeNode& f = b.GetData()->m_Nodes[3];
    f.m_MetaFlag |= kStrongReferenceFlag | kHideInEditorMask;
    // Indices are left out of the comparison as well, so trees that number their fields
    // differently can still be the same.
    f.m_Index = 17;
    EXPECT_TRUE(IsSameTypeTree(a.Root(), b.Root()));
    f.m_MetaFlag |= kAlignAfterFieldFlag;
    EXPECT_FALSE(IsSameTypeTree(a.Root(), b.Root()));
    // The flag is cleared again so that the version is the one difference left for the next check.
    f.m_MetaFlag &= ~static_cast<uint32_t>(kAlignAfterFieldFlag);
    f.m_Version = 2;
    EXPECT_FALSE(IsSameTypeTree(a.Root(), b.Root()));
    f.m_Version = 1;
    Named named;
    TypeTree other(kMemTypeTree);
    BuildTree(named, other);
    EXPECT_FALSE(IsSameTypeTree(a.Root(), other.Root()));
}

// Taking the value by copy lets callers pass temporaries, which BuildTree's non-const reference
// would refuse. Flags and version are those of the root and are written just when asked for.
template <class T>
std::string Layout(T value, uint32_t* rootFlags = nullptr, int16_t* version = nullptr)
{
    TypeTree tree(kMemTypeTree);
    BuildTree(value, tree);
    if (rootFlags)
        *rootFlags = tree.Root().GetNode().m_MetaFlag;
    if (version)
        *version = tree.Root().GetNode().m_Version;
    return Describe(tree);
}

TEST(TypeTreeBuildTransferTest, SharedValueTypeLayouts)
{
    uint32_t flags = 0;
    int16_t version = 0;
    EXPECT_EQ(Layout(PPtr<Object>(), &flags, &version), "Base:PPtr<Object>:12\n m_FileID:int:4\n m_PathID:SInt64:8\n");
    EXPECT_EQ(version, 1);
    EXPECT_EQ(Layout(Vector4f(0, 0, 0, 0), &flags), "Base:Vector4f:16\n x:float:4\n y:float:4\n z:float:4\n w:float:4\n");
    EXPECT_EQ(flags, kMathValueFlag);
    EXPECT_EQ(Layout(Quaternionf(0, 0, 0, 1), &flags), "Base:Quaternionf:16\n x:float:4\n y:float:4\n z:float:4\n w:float:4\n");
    EXPECT_EQ(flags, kMathValueFlag);
    // The packed colour shares the type name "ColorRGBA" with the float colour above, so its
    // single rgba child is what tells the two layouts apart.
    EXPECT_EQ(Layout(ColorRGBA(1, 2, 3, 4), &flags, &version), "Base:ColorRGBA:4\n rgba:unsigned int:4\n");
    EXPECT_EQ(version, 2);
    EXPECT_EQ(Layout(Rectf(0, 0, 1, 1), &flags, &version),
              "Base:Rectf:16\n x:float:4\n y:float:4\n width:float:4\n height:float:4\n");
    EXPECT_EQ(version, 2);
    EXPECT_EQ(Layout(AABB()), "Base:AABB:24\n m_Center:Vector3f:12\n  x:float:4\n  y:float:4\n  z:float:4\n"
                              " m_Extent:Vector3f:12\n  x:float:4\n  y:float:4\n  z:float:4\n");
    EXPECT_EQ(Layout(BitField(), &flags, &version), "Base:BitField:4\n m_Bits:unsigned int:4\n");
    // New trees carry version 2, the version whose bits the tolerant reader leaves unwidened.
    EXPECT_EQ(version, 2);
    EXPECT_EQ(Layout(StreamedResource()), "Base:StreamedResource:-1\n m_Source:string:-1\n  Array:Array:-1\n   size:int:4\n"
                                          "   data:char:1\n m_Offset:UInt64:8\n m_Size:UInt64:8\n");

    // Member flags: references 0x800001, colour channels 1 plus the math bit.
    TypeTree tree(kMemTypeTree);
    PPtr<Object> reference;
    BuildTree(reference, tree);
    EXPECT_EQ(NodeAt(tree.Root(), "m_PathID").m_MetaFlag, kHideInEditorMask | kNotAnimatableFlag);
    TypeTree color(kMemTypeTree);
    ColorRGBAf channels(0, 0, 0, 0);
    BuildTree(channels, color);
    EXPECT_EQ(NodeAt(color.Root(), "a").m_MetaFlag, kHideInEditorMask | kMathValueFlag);
    TypeTree bits(kMemTypeTree);
    BitField field;
    BuildTree(field, bits);
    EXPECT_EQ(NodeAt(bits.Root(), "m_Bits").m_MetaFlag, 0x400001u);
}

// A class whose type record is not yet registered: it has no name.
struct LateNamedClass
{
    static Type s_Type;
    static const Type* GetClassType() { return &s_Type; }
};
Type LateNamedClass::s_Type{};

// The name is asked for twice, before and after the class gets one. The first answer falls back to
// "PPtr<Object>"; if it were cached, the second call would return it again and references to this
// class would keep the wrong type name.
TEST(TypeTreeBuildTransferTest, AReferenceTypeNameAskedForBeforeItsClassIsNamedIsNotKept)
{
    LateNamedClass::s_Type.className = nullptr;
    EXPECT_STREQ(PPtrTypeString<LateNamedClass>(), "PPtr<Object>");
    LateNamedClass::s_Type.className = "LateNamed";
    EXPECT_STREQ(PPtrTypeString<LateNamedClass>(), "PPtr<LateNamed>");
}

TEST(TypeTreeBuildTransferTest, GradientCurveAndStreamingInfoLayouts)
{
    Gradient gradient;
    TypeTree tree(kMemTypeTree);
    BuildTree(gradient, tree);
    const TypeTreeIterator root = tree.Root();
    // This is 128 bytes of keys, 32 of times, 4 of mode and 2 of counts, 166 in all. The written
    // form has 168, because the alignment after m_NumAlphaKeys adds two bytes.
    EXPECT_EQ(root.GetNode().m_ByteSize, 8 * 16 + 8 * 2 + 8 * 2 + 4 + 1 + 1);
    EXPECT_EQ(root.GetNode().m_Version, 2);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "key7").Type(), "ColorRGBA");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "atime7").Type(), "UInt16");
    EXPECT_NE(NodeAt(root, "m_NumAlphaKeys").m_MetaFlag & kAlignAfterFieldFlag, 0u);
    // Exact equality shows that the times carry no alignment flag, so they are stored packed at
    // two bytes apiece.
    EXPECT_EQ(NodeAt(root, "ctime0").m_MetaFlag, kHideInEditorMask);

    AnimationCurve curve;
    TypeTree curveTree(kMemTypeTree);
    BuildTree(curve, curveTree);
    // The curve has no keys, yet the tree still describes one element: seven four-byte fields, 28
    // bytes.
    EXPECT_EQ(Describe(curveTree),
              "Base:AnimationCurve:-1\n m_Curve:vector:-1\n  Array:Array:-1\n   size:int:4\n   data:Keyframe:28\n"
              "    time:float:4\n    value:float:4\n    inSlope:float:4\n    outSlope:float:4\n    weightedMode:int:4\n"
              "    inWeight:float:4\n    outWeight:float:4\n m_PreInfinity:int:4\n m_PostInfinity:int:4\n m_RotationOrder:int:4\n");
    EXPECT_EQ(curveTree.Root().GetNode().m_Version, 2);
    EXPECT_NE(NodeAt(curveTree.Root(), "m_Curve.Array").m_MetaFlag & kAlignAfterFieldFlag, 0u);

    StreamingInfo info;
    TypeTree infoTree(kMemTypeTree);
    TypeTreeBuildTransfer builder(infoTree, 0, &info, sizeof(info));
    // This call opens the root itself, so the root bears the field's name instead of "Base".
    // Offset and size are 32-bit here and come before the path, unlike StreamedResource, which
    // puts the string first and uses 64 bits.
    builder.TransferStreamingInfo(info, "m_StreamData");
    EXPECT_EQ(Describe(infoTree), "m_StreamData:StreamingInfo:-1\n offset:unsigned int:4\n size:unsigned int:4\n"
                                  " path:string:-1\n  Array:Array:-1\n   size:int:4\n   data:char:1\n");
}
}
