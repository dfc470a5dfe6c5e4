#pragma once
// How a tool that draws into frame buffers of its own (the capture tool,
// the benchmarks) gets its OpenGL context.

#include "gl/context.h"

#include <memory>
#include <string>

// True when a tool should draw headless: asked for, or (on Linux) no X
// display is set.
bool wantHeadless(bool asked);

// A headless context on `gpu` when `headless` (openHeadlessContext), else a
// hidden 64x64 window. `origin` says which. Throws ContextError.
std::unique_ptr<Context> openToolContext(bool headless, int gpu, std::string& origin);

// The platform's parts (tools/common/headless.cpp on Linux,
// tools/windows/headless.cpp): a context without a window on `gpu` (on
// Linux a HeadlessContext, see gl/headless.h; Windows has none and throws
// ContextError), and what the hidden window is called in `origin`.
std::unique_ptr<Context> openHeadlessContext(int gpu, std::string& origin);
std::string hiddenWindowName();
