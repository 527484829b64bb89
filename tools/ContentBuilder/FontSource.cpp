/*
 * Turns a "font" object into an embedded face: it checks the object, finds the family's file,
 * reads that file and the licence, and copies the face into the font's data. The faces are then
 * opened once from those bytes, which proves that they load and sizes the glyph texture, and
 * closed again. Checks and reads come before the first write to the font, so only a face that does
 * not open fails with the font already changed.
 */
#include "tools/ContentBuilder/FontSource.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Platform/Fonts/FontMatcher.h"

namespace
{
bool FailFontSource(ContentError& error, const std::string& file, int32_t line, std::string message)
{
    error = {file, line, std::move(message)};
    return false;
}

// An empty file reads as success with no bytes, so both callers also test empty().
bool ReadWholeFontFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

bool IsFontSourceField(const std::string& name) { return name == "m_FontData"; }

bool BuildFontSource(TextRendering::Font& font, const JsonValue& source, const std::string& fileName, std::vector<BundleFile>& notices,
                     ContentError& error)
{
    if (source.kind != JsonValue::kObject)
        return FailFontSource(error, fileName, source.line, "\"font\" takes {\"family\": name, \"licence\": file}");
    // Unknown members are refused before the needed ones are looked up, so a misspelt "license" is
    // named at its own line instead of being reported as a missing "licence".
    for (const JsonMember& member : source.members)
    {
        if (member.name != "family" && member.name != "licence")
            return FailFontSource(error, fileName, member.value.line, "unknown member '" + member.name + "' of \"font\"");
    }
    const JsonValue* family = source.Find("family");
    const JsonValue* licence = source.Find("licence");
    if (!family || family->kind != JsonValue::kString || family->text.empty())
        return FailFontSource(error, fileName, family ? family->line : source.line, "\"font\" needs \"family\", an installed family");
    if (!licence || licence->kind != JsonValue::kString || licence->text.empty())
        return FailFontSource(error, fileName, licence ? licence->line : source.line, "\"font\" needs \"licence\", the face's licence file");
    FontMatch match;
    if (!MatchFont(family->text.c_str(), false, false, match))
        return FailFontSource(error, fileName, family->line, "font family '" + family->text + "' is not installed on this machine");
    std::string face;
    if (!ReadWholeFontFile(std::string(match.path.c_str()), face) || face.empty())
        return FailFontSource(error, fileName, family->line, "font file '" + std::string(match.path.c_str()) + "' cannot be read");
    // The path is opened as written: a relative one starts at the working directory, not at the
    // source's folder.
    std::string licenceText;
    if (!ReadWholeFontFile(licence->text, licenceText) || licenceText.empty())
        return FailFontSource(error, fileName, licence->line, "licence file '" + licence->text + "' cannot be read");

    dynamic_array<char>& data = font.GetImpl().m_FontData;
    data.resize_uninitialized(face.size());
    std::copy(face.begin(), face.end(), data.begin());
    // Set up as the player sets it up on load: the face's family leads the
    // names, its metrics give ascent and line spacing, and the glyph texture
    // starts empty at its first size; so the stored font and texture are what
    // the loaded ones write back.
    TextRendering::FontImpl& impl = font.GetImpl();
    TextRendering::CloseFontFaces(impl);
    TextRendering::SetupDynamicFontFaces(impl);
    // Noted before the faces are closed again: success is judged from m_Faces alone, and both
    // outcomes close them.
    const bool opened = !impl.m_Faces.empty();
    if (opened)
        TextRendering::ResetCachedTexture(impl);
    TextRendering::CloseFontFaces(impl);
    if (!opened)
        return FailFontSource(error, fileName, family->line, "font file '" + std::string(match.path.c_str()) + "' is not a face FreeType reads");
    // A face at /fonts/Sample-Bold.ttf gives Licences/Sample-Bold.txt.
    const std::string noticeName = "Licences/" + std::filesystem::path(match.path.c_str()).stem().string() + ".txt";
    // Face files of one name share a notice: the first text stays, and the font is already
    // complete, so this is success.
    for (const BundleFile& notice : notices)
    {
        if (notice.path == noticeName)
            return true;
    }
    notices.push_back({noticeName, std::move(licenceText)});
    return true;
}
