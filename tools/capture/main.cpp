// tidewane-capture: renders the show offline, frame by frame at a fixed
// rate, into numbered PNG frames or a video with the music; or measures what
// each scene costs (--bench). See usage() for the options and the show's
// clock.

#include "bench.h"
#include "options.h"
#include "output.h"
#include "renderer.h"
#include "sequence.h"

#include "bx/archive.h"
#include "commandline.h"
#include "locate.h"
#include "scenes.h"

#include "gltimer.h"
#include "toolcontext.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set only by the interrupt handler that main installs; runCapture reads it before each frame.
// Atomic so the callback and the capture loop can share it without a data race.
std::atomic<bool> g_interrupted(false);

// Does nothing but raise the flag, so the capture stops at the next frame boundary instead of
// inside a draw or a write.
void interrupted() {
    g_interrupted = true;
}

// Rounds to the nearest whole second. For example, 3725.4 s gives 3725, which prints as "1:02:05",
// and 75.6 s gives 76, which prints as "1:16". Minutes are not padded below an hour.
std::string clockText(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void usage(const CaptureOptions& o) {
    // The timetable is worked out at o.fps, so "--fps 30 --help" lists that rate's frames; any
    // --fps parsed before --help counts.
    const ShowLayout layout(o.fps);
    std::printf("usage: tidewane-capture [--size WxH] [--fps N] [--from S] [--to S] --out PATH\n"
                "                        [--archive PATH] [--headless] [--gpu N]\n"
                "       tidewane-capture --bench [--size WxH] [--frames N] [--archive PATH]\n"
                "                        [--headless] [--gpu N]\n"
                "       tidewane-capture --help | --version\n"
                "\n"
                "Renders the show offline from tidewane.velk (found as the show finds it, or\n"
                "--archive PATH), every frame at a fixed rate whatever the machine's speed,\n"
                "with the live show's own clock, intro, timeline and post pass. Nothing is\n"
                "shown on screen.\n"
                "\n"
                "  --size WxH   picture size (default 1920x1080)\n"
                "  --fps N      frames per second (default 60)\n"
                "  --from S     first second of the show to render (default 0)\n"
                "  --to S       second of the show to stop before (default: to the end)\n"
                "  --out PATH   a folder: numbered PNG frames, frame-NNNNNN.png, numbered by\n"
                "               their frame in the whole show; a .mp4 or .mkv file: a video\n"
                "               (H.264 and AAC) with the show's sound, made by ffmpeg\n"
                "  --bench      draw each scene and the post pass --frames times (default 20)\n"
                "               at --size and print the milliseconds a frame\n"
                "  --archive P  the data archive (default: tidewane.velk in the working folder,\n"
                "               else beside the program, else in the installed data folder)\n"
                "  --headless   draw without a window or X display, through EGL; the\n"
                "               default when DISPLAY is not set\n"
                "  --gpu N      draw headless on GPU N of those EGL lists (default the first;\n"
                "               Mesa's surfaceless platform where none is listed)\n"
                "\n"
                "The show's clock: frame k is shown at k/fps seconds. The silent intro comes\n"
                "first, then the music starts with the timeline, whose playback time is counted\n"
                "from there; the show ends with the first frame past 165 s of playback. The\n"
                "live show's loading pauses take no time here. The intro's steps come at most\n"
                "one a frame, so its length depends on the frame rate.\n"
                "\n"
                "At %d fps (pick another with --fps N --help):\n",
                o.fps);
    std::printf("  %-12s from %8.3f s  (frame %lld)\n", "intro", 0.0, 0LL);
    // Each stretch's start is playback time. It becomes a timeline frame and then show seconds, so
    // the printed time includes the intro, whose length depends on the frame rate.
    for (const SceneStretch& p : kSchedule) {
        const int64_t frame = layout.timelineFrameAt(p.start);
        std::printf("  %-12s from %8.3f s  (frame %lld, playback %.3f s)\n",
                    programInfo(p.program).name, layout.showTime(frame),
                    static_cast<long long>(frame), double(p.start));
    }
    // The end row reports the frame count, which is also the first frame past the show.
    std::printf("  %-12s at   %8.3f s  (%lld frames)\n", "end",
                layout.showTime(layout.totalFrames()),
                static_cast<long long>(layout.totalFrames()));
}

// Callers pick the status: 1 by default, 2 for bad options, 130 for an interrupted capture.
int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "tidewane-capture: %s\n", message.c_str());
    return status;
}

