// Only texts that can never change or be unmapped while the engine runs
// count as constant: the literals of the code.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/Serialize/ConstantImageText.h"

namespace
{
char gWritableImageText[] = "m_Writable";

TEST(ConstantImageTextTest, OnlyLiteralsOfTheCodeAreConstant)
{
    const char stackText[] = "m_Stack";
    const std::string heapText(64, 'h');
    const std::unique_ptr<char[]> heapBuffer(new char[8]());
    struct Case
    {
        const void* text;
        bool constant;
        const char* what;
    };
    const Case cases[] = {
        {"m_Literal", true, "literal of this executable"},
        {stackText, false, "stack array"},
        {heapText.c_str(), false, "heap string"},
        {heapBuffer.get(), false, "heap buffer"},
        {gWritableImageText, false, "writable global"},
        {nullptr, false, "null"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(entry.constant, IsConstantImageText(entry.text)) << entry.what;
}
} // namespace
