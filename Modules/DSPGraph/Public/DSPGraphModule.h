#pragma once
// The DSP graph module's start-up and shutdown, run by the engine's static
// initialisers and clean-ups: the output hook manager is made at start-up
// and flushed before the scripting domain unloads, when play mode ends and
// when the player cleans up; shutdown releases the graph registry, flushes
// once more and frees the manager. Each runs once until the other has run.
void DSPGraphModuleStartup();
void DSPGraphModuleShutdown();
