// The text builder under the corlib's formatting: a request of memory the
// collector cannot meet raises System.OutOfMemoryException into the caller
// of String.Format, and the same call formats once memory is back.
#include <gtest/gtest.h>
#include <string>
#include "managed/corlib/CorlibText.h"
#include "Platform/Kavex/KavexAllocationRefusal.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
// Runs the managed String.Format twice with the same arguments, once with allocation refused and
// once without. Narrow makes the result comparable by cutting each UTF-16 unit to a char, which
// suits ASCII text only.
std::string Narrow(const KavexString* text)
{
    std::string narrow;
    for (int32_t i = 0; i < KavexStringGetLength(text); ++i)
        narrow += static_cast<char>(KavexStringGetChars(text)[i]);
    return narrow;
}

TEST(CorlibText, AFormatWithoutMemoryRaisesOutOfMemoryAndFormatsOnceMemoryIsBack)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexMethod* format = FindKavexMethod(KavexClassFromName(KavexGetCorlib(), "System", "String"), "Format");
    ASSERT_NE(format, nullptr);
    KavexString* pattern = KavexStringNew("{0} and {1}");
    auto* values = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, 2));
    ASSERT_NE(values, nullptr);
    values->Data()[0] = KavexStringNew("first");
    values->Data()[1] = KavexStringNew("second");
    void* arguments[] = {pattern, values};
    KavexObject* exception = nullptr;
    KavexObject* text = nullptr;
    {
        // Pattern, array and strings are made before this scope, so the refusal meets the requests
        // of the call itself. It ends with the block, before gtest and the exception lookups run.
        ScopedKavexAllocationRefusal refusal;
        text = KavexRuntimeInvoke(format, nullptr, arguments, &exception);
    }
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "OutOfMemoryException");
    EXPECT_EQ(text, nullptr);

    // The variable still holds the exception of the refused call, so the null check below also
    // shows that a successful invoke resets it.
    text = KavexRuntimeInvoke(format, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Narrow(static_cast<KavexString*>(text)), "first and second");
}
} // namespace
