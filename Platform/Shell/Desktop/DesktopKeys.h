#pragma once
// The window's keyboard: SDL key presses become the kit's hardware keys
// (their own repeats are dropped, the kit repeats a held key itself), SDL
// text input is typed into the control the system keyboard edits.
union SDL_Event;

// True when the event was the keyboard's.
bool DeliverDesktopKeyEvent(const SDL_Event& event);
// The kit's name of an SDL key code, null for a key it does not have.
const char* DesktopKeyName(int sdlKeyCode);
