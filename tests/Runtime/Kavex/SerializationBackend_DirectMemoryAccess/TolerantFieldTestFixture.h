#pragma once
// The fixture of the tolerant script-field tests: script objects read
// through hand-built stored layouts (a stored tree whose root is "Base" and
// the bytes it describes), as a file of another layout of the class would
// hold them.
#include <functional>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TreeAndTolerantTestClasses.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace FieldSerializationTests
{
// One stored layout and what reading it must do to an object of the class.
struct TolerantReadCase
{
    const char* name;
    const char* className;
    // Adds the stored fields under the open root, and their bytes.
    std::function<void(StoredTreeBuilder&, StoredBytes&)> store;
    std::function<void(ScriptingObjectPtr)> prepare;
    std::function<void(ScriptingObjectPtr, const ManagedReferencesRegistry&)> check;
    uint32_t options = 0;
};

class TolerantFieldTest : public BinaryFieldTest
{
protected:
    void SetUp() override
    {
        BinaryFieldTest::SetUp();
        RegisterSafeBinaryReadConversions();
    }

    // Reads the object's fields against the layout, with the registry as the
    // run's; returns whether the reader stayed within the bytes.
    static bool ReadTolerant(ScriptingObjectPtr object, ScriptingClassPtr klass, StoredTreeBuilder& tree,
                             const StoredBytes& bytes, uint32_t options, ManagedReferencesRegistry& registry)
    {
        StoredLayoutReader layout(tree, bytes, options);
        SafeBinaryRead& reader = layout.Reader();
        reader.BeginTransfer("Base", Scripting::GetClassName(klass), nullptr, true);
        reader.SetManagedReferencesRegistry(&registry);
        RunScriptingObjectCommands(kTransferKindSafeBinaryRead, &reader, object, klass, nullptr);
        reader.SetManagedReferencesRegistry(nullptr);
        reader.EndTransfer();
        return !reader.IsOutOfBounds();
    }

    void RunTolerantCases(const std::vector<TolerantReadCase>& cases)
    {
        for (const TolerantReadCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            const ScriptingClassPtr klass = Class(testCase.className);
            ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(klass);
            if (testCase.prepare)
                testCase.prepare(object);
            StoredTreeBuilder tree;
            const bool bigEndian = (testCase.options & kSwapEndianness) != 0;
            StoredBytes bytes(bigEndian);
            tree.Open("Base", testCase.className);
            testCase.store(tree, bytes);
            tree.Close();
            ManagedReferencesRegistry registry;
            EXPECT_TRUE(ReadTolerant(object, klass, tree, bytes, testCase.options, registry));
            testCase.check(object, registry);
        }
    }
};
} // namespace FieldSerializationTests
