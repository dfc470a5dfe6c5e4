// Drawing headless on Windows: there is no EGL to do it with, so a tool
// draws in a hidden window, and --headless or --gpu is refused with a clear
// line. Linux has its own (tools/common/headless.cpp).

#include "toolcontext.h"

bool wantHeadless(bool asked) {
    return asked;
}

std::unique_ptr<Context> openHeadlessContext(int, std::string&) {
    throw ContextError("drawing headless (through EGL) is not available on Windows: leave out "
                       "--headless and --gpu, and the tool draws in a hidden window");
}

std::string hiddenWindowName() {
    return "hidden window";
}
