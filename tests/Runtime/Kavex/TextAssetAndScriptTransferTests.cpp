// Stored forms of text assets, scripts and the manager's script list through
// the binary, type-tree and tolerant kinds.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Runs the object's own transfer through a BinaryWriteTransfer and returns the stored bytes.
// CompleteWriting is called before the buffer is handed back and its result is checked here, so a
// failed write is reported at its source and not as an odd mismatch later.
dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    object.VirtualTransfer(writer);
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// Fills the object from bytes that Write made for the same class. Besides the failure flag it
// checks where the reader stopped: a field that is read shorter than it was written leaves bytes
// over, which the flag alone need not show.
void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    object.VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.End(), bytes.size());
}

// Records the stored layout by passing a tree builder through the same VirtualTransfer that Write
// uses, so the tree lists the fields as the object itself visits them.
void BuildTree(Object& object, TypeTree& tree)
{
    TypeTreeBuildTransfer builder(tree, 0, &object, object.GetType()->GetSize());
    object.VirtualTransfer(builder);
}

// Reads by the tree's description, so tree and bytes must come from the same layout. The byte
// source is declared before the reader that points to it and so outlives it.
void ReadTolerant(Object& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    object.VirtualTransfer(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

// Copies with memcpy because the offset need not be aligned for an int32_t. There is no bounds
// check: the caller must know that four bytes exist from that offset on.
int32_t ReadInt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// The names of the root's direct children, with their meta flags.
std::vector<std::pair<std::string, uint32_t>> Children(const TypeTree& tree)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        out.emplace_back(child.Name(), child.GetNode().m_MetaFlag);
    return out;
}

class KavexTransferTest : public ObjectModelTest
{
};

TEST_F(KavexTransferTest, ClassesAreRegisteredUnderTheirIds)
{
    EXPECT_EQ(FindTypeByClassIDGlobal(49), TextAsset::GetClassType());
    EXPECT_EQ(FindTypeByClassIDGlobal(115), KavexScript::GetClassType());
    EXPECT_TRUE(KavexScript::GetClassType()->IsDerivedFrom(TextAsset::GetClassType()));
}

// A four-character name needs no padding, so the size adds up as 4 + 4 for the name and 4 for the
// text's length, which starts at offset 8. The size is asserted first because ReadInt would
// otherwise read past a shorter buffer.
TEST_F(KavexTransferTest, EmptyTextIsLengthZeroWithoutPadding)
{
    TextAsset* asset = NewRegisteredObject<TextAsset>();
    asset->SetName("abcd");
    const dynamic_array<uint8_t> bytes = Write(*asset);
    // Name: length 4, "abcd"; text: length 0 and nothing after it.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(ReadInt(bytes, 8), 0);
}

TEST_F(KavexTransferTest, TextRoundTripsThroughEveryKind)
{
    TextAsset* asset = NewRegisteredObject<TextAsset>();
    asset->SetName("Notes");
    // The explicit length 11 (5 + 1 + 5) carries the embedded zero byte along; a length found by
    // searching for the terminator would be 5. For the same reason the copy is compared by size
    // and memcmp.
    asset->SetScriptText(core::string("hello\0bytes", 11));
    const dynamic_array<uint8_t> bytes = Write(*asset);
    TextAsset* copy = NewRegisteredObject<TextAsset>();
    Read(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "Notes");
    EXPECT_EQ(copy->GetScriptText().size(), 11u);
    EXPECT_EQ(memcmp(copy->GetScriptText().c_str(), "hello\0bytes", 11), 0);

    TypeTree tree(kMemTypeTree);
    BuildTree(*asset, tree);
    EXPECT_STREQ(tree.Root().Type(), "TextAsset");
    const auto children = Children(tree);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].first, "m_Script");
    // Both bits of the mask must be set; other flags on the field are ignored.
    EXPECT_EQ(children[1].second & 0x04000001u, 0x04000001u);

    TextAsset* tolerant = NewRegisteredObject<TextAsset>();
    ReadTolerant(*tolerant, tree, bytes);
    EXPECT_EQ(tolerant->GetScriptText(), copy->GetScriptText());
}

