/*
 * Turns a request into a fontconfig pattern, lets fontconfig rank the installed faces against it,
 * then checks the answer, since fontconfig offers a substitute face when nothing fits. Only an
 * accepted face is described into the caller's FontMatch; on failure that struct stays as it was.
 * The queries share one configuration, and without it they report no match or an empty list.
 * Patterns and sets are C objects freed by hand, so the early returns come before the first one is
 * created.
 */
#include "Platform/Fonts/FontMatcher.h"
#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace
{
// fontconfig's configuration, loaded once and kept for the process.
FcConfig* GetFontConfig()
{
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

core::string GetString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

// A face can carry several family names, for example one per language, so each index is tried
// until fontconfig has no more. The comparison ignores case.
bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    {
        if (value && FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0)
            return true;
    }
    return false;
}

FontMatch Describe(FcPattern* pattern)
{
    FontMatch match;
    match.name = GetString(pattern, FC_POSTSCRIPT_NAME);
    if (match.name.empty())
        match.name = GetString(pattern, FC_FULLNAME);
    match.family = GetString(pattern, FC_FAMILY);
    match.style = GetString(pattern, FC_STYLE);
    match.path = GetString(pattern, FC_FILE);
    // These defaults stand when the pattern has no such integer, because a failed get leaves the
    // variable untouched.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    // Semi-bold lies below FC_WEIGHT_BOLD and is not bold, while black is. Oblique counts as
    // italic.
    match.bold = weight >= FC_WEIGHT_BOLD;
    match.italic = slant != FC_SLANT_ROMAN;
    return match;
}
} // namespace

bool MatchFont(const char* family, bool bold, bool italic, FontMatch& match)
{
    FcConfig* config = GetFontConfig();
    if (!config || !family || !family[0])
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    // Only the family decides: a bold wish met by a regular face still succeeds, with match.bold
    // false.
    const bool matched = found && result == FcResultMatch && HasFamily(found, family);
    if (matched)
        match = Describe(found);
    if (found)
        FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    return matched;
}

bool MatchFontForLanguage(const char* language, FontMatch& match)
{
    FcConfig* config = GetFontConfig();
    if (!config || !language || !language[0])
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* wanted = FcLangSetCreate();
    FcLangSetAdd(wanted, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, wanted);
    // The pattern holds its own copy of the set, so this one can go now.
    FcLangSetDestroy(wanted);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    // fontconfig answers its fallback face for any language: only a face
    // that covers the language counts.
    FcLangSet* covered = nullptr;
    // FcLangEqual demands the same territory too: for "zh-TW", a face covering only zh-CN is
    // refused. The covered set belongs to the found pattern and is not freed here.
    const bool matched = found && result == FcResultMatch && FcPatternGetLangSet(found, FC_LANG, 0, &covered) == FcResultMatch &&
                         FcLangSetHasLang(covered, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
    if (matched)
        match = Describe(found);
    if (found)
        FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    return matched;
}

dynamic_array<FontMatch> ListFonts()
{
    dynamic_array<FontMatch> fonts;
    FcConfig* config = GetFontConfig();
    if (!config)
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    // An empty pattern lists every face, but the results carry only the properties named here, so
    // whatever Describe reads must be in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i)
        fonts.push_back(Describe(set->fonts[i]));
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(fonts.begin(), fonts.end(), [](const FontMatch& a, const FontMatch& b) {
        const int family = a.family.compare(b.family);
        return family != 0 ? family < 0 : a.name < b.name;
    });
    return fonts;
}
