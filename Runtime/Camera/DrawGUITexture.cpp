/*
 * Checks a request to draw a texture and records it in one shared list, expanded to a record per
 * material pass. A request that fails a check logs an error and leaves the list as it was.
 */
#include "Runtime/Camera/DrawGUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kDrawGUITextureFile[] = "Runtime/Camera/DrawGUITexture.cpp";

// The list is built on the first call and handed out by reference, so recording, reading and
// clearing work on the same one.
dynamic_array<GUITextureDraw>& GUITextureDraws()
{
    static dynamic_array<GUITextureDraw> draws(kMemRenderer);
    return draws;
}

void LogDrawError(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kDrawGUITextureFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}
} // namespace

void DrawGUITexture(const GUITextureDraw& draw)
{
    if (!draw.texture)
        return LogDrawError("DrawGUITexture: texture is null", 0, __LINE__);
    if (!draw.material)
        return LogDrawError("DrawGUITexture: material is null", 0, __LINE__);
    const int32_t passCount = draw.material->GetPassCount();
    if (draw.pass >= passCount)
    {
        const core::string message = Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", draw.pass,
                                            draw.material->GetName(), passCount);
        return LogDrawError(message.c_str(), draw.material->GetInstanceID(), __LINE__);
    }
    // With three passes, -1 gives the range 0 to 3 and 1 gives 1 to 2. A material without passes
    // and a negative pass records nothing and logs nothing.
    const int32_t first = draw.pass < 0 ? 0 : draw.pass;
    const int32_t end = draw.pass < 0 ? passCount : draw.pass + 1;
    for (int32_t pass = first; pass < end; ++pass)
    {
        // The copy carries the real pass index, so a record never holds the negative "all passes"
        // value.
        GUITextureDraw drawn = draw;
        drawn.pass = pass;
        GUITextureDraws().push_back(drawn);
    }
}

const dynamic_array<GUITextureDraw>& GetGUITextureDrawsForTests()
{
    return GUITextureDraws();
}

void ClearGUITextureDrawsForTests()
{
    GUITextureDraws().clear();
}
