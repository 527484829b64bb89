/*
 * Covers TypeTree from both sides: trees built node by node, with their names, iterators, byte
 * offsets and shared bodies, and trees read from stored bytes. Read takes a cursor, the end of the
 * data, a format version and a swap flag, and the version selects either the flat node array or
 * the older recursive records. TypeTreeBytes produces both forms, good and malformed. A successful
 * read leaves the cursor just behind the tree, while a failed one must leave the tree with nothing
 * but its root.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Containers/CommonString.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TypeTreeBytes.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Offsets into the common string table, without the bit that marks them as such; CommonNode adds
// it. A name ends with its NUL, so Array at 49 fills six bytes and Base follows at 55.
constexpr uint32_t kBase = 55, kInt = 223, kArray = 49, kSize = 800, kData = 106, kVector = 986, kChar = 81,
                   kName = 430, kFloat = 161;

// Flattens a tree to one "type name" string per node, in storage order. Depth doesn't show in the
// result, so tests that care about it check it separately.
std::vector<std::string> Names(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (uint64_t i = 0; i < tree.GetNodes().size(); ++i)
    {
        const TypeTreeIterator it(&tree, tree.GetData(), i);
        names.push_back(std::string(it.Type()) + " " + it.Name());
    }
    return names;
}

TEST(TypeTree, CommonStringOffsetsAreTheStoredOnes)
{
    struct Case
    {
        const char* name;
        uint32_t offset;
    };
    // Stored trees hold these offsets as plain numbers, so an entry that moves in the table would
    // give nodes in existing data another name. That makes the numbers here fixed values and not
    // something to update after a change to the table.
    const Case cases[] = {{"Array", 49},  {"Base", 55},          {"int", 223},          {"m_Script", 493},
                          {"SInt32", 812}, {"string", 845},       {"UInt32", 919},       {"unsigned int", 939},
                          {"Type*", 1056}, {"m_PrefabAsset", 1143}};
    for (const Case& c : cases)
    {
        uint32_t reference = 0;
        ASSERT_TRUE(FindCommonStringReference(c.name, reference)) << c.name;
        EXPECT_EQ(kCommonStringReferenceBit | c.offset, reference) << c.name;
        // Looks the other way round too: the offset has to land on the first character of the
        // name.
        EXPECT_STREQ(c.name, GetCommonStringBlock() + c.offset);
    }
}

TEST(TypeTree, FreshTreeHoldsOnlyItsRoot)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_EQ(1u, tree.GetNodes().size());
    const TypeTreeNode& root = tree.GetNodes()[0];
    EXPECT_EQ(1, root.m_Version);
    EXPECT_EQ(0, root.m_Depth);
    EXPECT_EQ(0, root.m_NodeFlags);
    // Without the common bit, 0 is a position in the tree's own string buffer, which is still
    // empty at this point. The root has no usable type name until one is set.
    EXPECT_EQ(0u, root.m_TypeNameOffset);
    EXPECT_EQ(-1, root.m_ByteSize);
    EXPECT_EQ(-1, root.m_Index);
    EXPECT_EQ(0u, root.m_MetaFlag);
    EXPECT_TRUE(tree.GetStringBuffer().empty());
    EXPECT_FALSE(tree.IsShared());
}

TEST(TypeTree, StoringNamesUsesTheCommonTableThenTheBufferOnce)
{
    TypeTree tree(kMemTypeTree);
    const int64_t child = tree.AddChildNode(0);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator field(&tree, tree.GetData(), static_cast<uint64_t>(child));
    // The same common name is used once as a field name and once as a type name; both get the
    // table reference and add nothing to the buffer.
    tree.SetNameString(root, "m_Script");
    tree.SetTypeString(field, "m_Script");
    EXPECT_EQ(0x80000000u | 493, tree.GetNodes()[0].m_FieldNameOffset);
    EXPECT_EQ(0x80000000u | 493, tree.GetNodes()[1].m_TypeNameOffset);

    // MyComponent goes to offset 0 and takes 11 characters and a NUL, so m_Speed starts at 12.
    // Setting MyComponent again for the child finds the stored text and reuses offset 0.
    tree.SetTypeString(root, "MyComponent");
    tree.SetNameString(field, "m_Speed");
    tree.SetTypeString(field, "MyComponent");
    EXPECT_EQ(0u, tree.GetNodes()[0].m_TypeNameOffset);
    EXPECT_EQ(0u, tree.GetNodes()[1].m_TypeNameOffset);
    EXPECT_EQ(12u, tree.GetNodes()[1].m_FieldNameOffset);
    // The length 20 is 12 + 8. It has to be given because a std::string made from the literal
    // alone would stop at the first NUL.
    EXPECT_EQ(std::string("MyComponent\0m_Speed\0", 20), std::string(tree.GetStringBuffer().data(), tree.GetStringBuffer().size()));
    EXPECT_STREQ("m_Speed", field.Name());
    EXPECT_STREQ("MyComponent", root.Type());
}

TEST(TypeTree, IteratorWalksChildrenSiblingsAndFathers)
{
    // Base { a { x y } b } then c at depth 1 of the root's second child...
    TypeTree tree(kMemTypeTree);
    // Nodes lie depth first, each parent before its children: root 0, a 1, x 2, y 3, b 4. The
    // iterator finds children and siblings from this order and the depths, so the index of b
    // confirms the layout.
    const int64_t a = tree.AddChildNode(0);
    const int64_t x = tree.AddChildNode(a);
    const int64_t y = tree.AddChildNode(a);
    const int64_t b = tree.AddChildNode(0);
    ASSERT_EQ(4, b);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(static_cast<uint64_t>(a), root.Children().GetNodeIndex());
    // The next sibling of a is b at index 4; the two deeper nodes between them are skipped.
    EXPECT_EQ(static_cast<uint64_t>(b), root.Children().Next().GetNodeIndex());
    EXPECT_EQ(static_cast<uint64_t>(b), root.Children().Last().GetNodeIndex());
    EXPECT_EQ(static_cast<uint64_t>(y), root.Children().Children().Last().GetNodeIndex());
    // The last child of a: the next node (b) is shallower, so no sibling.
    const TypeTreeIterator lastOfA(&tree, tree.GetData(), static_cast<uint64_t>(y));
    EXPECT_TRUE(lastOfA.Next().IsNull());
    EXPECT_EQ(static_cast<uint64_t>(a), lastOfA.Father().GetNodeIndex());
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_TRUE(root.Next().IsNull());
    const TypeTreeIterator leaf(&tree, tree.GetData(), static_cast<uint64_t>(x));
    // The node after x is y at the same depth, so x has no children.
    EXPECT_TRUE(leaf.Children().IsNull());
    // There is no node 99 to serve as parent; the answer is -1 and no index.
    EXPECT_EQ(-1, tree.AddChildNode(99));
}

TEST(TypeTree, ByteOffsetsGrowWithUnknownEntries)
{
    TypeTree tree(kMemTypeTree);
    const int64_t child = tree.AddChildNode(0);
    // m_Index is the node's slot in the byte offset array, set by hand here because AddChildNode
    // is not what assigns the 3.
    tree.GetData()->m_Nodes[child].m_Index = 3;
    const TypeTreeIterator field(&tree, tree.GetData(), static_cast<uint64_t>(child));
    EXPECT_EQ(-1, field.ByteOffset());
    // Slot 3 needs four entries, so the array grows from empty to 4, and the slots skipped on the
    // way hold -1 for unknown.
    tree.SetByteOffset(field, 24);
    ASSERT_EQ(4u, tree.GetByteOffsets().size());
    EXPECT_EQ(-1, tree.GetByteOffsets()[0]);
    EXPECT_EQ(24, field.ByteOffset());
    // The root still has m_Index -1, which is no slot at all, and so reports an unknown offset.
    EXPECT_EQ(-1, tree.Root().ByteOffset());
}

TEST(TypeTree, SharedBodiesAreCountedAndPrivateOnesCopied)
{
    TypeTree shared(kMemTypeTree, true);
    ASSERT_TRUE(shared.IsShared());
    // The body is changed while a single tree holds it; the trees below then see the finished
    // nodes.
    shared.AddChildNode(0);
    TypeTreeData* body = shared.GetData();
    EXPECT_EQ(1, body->m_RefCount.load());
    {
        // Constructing from a body joins it and adds a reference, just as Assign from a shared
        // tree does further down.
        TypeTree second(body);
        EXPECT_EQ(body, second.GetData());
        EXPECT_EQ(2, body->m_RefCount.load());
        TypeTree third(kMemTypeTree);
        third.Assign(shared);
        EXPECT_EQ(body, third.GetData());
        EXPECT_EQ(3, body->m_RefCount.load());
        // Assigning a private tree drops the shared body and copies.
        TypeTree plain(kMemTypeTree);
        plain.AddChildNode(0);
        plain.AddChildNode(1);
        // The count goes from 3 to 2 as third lets go of the body. Its own copy then has three
        // nodes: the root, a child, and a child of that child.
        third.Assign(plain);
        EXPECT_FALSE(third.IsShared());
        EXPECT_EQ(3u, third.GetNodes().size());
        EXPECT_EQ(2, body->m_RefCount.load());
    }
    // At the end of the block second gives up its reference too, leaving the one held by shared.
    EXPECT_EQ(1, body->m_RefCount.load());
}

TEST(TypeTree, SharedBodyOutlivesTreesReleasedOnOtherThreads)
{
    // Keeps one reference for the whole test, so the count can't reach zero while the threads are
    // working on it.
    TypeTree shared(kMemTypeTree, true);
    TypeTreeData* body = shared.GetData();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([body] {
            for (int i = 0; i < 2000; ++i)
            {
                // Each round adds two references and drops two, 16,000 of each over the four
                // threads. Counting that isn't atomic would end on some other number than 1, or
                // free the body early.
                TypeTree copy(body);
                TypeTree other(kMemTypeTree);
                other.Assign(copy);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, body->m_RefCount.load());
}

// ---- the node-array form

std::vector<TypeTreeNode> VectorOfFloat()
{
    // The smallest tree with a real array: the node flagged 1 has exactly the children the reader
    // demands, first size and then data, both one level deeper.
    return {CommonNode(0, kBase, kBase), CommonNode(1, kVector, kName), CommonNode(2, kArray, kArray, -1, 1),
            CommonNode(3, kInt, kSize, 4), CommonNode(3, kFloat, kData, 4)};
}

TEST(TypeTreeNodeArray, CountZeroConsumesFourBytesAndKeepsTheRoot)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBytes bytes;
    // The 77 stands where the string size would be. With no nodes it is not read, so the cursor
    // stops after the first four of the eight bytes.
    bytes.U32(0).U32(77);
    const uint8_t* cursor = bytes.Data();
    ASSERT_TRUE(tree.Read(cursor, bytes.Data() + bytes.Size(), 19, false));
    EXPECT_EQ(bytes.Data() + 4, cursor);
    EXPECT_EQ(1u, tree.GetNodes().size());
}

TEST(TypeTreeNodeArray, ReadsBothNodeSizesInBothByteOrders)
{
    // Versions on both sides of the change at 18, where a stored node grows from 24 to 32 bytes.
    // Five nodes therefore take 120 or 160 bytes. Version 11 is missing because it uses the old
    // recursive form, tested below.
    for (const int32_t version : {10, 12, 17, 18, 20, 22})
    {
        for (const bool swap : {false, true})
        {
            const bool wide = version >= 18;
            TypeTreeBytes bytes(swap);
            // The word behind the tree must be left alone, which the cursor check at four bytes
            // before the end confirms. A reader using the wrong node size would stop elsewhere.
            bytes.NodeArray(VectorOfFloat(), "", wide).U32(0xDEADBEEF);
            TypeTree tree(kMemTypeTree);
            const uint8_t* cursor = bytes.Data();
            ASSERT_TRUE(tree.Read(cursor, bytes.Data() + bytes.Size(), version, swap)) << version << swap;
            EXPECT_EQ(bytes.Data() + bytes.Size() - 4, cursor);
            const std::vector<std::string> expected = {"Base Base", "vector m_Name", "Array Array", "int size", "float data"};
            EXPECT_EQ(expected, Names(tree));
            // Reading the names already needs swapped offsets; this checks a signed field as well.
            // An unswapped 4 would come out as 0x04000000.
            EXPECT_EQ(4, tree.GetNodes()[3].m_ByteSize);
            EXPECT_EQ(1, tree.GetNodes()[2].m_NodeFlags);
        }
    }
}

TEST(TypeTreeNodeArray, FlagsAreNormalisedOnlyInTheNarrowForm)
{
    // 0x80 in the narrow form marks an array, which must hold size and data.
    std::vector<TypeTreeNode> nodes = {CommonNode(0, kArray, kArray, -1, 0x80), CommonNode(1, kInt, kSize, 4),
                                       CommonNode(1, kChar, kData, 1)};
    TypeTreeBytes narrow;
    narrow.NodeArray(nodes, "", false);
    TypeTree a(kMemTypeTree);
    const uint8_t* cursor = narrow.Data();
    // Version 17 is the last narrow one: the stored 0x80 is turned into 1.
    ASSERT_TRUE(a.Read(cursor, narrow.Data() + narrow.Size(), 17, false));
    EXPECT_EQ(1, a.GetNodes()[0].m_NodeFlags);

    TypeTreeBytes wide;
    wide.NodeArray(nodes, "", true);
    TypeTree b(kMemTypeTree);
    cursor = wide.Data();
    ASSERT_TRUE(b.Read(cursor, wide.Data() + wide.Size(), 18, false));
    // With version 18 the same nodes keep 0x80 as it was stored.
    EXPECT_EQ(0x80, b.GetNodes()[0].m_NodeFlags);
}

TEST(TypeTreeNodeArray, SwappedNodesKeepDepthFlagsAndReservedBytes)
{
    // The numbers are chosen so that their bytes differ, which makes a missed or doubled swap
    // visible: 0x0102 would read back as 0x0201.
    TypeTreeNode node = CommonNode(0, kChar, kName, 0x01020304);
    node.m_Version = 0x0102;
    node.m_Index = 0x0A0B0C0D;
    node.m_MetaFlag = 0x4000;
    node.m_NodeFlags = 0x42;
    for (int i = 0; i < 8; ++i)
        node.m_Reserved[i] = static_cast<uint8_t>(0xF0 + i);
    TypeTreeBytes bytes(true);
    bytes.NodeArray({node}, "", true);
    // Depth and flags are single bytes and the reserved bytes are opaque: as stored.
    EXPECT_EQ(0x42, bytes.m_Bytes[8 + 3]);
    TypeTree tree(kMemTypeTree);
    const uint8_t* cursor = bytes.Data();
    ASSERT_TRUE(tree.Read(cursor, bytes.Data() + bytes.Size(), 19, true));
    const TypeTreeNode& read = tree.GetNodes()[0];
    EXPECT_EQ(0x0102, read.m_Version);
    EXPECT_EQ(0x42, read.m_NodeFlags);
    EXPECT_EQ(0x01020304, read.m_ByteSize);
    EXPECT_EQ(0x0A0B0C0D, read.m_Index);
    EXPECT_EQ(0x4000u, read.m_MetaFlag);
    EXPECT_EQ(0, std::memcmp(node.m_Reserved, read.m_Reserved, 8));
    EXPECT_STREQ("char", TypeTreeIterator(&tree, tree.GetData(), 0).Type());
}

TEST(TypeTreeNodeArray, LocalNamesResolveInTheStoredBuffer)
{
    std::vector<TypeTreeNode> nodes = {CommonNode(0, kBase, kBase), CommonNode(1, kInt, kInt, 4)};
    // Mixes both kinds of name within one node: the root's type is local and its field name
    // common, and the child has it the other way round. Player with its NUL takes 7 bytes, hence
    // offset 7 for m_Lives.
    nodes[0].m_TypeNameOffset = 0;
    nodes[1].m_FieldNameOffset = 7;
    TypeTreeBytes bytes;
    bytes.NodeArray(nodes, std::string("Player\0m_Lives\0", 15), true);
    TypeTree tree(kMemTypeTree);
    const uint8_t* cursor = bytes.Data();
    ASSERT_TRUE(tree.Read(cursor, bytes.Data() + bytes.Size(), 19, false));
    EXPECT_EQ((std::vector<std::string>{"Player Base", "int m_Lives"}), Names(tree));
}

TEST(TypeTreeNodeArray, MalformedTreesFailAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::vector<TypeTreeNode> nodes;
        std::string strings;
    };
    // Puts a valid root in front, so that the node under test is the sole reason for the failure.
    auto withRoot = [](std::vector<TypeTreeNode> rest) {
        rest.insert(rest.begin(), CommonNode(0, kBase, kBase));
        return rest;
    };
    TypeTreeNode localPastBuffer = CommonNode(1, kInt, kInt);
    // The buffer is the three bytes abc, so offset 3 is the first one outside it.
    localPastBuffer.m_FieldNameOffset = 3;
    TypeTreeNode localWithoutNul = CommonNode(1, kInt, kInt);
    // Offset 1 lies inside abc, but the name runs to the end of the buffer without a NUL and can't
    // be used as a C string.
    localWithoutNul.m_FieldNameOffset = 1;
    TypeTreeNode commonPastTable = CommonNode(1, kInt, 1158);
    // Offset 50 is inside the table but points at the second letter of Array, which starts at 49.
    // A reference has to hit the start of a name.
    TypeTreeNode commonMidName = CommonNode(1, kInt, 50);
    const Case cases[] = {
        {"root below depth 0", {CommonNode(1, kBase, kBase)}, ""},
        {"depth jumps two levels", withRoot({CommonNode(2, kInt, kInt)}), ""},
        {"second root", withRoot({CommonNode(1, kInt, kInt), CommonNode(0, kInt, kInt)}), ""},
        {"local offset past the buffer", withRoot({localPastBuffer}), "abc"},
        {"local name without its NUL", withRoot({localWithoutNul}), "abc"},
        {"common offset past the table", withRoot({commonPastTable}), ""},
        {"common offset inside a name", withRoot({commonMidName}), ""},
        {"byte size below -1", withRoot({CommonNode(1, kInt, kInt, -2)}), ""},
        {"array without children", withRoot({CommonNode(1, kArray, kArray, -1, 1)}), ""},
        {"array without data", withRoot({CommonNode(1, kArray, kArray, -1, 1), CommonNode(2, kInt, kSize, 4)}), ""},
        {"array whose first child is not size",
         withRoot({CommonNode(1, kArray, kArray, -1, 1), CommonNode(2, kInt, kData, 4), CommonNode(2, kInt, kSize, 4)}), ""},
    };
    for (const Case& c : cases)
    {
        for (const bool wide : {false, true})
        {
            TypeTreeBytes bytes;
            bytes.NodeArray(c.nodes, c.strings, wide);
            TypeTree tree(kMemTypeTree);
            const uint8_t* cursor = bytes.Data();
            // Every case runs in both node sizes, so a check made in just one of the two reading
            // paths would be noticed.
            EXPECT_FALSE(tree.Read(cursor, bytes.Data() + bytes.Size(), wide ? 19 : 15, false)) << c.what;
            // The cursor stays at the start, so a caller can't mistake part of a broken tree for
            // the data that follows it.
            EXPECT_EQ(bytes.Data(), cursor) << c.what;
            EXPECT_EQ(1u, tree.GetNodes().size()) << c.what;
        }
    }
}

TEST(TypeTreeNodeArray, CountsPastTheEndFail)
{
    const std::vector<TypeTreeNode> nodes = {CommonNode(0, kBase, kBase)};
    TypeTreeBytes whole;
    whole.NodeArray(nodes, "xy", true);
    // The whole tree is 8 + 32 + 2 = 42 bytes, and each shorter length from 1 to 41 must fail. The
    // cuts fall inside the counts, the node and the strings in turn.
    for (size_t cut = 1; cut < whole.Size(); ++cut)
    {
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = whole.Data();
        EXPECT_FALSE(tree.Read(cursor, whole.Data() + cut, 19, false)) << cut;
        EXPECT_EQ(whole.Data(), cursor);
    }
    // Counts whose product passes 32 bits.
    TypeTreeBytes huge;
    // 0xFFFFFFFF nodes of 32 bytes come to 2^37 - 32 bytes, which would wrap to 0xFFFFFFE0 in 32
    // bits. The size has to be worked out in a wider type before it is compared with the four
    // bytes that are left.
    huge.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0);
    TypeTree tree(kMemTypeTree);
    const uint8_t* cursor = huge.Data();
    EXPECT_FALSE(tree.Read(cursor, huge.Data() + huge.Size(), 19, false));
}

// ---- the old recursive form

TEST(TypeTreeOldForm, SizedIntegerNamesBecomeTheCommonOnes)
{
    for (const bool swap : {false, true})
    {
        TypeTreeBytes bytes(swap);
        // The children follow their parent directly, and the count of 3 in the parent's record is
        // what tells the reader how many belong to it.
        bytes.OldRecord("Base", "Base", -1, 0, 3)
            .OldRecord("SInt32", "a", 4, 0, 0)
            .OldRecord("UInt32", "b", 4, 0, 0)
            .OldRecord("SInt16", "c", 2, 0, 0);
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = bytes.Data();
        ASSERT_TRUE(tree.Read(cursor, bytes.Data() + bytes.Size(), 11, swap));
        EXPECT_EQ(bytes.Data() + bytes.Size(), cursor);
        EXPECT_EQ((std::vector<std::string>{"Base Base", "int a", "unsigned int b", "SInt16 c"}), Names(tree));
        // The names are replaced by references to the table entries for int and unsigned int, the
        // ones the newer form uses. SInt16 is left as it is.
        EXPECT_EQ(0x80000000u | 223, tree.GetNodes()[1].m_TypeNameOffset);
        EXPECT_EQ(0x80000000u | 939, tree.GetNodes()[2].m_TypeNameOffset);
        EXPECT_EQ(1, tree.GetNodes()[3].m_Depth);
        // The buffer holds the three field names and nothing else, so the replaced type names
        // leave no text behind.
        EXPECT_EQ(std::string("a\0b\0c\0", 6), std::string(tree.GetStringBuffer().data(), tree.GetStringBuffer().size()));
    }
}

TEST(TypeTreeOldForm, VersionsTwoAndThreeStoreOtherFields)
{
    TypeTreeBytes v2;
    // Version 2 has one more word after the byte size, here 99, before the index 7. Then come the
    // array flag 0, the version 3, the meta flags 0x10 and a child count of 0.
    v2.Text("int").Text("x").U32(4).U32(99).U32(7).U32(0).U32(3).U32(0x10).U32(0);
    TypeTree a(kMemTypeTree);
    const uint8_t* cursor = v2.Data();
    ASSERT_TRUE(a.Read(cursor, v2.Data() + v2.Size(), 2, false));
    EXPECT_EQ(7, a.GetNodes()[0].m_Index);
    EXPECT_EQ(3, a.GetNodes()[0].m_Version);
    EXPECT_EQ(0x10u, a.GetNodes()[0].m_MetaFlag);

    // Version 3 has neither index nor meta flags; any non-zero array flag is 1.
    TypeTreeBytes v3;
    // The words are byte size -1, array flag 7, version 5 and two children. Any array needs its
    // size and data nodes, so the two records below belong to the test even though their values
    // are not checked.
    v3.Text("Array").Text("Array").U32(0xFFFFFFFF).U32(7).U32(5).U32(2);
    v3.Text("int").Text("size").U32(4).U32(0).U32(1).U32(0);
    v3.Text("char").Text("data").U32(1).U32(0).U32(1).U32(0);
    TypeTree b(kMemTypeTree);
    cursor = v3.Data();
    ASSERT_TRUE(b.Read(cursor, v3.Data() + v3.Size(), 3, false));
    // With no index in the data the node keeps -1, the same value a fresh node has.
    EXPECT_EQ(-1, b.GetNodes()[0].m_Index);
    EXPECT_EQ(1, b.GetNodes()[0].m_NodeFlags);
    EXPECT_EQ(5, b.GetNodes()[0].m_Version);
    EXPECT_EQ(v3.Data() + v3.Size(), cursor);
}

// A chain of single children down to the given level.
TypeTreeBytes Chain(uint32_t deepest)
{
    TypeTreeBytes bytes;
    // Runs up to and including the deepest level, so Chain(49) writes 50 records. Each announces
    // one child except the last, which announces none and ends the tree.
    for (uint32_t level = 0; level <= deepest; ++level)
        bytes.OldRecord("int", "x", 4, 0, level < deepest ? 1 : 0);
    return bytes;
}

TEST(TypeTreeOldForm, NestingAndChildLimits)
{
    const char* const kInvalid = "Fatal error while reading file. Header is invalid!";
    struct Case
    {
        const char* what;
        TypeTreeBytes bytes;
        bool ok;
    };
    TypeTreeBytes wide;
    // Exactly at the limit for one node, with all 5,000 child records present, so this one has to
    // succeed.
    wide.OldRecord("Base", "Base", -1, 0, 5000);
    for (int i = 0; i < 5000; ++i)
        wide.OldRecord("int", "x", 4, 0, 0);
    TypeTreeBytes tooWide;
    // One child more than allowed is announced, and no child records follow.
    tooWide.OldRecord("Base", "Base", -1, 0, 5001);
    // 21 levels that each announce 5,000 children pass the total cap early.
    TypeTreeBytes explosive;
    // 21 × 5,000 = 105,000 announced nodes pass the cap of 100,000. Each count is allowed by
    // itself and 21 levels are well within the nesting limit, so the total is the limit under
    // test.
    for (int level = 0; level < 21; ++level)
        explosive.OldRecord("int", "x", 4, 0, 5000);
    const Case cases[] = {
        {"level 49", Chain(49), true},
        {"level 50", Chain(50), false},
        {"5,000 children", wide, true},
        {"5,001 children", tooWide, false},
        {"more than 100,000 nodes announced", explosive, false},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = c.bytes.Data();
        EXPECT_EQ(c.ok, tree.Read(cursor, c.bytes.Data() + c.bytes.Size(), 9, false)) << c.what;
        // A refusal is logged once, not once per level while the recursion unwinds, and a good
        // tree logs nothing.
        EXPECT_EQ(c.ok ? 0u : 1u, capture.CountContaining(kInvalid)) << c.what;
        if (!c.ok)
        {
            EXPECT_EQ(1u, tree.GetNodes().size()) << c.what;
        }
    }
}

TEST(TypeTreeOldForm, TruncatedRecordsFailWithoutReadingPastTheEnd)
{
    TypeTreeBytes whole;
    whole.OldRecord("Base", "Base", -1, 0, 1).OldRecord("int", "x", 4, 0, 0);
    // The two records take 34 and 30 bytes. At cut 34 the first one is complete, but the child it
    // announces is missing, which must fail just like a cut in the middle of a name or a number.
    for (size_t cut = 0; cut < whole.Size(); ++cut)
    {
        // A copy of exactly `cut` bytes, so that the sanitizers see any overread.
        std::vector<uint8_t> bytes(whole.m_Bytes.begin(), whole.m_Bytes.begin() + cut);
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = bytes.data();
        EXPECT_FALSE(tree.Read(cursor, bytes.data() + bytes.size(), 9, false)) << cut;
        EXPECT_EQ(1u, tree.GetNodes().size());
    }
}

TEST(TypeTreeOldForm, StoredShapeIsChecked)
{
    TypeTreeBytes badSize;
    // A byte size of -1 means unknown and is allowed; anything lower is refused, as in the
    // node-array form.
    badSize.OldRecord("int", "x", -7, 0, 0);
    TypeTreeBytes arrayWithoutData;
    // The array announces a single child, size, and has no data node. Both inputs are complete
    // records, so the refusal has to come from checking the shape and not from running out of
    // bytes.
    arrayWithoutData.OldRecord("Array", "Array", -1, 1, 1).OldRecord("int", "size", 4, 0, 0);
    for (const TypeTreeBytes* bytes : {&badSize, &arrayWithoutData})
    {
        TypeTree tree(kMemTypeTree);
        const uint8_t* cursor = bytes->Data();
        EXPECT_FALSE(tree.Read(cursor, bytes->Data() + bytes->Size(), 5, false));
    }
}
}
