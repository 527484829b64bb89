#pragma once
// QuarnEngine.UI.FontUpdateTracker: for every font, the UI texts that use it.
// A font that rebuilds its glyph texture notifies exactly those texts, which
// regenerate their meshes with the new texture coordinates. The tracker hears
// the fonts' rebuilds only while it tracks at least one font. Main thread only.
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine
{
struct Font;
struct FontTextureRebuiltHandler;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct Text;

struct FontUpdateTracker : KavexObject
{
    // The tracked fonts, and at the same index each one's set of texts.
    static IndexedSet* s_Fonts;
    static ObjectList* s_TextSets;
    // The handler on Font.textureRebuilt while any font is tracked.
    static FontTextureRebuiltHandler* s_RebuiltHandler;

    // Nothing for a missing text or a text without a font.
    static void TrackText(Text* t);
    // Nothing for a missing text, a text without a font or an untracked font.
    static void UntrackText(Text* t);
    // Every text of the font hears FontTextureChanged.
    static void RebuildForFont(Font* f);
};
} // namespace QuarnEngine::UI
