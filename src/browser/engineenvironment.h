#pragma once

// What the program needs from the process before the application object exists. A setting the
// caller's environment already holds wins over each of these.
namespace EngineEnvironment {

// Nothing yet for a window program: the engine is a process of its own, set up when started.
void prepare();
// No screen (the offscreen platform): for the command-line page tool and the benchmarks.
void prepareHeadless();

} // namespace EngineEnvironment
