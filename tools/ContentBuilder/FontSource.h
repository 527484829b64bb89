#pragma once
// A Font source's embedded face: the "font" member beside a Font's fields,
// {"family": installed family, "licence": the face's licence file}. The
// builder finds the family's regular face on this machine, embeds its bytes
// as the font's data and keeps the licence to write beside the Data folder,
// so no font file lives in the content folder. The font is set up as the
// player sets it up on load, which sizes its glyph texture: the texture's
// own entry comes after the font's in its source.
#include <string>
#include <vector>
#include "tools/ContentBuilder/BundleFiles.h"
#include "tools/ContentBuilder/JsonSource.h"

namespace TextRendering
{
class Font;
}

// Fields a font with a "font" member takes from it, not from its source.
bool IsFontSourceField(const std::string& name);

// False with the source's file and line: malformed or unknown members, a
// family not installed, an unreadable face or licence, a file FreeType
// cannot open. The licence joins
// notices as "Licences/<face file name>.txt".
bool BuildFontSource(TextRendering::Font& font, const JsonValue& source, const std::string& fileName, std::vector<BundleFile>& notices,
                     ContentError& error);