// The five script fields follow the inherited m_Name, hence six expected children. One script is
// described as a tree and written as bytes, and those bytes are read back twice: plainly, then
// through the tree.
TEST_F(KavexTransferTest, ScriptWritesAndDescribesAllFiveFieldsAndReadsThemBack)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->SetName("Mover");
    // The text passed here must not survive the round trip, which the empty GetScriptText of the
    // copy confirms.
    script->Init(core::string("ignored text"), core::string("Mover"), core::string("Game.Actors"), core::string("Game.dll"));
    script->SetExecutionOrder(-20);

    TypeTree tree(kMemTypeTree);
    BuildTree(*script, tree);
    const auto children = Children(tree);
    const std::vector<std::string> expected = {"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace",
                                               "m_AssemblyName"};
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(children[i].first, expected[i]);
        // Index 0 is the inherited m_Name, which is left out of the flag check.
        if (i > 0)
        {
            EXPECT_EQ(children[i].second & 0x10u, 0x10u) << expected[i];
        }
    }
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);

    const dynamic_array<uint8_t> bytes = Write(*script);
    KavexScript* copy = NewRegisteredObject<KavexScript>();
    Read(*copy, bytes);
    EXPECT_EQ(copy->GetScriptClassName(), "Mover");
    EXPECT_EQ(copy->GetNamespace(), "Game.Actors");
    EXPECT_EQ(copy->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(copy->GetExecutionOrder(), -20);
    EXPECT_TRUE(copy->GetScriptText().empty()) << "the text is not part of a script's stored form";
    EXPECT_EQ(copy->GetScriptFullClassName(), "Game.Actors.Mover");

    KavexScript* tolerant = NewRegisteredObject<KavexScript>();
    ReadTolerant(*tolerant, tree, bytes);
    EXPECT_EQ(tolerant->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(tolerant->GetScriptClassName(), "Mover");
}

TEST_F(KavexTransferTest, ManagerListIsReadSortedAndWithoutDuplicates)
{
    KavexManager* manager = NewRegisteredObject<KavexManager>();
    KavexScriptList& list = manager->GetScriptList();
    // Stored data need not be ordered: write an unordered list with a duplicate.
    for (int32_t id : {30, 10, 20, 10})
        list.push_back(PPtr<KavexScript>::FromInstanceID(id));
    SetKavexManagerAssembliesForTests(*manager, {{"QuarnEngine.dll", 0}, {"Game.dll", 4}});
    const dynamic_array<uint8_t> bytes = Write(*manager);
    // Destroying the first manager before the second is created keeps the two from being alive
    // together; the copy is then filled from the bytes.
    DestroySingleObject(manager);

    KavexManager* copy = NewRegisteredObject<KavexManager>();
    Read(*copy, bytes);
    const KavexScriptList& read = copy->GetScriptList();
    // The ids 30, 10, 20, 10 come back as 10, 20, 30: sorted by instance id, with the second 10
    // dropped.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].GetInstanceID(), 10);
    EXPECT_EQ(read[1].GetInstanceID(), 20);
    EXPECT_EQ(read[2].GetInstanceID(), 30);
    EXPECT_EQ(copy->GetAssemblyCount(), 2);
    EXPECT_EQ(copy->GetAssemblyType(1), 4);

    TypeTree tree(kMemTypeTree);
    BuildTree(*copy, tree);
    const auto children = Children(tree);
    // Guards the subtractions below, which would wrap around on an unsigned size under 3. Counting
    // from the end keeps the check independent of how many fields come before these three.
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[children.size() - 3].first, "m_Scripts");
    EXPECT_EQ(children[children.size() - 2].first, "m_AssemblyNames");
    EXPECT_EQ(children[children.size() - 1].first, "m_AssemblyTypes");
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const std::string name = child.Name();
        if (name == "m_Scripts" || name == "m_AssemblyNames")
        {
            // The script list is described as a set, in keeping with its sorted form without
            // duplicates, while the assembly names are a plain vector.
            EXPECT_STREQ(child.Type(), name == "m_Scripts" ? "set" : "vector");
        }
    }
}
} // namespace
