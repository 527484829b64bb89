// Arbitrary text through the JSON reader into a record of every field kind:
// malformed text, deep nesting, wrong value types and odd numbers must end in
// a parse error or a filled record, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/JSONFuzzRecord.h"

namespace
{
int SwallowJSONFuzzConsoleLine(int32_t, const char*, va_list)
{
    return 0;
}

bool StartJSONFuzzRuntime()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowJSONFuzzConsoleLine);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartJSONFuzzRuntime();
    (void)sStarted;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    JSONRead reader(text.data(), 0, true);
    JSONFuzzRecord record;
    record.Transfer(reader);
    return 0;
}
