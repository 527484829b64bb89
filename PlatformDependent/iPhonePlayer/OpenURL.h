#pragma once
// Asks the system to open an address: the one policy for scripts, the game's
// links and the web view. Headless, the address is only logged. With a window,
// only "http" and "https" addresses open, through "xdg-open" started directly
// with the address as its only argument (never through a shell); a refused
// address or a failed start is logged, the address in its URLForLog form
// (scheme, host and path).
void OpenURLInSystem(const char* url);

// Whether the player shows a window (set by the shell; tests flip it).
void SetOpenURLHasWindow(bool hasWindow);
bool GetOpenURLHasWindow();
