// Reads arbitrary bytes into a font through the binary reader or the
// tolerant reader (against the running type tree, in either byte order),
// then loads it as the engine does: a dynamic font hands its embedded data
// to FreeType, and glyphs are asked for and laid out.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 makes
// the font dynamic after reading; the font's data follows.
#include <cstddef>
#include <cstdint>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gFontTree = nullptr;

bool StartFontFuzzing()
{
    if (!StartFuzzObjectModel())
        return false;
    gFontTree = BuildRunningTypeTreeOfClass<TextRendering::Font>();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFontFuzzing();
    if (!sStarted || size < 1)
        return 0;
    using namespace TextRendering;
    const uint8_t how = data[0];
    Font* font = NewRegisteredObject<Font>();
    const uint32_t options = (how & 2) ? uint32_t(kSwapEndianness) : 0u;
    ReadFuzzedBytes(gFontTree, (how & 1) != 0, options, data + 1, size - 1, [font](auto& transfer) { font->VirtualTransfer(transfer); });
    if (how & 4)
        font->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    font->AwakeFromLoad(1);
    static const uint16_t kSample[] = {'Q', 'u', 'a', 'r', 'n', ' ', 0x141, '\t', 'A', 'V', '\n', 'x'};
    TextLayoutSettings settings;
    settings.font = &font->GetImpl();
    settings.extentsWidth = 40.0f;
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    TextLayout layout(kSample, int32_t(sizeof(kSample) / sizeof(kSample[0])), settings, vertices, kMemTempAlloc);
    layout.Prepare();
    layout.Run();
    layout.RegroupByMaterial();
    DestroySingleObject(font);
    return 0;
}
