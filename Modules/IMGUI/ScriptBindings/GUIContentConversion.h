#pragma once
// Script GUIContent objects turned into native contents for one call: taken
// from a ring of four reused natives, so that four may be alive at once and
// no call allocates a content of its own.
#include "Runtime/Core/ScriptingTypes.h"

namespace IMGUI
{
struct GUIContent;

// The script object's m_Text, m_Tooltip and m_Image; a null object warns
// "GUIContent is null. Use GUIContent.none." and gives an empty content.
GUIContent& ConvertScriptGUIContent(ScriptingObjectPtr content);
// Frees the ring's text storage.
void ReleaseGUIContentRing();
} // namespace IMGUI
