#pragma once
// When the engine writes out what must outlive the process (the preference
// store): the shell calls these plain functions at the end of every run-loop
// turn and on every way out of the process.

// Saves what the turn changed, so a kill loses at most the turn it hits.
void EngineEndOfTurn();
// Saves everything now; every exit path of the process calls it (the run's
// end after its frames, a "quit", a closed window, SIGINT and SIGTERM, and the
// engine's own quit). Calling it more than once is harmless.
void EngineWillExit();
