#pragma once
// The state-machine messages of script caches (slots 21 to 27) and the cache
// flags of state-machine behaviours, installed by the animation module's
// start-up.
void RegisterAnimationScriptMessages();
void UnregisterAnimationScriptMessages();