// Progress on standard error: on a terminal one line kept up to date,
// elsewhere a line every few seconds.
class Progress {
public:
    // Standard error is file descriptor 2. A terminal there gets one line kept up to date;
    // anything else gets separate lines.
    explicit Progress(int64_t total) : m_total(total), m_tty(isatty(2)) {}

    void update(int64_t done) {
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        const double sinceLast = std::chrono::duration<double>(now - m_last).count();
        // The last frame always prints, so the run ends on a 100% line.
        const bool last = done == m_total;
        // Otherwise lines are throttled to at most one every 0.25 s on a terminal, or every 5 s
        // elsewhere.
        if (!last && sinceLast < (m_tty ? 0.25 : 5.0)) return;
        m_last = now;
        // Rate is frames per wall second since construction. For example, 600 frames in 20 s is 30
        // fps, and 1200 frames left at that rate prints "0:40".
        const double rate = elapsed > 0 ? double(done) / elapsed : 0.0;
        const double left = rate > 0 ? double(m_total - done) / rate : 0.0;
        // On a terminal the line starts with "\r" to overwrite itself and ends with spaces to
        // blank out the tail of a longer previous line.
        std::fprintf(stderr, "%sframe %lld of %lld (%.1f%%)  %.2f fps  %s left%s",
                     m_tty ? "\r" : "", static_cast<long long>(done),
                     static_cast<long long>(m_total), 100.0 * double(done) / double(m_total), rate,
                     clockText(left).c_str(), m_tty ? "   " : "\n");
        // Ends the overwritten line so later messages start on a fresh one.
        if (m_tty && last) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    int64_t m_total;
    bool m_tty;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_last = m_start;
};

// Decodes the archive's music entry straight from its bytes in memory.
Audio::DecodedAudio decodeMusic(const ShowRenderer& renderer) {
    const Bx::ArchiveFile& music = renderer.music();
    return Audio::decodeMp3(music.data, music.size);
}

// The renderer with the context the options ask for, and the archive's
// music decoded; says on standard error what draws, before the first frame.
// Null with the reason in `error` when either cannot be had.
std::unique_ptr<ShowRenderer> openShow(const CaptureOptions& o, Audio::DecodedAudio& music,
                                       std::string& error) {
    // The archive is checked before any GL context exists, so a missing or damaged one is reported
    // cheaply.
    if (!checkArchive(o.archive, error)) return nullptr;
    std::unique_ptr<ShowRenderer> renderer;
    try {
        // Headless when asked for or when DISPLAY is unset or empty; otherwise a hidden window.
        renderer.reset(new ShowRenderer(o.archive, o.width, o.height,
                                        wantHeadless(o.headless) ? ShowRenderer::Surface::Headless
                                                                 : ShowRenderer::Surface::Hidden,
                                        o.gpu));
    } catch (const CaptureError& e) {
        // Only CaptureError is turned into a message; other exceptions pass on to the caller.
        error = e.what();
        return nullptr;
    }
    // Printed before the music is decoded, so the line appears even when decoding then fails.
    std::fprintf(stderr, "renderer: %s\n", renderer->rendererLine().c_str());
    // `music` is filled even on failure; callers drop it because null is returned.
    music = decodeMusic(*renderer);
    if (!music.ok()) {
        error = "the archive's music cannot be decoded: " + music.error;
        return nullptr;
    }
    return renderer;
}

// Opens the show exactly as a capture does, then times each scene. Results go to standard output
// and the renderer line to standard error.
int runBench(const CaptureOptions& o) {
    std::string error;
    Audio::DecodedAudio music;
    std::unique_ptr<ShowRenderer> renderer = openShow(o, music, error);
    if (!renderer) return fail(error);

    const std::string name = renderer->rendererName();
    const ShowLayout layout(o.fps);
    std::string method;
    const std::vector<PassTiming> timings =
        runBenchmark(*renderer, layout, music, o.benchFrames, !isSoftwareRenderer(name), method);
    std::printf("renderer: %s\n", name.c_str());
    std::printf("size %dx%d, %d frames a pass, timed by %s\n\n", o.width, o.height, o.benchFrames,
                method.c_str());
    std::printf("%s", formatBenchmark(timings).c_str());
    return 0;
}

int runCapture(const CaptureOptions& o) {
    const ShowLayout layout(o.fps);
    FrameRange range;
    std::string error;
    // The range and ffmpeg's presence are checked before opening the renderer, so bad options fail
    // without making a context or decoding music.
    if (!selectFrames(layout, o.hasFrom, o.from, o.hasTo, o.to, range, error)) return fail(error);
    const bool video = o.output == CaptureOptions::Output::Video;
    // VideoSink::open looks for ffmpeg again; this earlier check only saves the set-up cost.
    if (video && findProgram("ffmpeg").empty()) return fail(kNoFfmpeg);
    Audio::DecodedAudio music;
    std::unique_ptr<ShowRenderer> renderer = openShow(o, music, error);
    if (!renderer) return fail(error);

    std::unique_ptr<FrameSink> sink;
    if (video) {
        // soundtrack() cuts the samples for exactly this frame range, so the video's sound lines
        // up with its first frame.
        std::unique_ptr<VideoSink> v(new VideoSink(o.out, o.container, o.width, o.height, o.fps,
                                                   soundtrack(layout, range, music),
                                                   music.sampleRate, music.channels));
        // Sinks are opened before any drawing, so a bad output path or an ffmpeg that cannot start
        // stops the run before rendering begins.
        if (!v->open(error)) return fail(error);
        sink = std::move(v);
    } else {
        std::unique_ptr<PngFolderSink> p(new PngFolderSink(o.out, o.width, o.height));
        if (!p->open(error)) return fail(error);
        sink = std::move(p);
    }

    std::fprintf(
        stderr, "capturing frames %lld to %lld (%.3f to %.3f s of the show) at %dx%d, %d fps\n",
        static_cast<long long>(range.first), static_cast<long long>(range.end - 1),
        layout.showTime(range.first), layout.showTime(range.end), o.width, o.height, o.fps);
    // The sequence follows the same layout and music clock as the live show. skipTo brings it to
    // the first frame of the range before anything is drawn.
    ShowSequence sequence(layout, music, &renderer->production());
    sequence.skipTo(range.first);
    Progress progress(range.count());
    std::vector<uint8_t> pixels;
    // One framebuffer serves every frame; read() reuses the `pixels` buffer, so no allocation
    // happens per frame after the first.
    const DrawTarget target = renderer->target();
    for (int64_t k = range.first; k < range.end; ++k) {
        // Returns without finish(). The sink's destructor then removes the video's temporary
        // files, or a PNG folder it made that is still empty.
        if (g_interrupted) return fail("interrupted; nothing more was written", 130);
        // frame.index is the frame's number in the whole show, not in the range; PNG names come
        // from it.
        const ShowSequence::Frame frame = sequence.next(&target);
        renderer->read(pixels);
        if (!sink->write(frame.index, pixels, error)) return fail(error);
        progress.update(k - range.first + 1);
    }
    // For a video this waits for ffmpeg and renames the result into place. For PNGs every frame is
    // already complete.
    if (!sink->finish(error)) return fail(error);
    std::fprintf(stderr, "wrote %lld frame%s to %s\n", static_cast<long long>(range.count()),
                 range.count() == 1 ? "" : "s", o.out.c_str());
    return 0;
}

} // namespace

// Help and version are answered before the archive is located or any interrupt handler is
// installed. Parse errors exit with 2.
int main(int argc, char** argv) {
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return fail(error + " (see --help)", 2);
    if (options.help) {
        usage(options);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", versionText("tidewane-capture").c_str());
        return 0;
    }
    // The archive is looked for only when --archive was not given.
    if (!options.archiveGiven) options.archive = locateArchive();
    onInterrupt(interrupted);
    return options.bench ? runBench(options) : runCapture(options);
}
