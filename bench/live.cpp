// Plays the show live in its window, exactly as the show plays it (the
// window library's clock, the music on the sound device, a swap a frame),
// and prints the frame rate it reached in each scene and the intro's frames. The browser benchmark (bench/web.mjs) sets the page's live
// frame rate beside it.
//
// usage: bench-live [--size WxH] [--until SECONDS]
//   under an X display (xvfb-run works); the archive is found as the show
//   finds it. --until stops after that much of the music (default: the
//   whole show).

#include "core.h"
#include "demo.h"
#include "gl/context.h"
#include "scenes.h"
#include "size.h"
#include "timeline.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void usage(std::ostream& out) {
    out << "usage: bench-live [--size WxH] [--until SECONDS]\n"
           "Plays the show live in a window under an X display and prints its frame rate\n"
           "in each scene and the intro's frames.\n";
}

} // namespace

int main(int argc, char** argv) {
    int width = 640, height = 400;
    double until = TimelineTables::kTimeLimit;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            usage(std::cout);
            return 0;
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (!parseSize(argv[++i], width, height)) {
                std::cerr << "bench-live: " << sizeError("--size", argv[i]) << "\n";
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--until") && i + 1 < argc) {
            char* end = nullptr;
            until = std::strtod(argv[++i], &end);
            if (*end || until <= 0) {
                std::cerr << "bench-live: --until takes seconds of the music, got " << argv[i] << "\n";
                return 2;
            }
        } else {
            usage(std::cerr);
            return 2;
        }
    }

    // Shader logs go to standard output; keep the figures readable.
    std::fflush(stdout);
    const int savedStdout = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);

    SceneFrameRates rates;
    double introFirst = 0, introLast = 0;
    int introFrames = 0;
    std::string renderer;
    try {
        runDemo(width, height, false, [&](const ShowCore& core) {
            const ShowFrame& f = core.frame();
            if (f.intro) {
                introLast = wallSeconds();
                if (introFrames++ == 0) {
                    introFirst = introLast;
                    const GLubyte* r = glGetString(GL_RENDERER);
                    renderer = r ? reinterpret_cast<const char*>(r) : "?";
                }
                return true;
            }
            rates.add(f.timelineFrame.t);
            return f.timelineFrame.t < until;
        });
    } catch (const ContextError& e) {
        std::cerr << "bench-live: " << e.what() << "\n";
        return 1;
    }

    std::fflush(stdout);
    dup2(savedStdout, 1);
    std::printf("renderer: %s, window %dx%d\n", renderer.c_str(), width, height);
    std::printf("intro: %d frames, %.3f s from the first shown to the last\n", introFrames,
                introLast - introFirst);
    std::printf("| scene     |  frames |  seconds |     fps |\n");
    std::printf("|-----------|--------:|---------:|--------:|\n");
    for (int p = 0; p < kSceneCount; ++p) {
        const SceneProgram scene = SceneProgram(p);
        if (rates.frames(scene) == 0) continue;
        std::printf("| %-9s | %7d | %8.2f | %7.2f |\n", kPrograms[p].name, rates.frames(scene),
                    rates.seconds(scene), rates.fps(scene));
    }
    return 0;
}
