#pragma once

// What the engine needs from the process before the application object exists. A setting the
// caller's environment already holds wins over each of these.
namespace EngineEnvironment {

// The engine's sandbox cannot run as root, so as root it runs without it; the engine's views
// share one GL context.
void prepare();
// prepare(), and no screen (the offscreen platform) and no start-up report from the engine: for
// the command-line page tool and the benchmark that measures it against one plain load.
void prepareHeadless();

} // namespace EngineEnvironment
