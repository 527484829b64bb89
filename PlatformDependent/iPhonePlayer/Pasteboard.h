#pragma once
// The general pasteboard as the engine's copy and paste sees it.
#include "Runtime/Containers/CoreString.h"

// The pasteboard's text, empty when there is none.
core::string GetPasteboardString();
void SetPasteboardString(const core::string& text);
