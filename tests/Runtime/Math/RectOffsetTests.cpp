// QuarnEngine.RectOffset as scripts and styles use it: margins read from the
// native record, Remove unclamped, an adopted record left to its style, and
// Destroy freeing once.
#include <gtest/gtest.h>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Math/RectOffset.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ManagedTestInternalCalls.h"

namespace RectOffsetTests
{
class RectOffsetScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The domain must exist before the class slot is read. ASSERT stops the setup at the first
        // failure, so a null class is not passed on to the helpers.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        m_Class = gKavexClassSlot<QuarnEngine::RectOffset>;
        ASSERT_NE(m_Class, nullptr);
    }
    QuarnEngine::RectOffset* NewOwned()
    {
        // Allocating the managed object does not run its constructor, so the one without arguments
        // is called by name. It creates the native record, which the caller must release with
        // Destroy.
        auto* offset = static_cast<QuarnEngine::RectOffset*>(KavexObjectNew(m_Class));
        EXPECT_EQ(CallManaged(ManagedMethod(m_Class, ".ctor", 0), offset).exception, "");
        return offset;
    }

    KavexClass* m_Class = nullptr;
};

TEST_F(RectOffsetScriptTest, MarginsComeFromTheRecordAndRemoveShrinksWithoutClamping)
{
    QuarnEngine::RectOffset* offset = NewOwned();
    ASSERT_NE(offset->m_NativePtr, nullptr);
    EXPECT_EQ(offset->m_SourceStyle, nullptr);
    const int32_t fresh[] = {offset->get_left(), offset->get_right(), offset->get_top(), offset->get_bottom(),
                             offset->get_horizontal(), offset->get_vertical()};
    for (int32_t value : fresh)
        EXPECT_EQ(value, 0);

    *static_cast<::RectOffset*>(offset->m_NativePtr) = {2, 3, 4, 5};
    // The record's fields run left, right, top, bottom, and the getters read them afresh: 2 + 3 =
    // 5 across and 4 + 5 = 9 down.
    EXPECT_EQ(offset->get_horizontal(), 5);
    EXPECT_EQ(offset->get_vertical(), 9);
    const struct
    {
        QuarnEngine::Rect rect, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {2, 4, 5, 1}},
        {{1, 1, 2, 2}, {3, 5, -3, -7}}, // margins wider than the rectangle go negative
        {{-4, 6, 0, 0}, {-2, 10, -5, -9}},
    };
    for (const auto& c : cases)
    {
        const QuarnEngine::Rect result = offset->Remove(c.rect);
        EXPECT_EQ(result.m_X, c.expected.m_X);
        EXPECT_EQ(result.m_Y, c.expected.m_Y);
        EXPECT_EQ(result.m_Width, c.expected.m_Width);
        EXPECT_EQ(result.m_Height, c.expected.m_Height);
    }
    const std::string text = Scripting::ScriptingStringToCoreString(offset->ToString()).c_str();
    // Checks that the four margins appear somewhere in the text and leaves its format open.
    for (const char* part : {"2", "3", "4", "5"})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    offset->Destroy();
}

TEST_F(RectOffsetScriptTest, AStylesRecordIsAdoptedNotFreedAndDestroyFreesOnce)
{
    // A style's record: the finaliser leaves it alone.
    QuarnEngine::RectOffset* owner = NewOwned();
    void* styleRecord = owner->m_NativePtr;
    static_cast<::RectOffset*>(styleRecord)->m_Left = 7;
    // Any managed object will do as the style, since the test compares just its reference. Its
    // constructor is not run.
    KavexObject* style = KavexObjectNew(m_Class);
    auto* adopted = static_cast<QuarnEngine::RectOffset*>(KavexObjectNew(m_Class));
    // The object argument is passed as itself, while the native pointer, a value, is passed by its
    // address.
    EXPECT_EQ(CallManaged(ManagedMethod(m_Class, ".ctor", 2), adopted, {style, &styleRecord}).exception, "");
    EXPECT_EQ(adopted->m_NativePtr, styleRecord);
    EXPECT_EQ(adopted->m_SourceStyle, style);
    EXPECT_EQ(adopted->get_left(), 7);
    // A set source style marks the record as borrowed, so finalising neither frees it nor clears
    // the pointer. Reading 7 through the owner confirms that.
    adopted->Finalize();
    EXPECT_EQ(adopted->m_NativePtr, styleRecord);
    EXPECT_EQ(owner->get_left(), 7) << "the style's record is still alive";

    // The owner's record goes with the first Destroy; reads then raise.
    owner->Destroy();
    EXPECT_EQ(owner->m_NativePtr, nullptr);
    // The pointer is already null, so a second Destroy has nothing to free and must not raise.
    EXPECT_EQ(CallManaged(ManagedMethod(m_Class, "Destroy", 0), owner).exception, "");
    for (const char* getter : {"get_left", "get_horizontal"})
    {
        // Called through the helper, which hands back the exception's name so that it can be
        // compared. One getter reads a single field and the other adds two, and both must check
        // the pointer first.
        const ManagedCallResult read = CallManaged(ManagedMethod(m_Class, getter, 0), owner);
        EXPECT_EQ(read.exception, "ArgumentNullException") << getter;
    }
    QuarnEngine::Rect rect(0, 0, 1, 1);
    const ManagedCallResult removed = CallManaged(ManagedMethod(m_Class, "Remove", 1), owner, {&rect});
    EXPECT_EQ(removed.exception, "ArgumentNullException");
}
} // namespace RectOffsetTests
