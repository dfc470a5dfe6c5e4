/*
 * Carries captured frames to disk, through the two sinks or writeFileAtomically. PngFolderSink
 * makes its folder on open and writes each frame as an RGB PNG through writeFileAtomically.
 * VideoSink writes the sound to a raw file beside the target and starts ffmpeg on open, then pipes
 * each frame's bytes to it. On finish it renames ffmpeg's temporary output into place. Callers
 * call open, then write for each frame, then finish. A sink destroyed before finish removes what
 * it made.
 */
#include "output.h"

#include "picture.h"

#include "bx/files.h"
#include "system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path) {
    // Only "/" counts as a separator. "a/b.mp4" gives "a", "/x" gives "/", and "x" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p; false with the reason when a part cannot be made.
bool makeFolders(const std::string& path, std::string& error) {
    // An empty path or an existing folder ends the recursion.
    if (path.empty() || Bx::isFolder(path)) return true;
    const std::string parent = folderOf(path);
    // Parents are made first. For "out/a/b" with nothing existing, this makes "out", then "out/a",
    // then "out/a/b"; recursion stops at "." or "/".
    if (parent != path && parent != "." && !makeFolders(parent, error)) return false;
    return Bx::makeFolder(path, error);
}

} // namespace

std::string frameFileName(int64_t index) {
    char name[32];
    // Six digits with zero padding; larger indexes just get wider, so 1234567 becomes
    // "frame-1234567.png".
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(index));
    return name;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    Bx::ReplacingFile file(path);
    // An empty string skips fwrite. Success needs the replacing file to open, take every byte and
    // commit.
    if (file.ok() && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.file()) == bytes.size()) &&
        file.commit())
        return true;
    // The replacing file's own message is preferred; strerror(errno) is used only when it has
    // none.
    error = "cannot write " + path + ": " + (file.error().empty() ? std::strerror(errno) : file.error());
    return false;
}

// ------------------------------------------------------------ PNG folder

PngFolderSink::PngFolderSink(const std::string& folder, int width, int height)
    : m_folder(folder), m_width(width), m_height(height) {}

PngFolderSink::~PngFolderSink() {
    // Removes the folder only if this sink made it, no frame was written and finish was never
    // called. A folder that already existed is never touched.
    if (!m_finished && m_created && m_written == 0) Bx::removeEmptyFolder(m_folder);
}

bool PngFolderSink::open(std::string& error) {
    // An existing folder is used as it is, and frames of the same names in it are replaced.
    if (Bx::isFolder(m_folder)) return true;
    // Any openable file under that name means the path was meant as a video or was mistyped.
    if (std::FILE* f = std::fopen(m_folder.c_str(), "rb")) {
        std::fclose(f);
        error = m_folder + " exists and is not a folder (a video needs a .mp4 or .mkv name)";
        return false;
    }
    std::string why;
    if (!makeFolders(m_folder, why)) {
        error = "cannot make the folder " + m_folder + ": " + why;
        return false;
    }
    // Marks the folder as ours, so the destructor may remove it if the capture fails.
    m_created = true;
    return true;
}

bool PngFolderSink::write(int64_t index, const std::vector<uint8_t>& rgba, std::string& error) {
    Image image;
    image.width = m_width;
    image.height = m_height;
    image.rgba = rgba;
    // The window shows no alpha; the file keeps colour only.
    const std::string bytes = encodePng(image, PngKind::Rgb);
    // The file name comes from the whole-show index, so a later capture of a neighbouring range
    // fits beside these frames.
    if (!writeFileAtomically(m_folder + "/" + frameFileName(index), bytes, error)) return false;
    ++m_written;
    return true;
}

// Only marks completion, which keeps the destructor from removing the folder.
bool PngFolderSink::finish(std::string&) {
    m_finished = true;
    return true;
}

// ------------------------------------------------------------------ video

VideoSink::VideoSink(const std::string& path, const std::string& container, int width, int height,
                     int fps, std::vector<float> sound, int rate, int channels)
    : m_path(path), m_container(container), m_width(width), m_height(height), m_fps(fps),
      m_sound(std::move(sound)), m_rate(rate), m_channels(channels) {}

VideoSink::~VideoSink() {
    if (!m_finished) abandon();
}

// Stops ffmpeg and deletes both temporary files. The target path is never touched, since the video
// only reaches it in finish().
void VideoSink::abandon() {
    m_ffmpeg.stop();
    if (!m_temporary.empty()) Bx::removeFile(m_temporary);
    if (!m_soundFile.empty()) Bx::removeFile(m_soundFile);
}

bool VideoSink::open(std::string& error) {
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        error = kNoFfmpeg;
        return false;
    }
    // Unlike the PNG sink, the target's folder is not created; it must already exist.
    const std::string folder = folderOf(m_path);
    if (!Bx::isFolder(folder)) {
        error = "cannot write " + m_path + ": the folder " + folder + " does not exist";
        return false;
    }
    if (Bx::isFolder(m_path)) {
        error = "cannot write " + m_path + ": it is a folder";
        return false;
    }

    // The sound goes to ffmpeg as a raw file beside the video.
    m_soundFile = temporaryBeside(m_path, "sound");
    std::FILE* f = std::fopen(m_soundFile.c_str(), "wb");
    const size_t bytes = m_sound.size() * sizeof(float);
    bool ok = f && (bytes == 0 || std::fwrite(m_sound.data(), 1, bytes, f) == bytes);
    // errno is saved right after writing. fclose's errno replaces it only when the write itself
    // succeeded, so the first failure is the one reported.
    int saved = errno;
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        Bx::removeFile(m_soundFile);
        m_soundFile.clear();
        error = "cannot write the sound for " + m_path + ": " + std::strerror(saved);
        return false;
    }
    // Once the samples are on disk the vector is replaced with an empty one, freeing its memory
    // for the rest of the capture.
    m_sound = std::vector<float>();

    // "mp4" gets ".mp4" and any other container gets ".mkv".
    const std::string extension = m_container == "mp4" ? ".mp4" : ".mkv";
    m_temporary = temporaryBeside(m_path, "partial") + extension;
    const std::string size = std::to_string(m_width) + "x" + std::to_string(m_height);
    // vflip turns the bottom-row-first frames upright. The maps take video from input 0 (the pipe)
    // and audio from input 1 (the sound file); -map_metadata -1 and +bitexact strip metadata from
    // the output.
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     // Pictures: raw RGBA on standard input, bottom row first.
                                     "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", size,
                                     "-framerate", std::to_string(m_fps), "-i", "pipe:0",
                                     // Sound: the show's samples for exactly these frames.
                                     "-f", "f32le", "-ar", std::to_string(m_rate), "-ac",
                                     std::to_string(m_channels), "-i", m_soundFile, "-map", "0:v",
                                     "-map", "1:a", "-vf", "vflip", "-c:v", "libx264", "-preset",
                                     "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     "-b:a", "192k", "-map_metadata", "-1", "-fflags", "+bitexact"};
    if (m_container == "mp4") {
        args.push_back("-movflags");
        args.push_back("+faststart");
    }
    // The format is named explicitly because the temporary name is not the target's name.
    args.insert(args.end(), {"-f", m_container, m_temporary});
    std::string why;
    if (!m_ffmpeg.start(args, why)) {
        error = "cannot start ffmpeg: " + why;
        return false;
    }
    return true;
}

// The index is ignored, so frames must be written in show order. On any failure the sink abandons
// at once.
bool VideoSink::write(int64_t, const std::vector<uint8_t>& rgba, std::string& error) {
    bool stopped = false;
    std::string why;
    if (m_ffmpeg.write(reinterpret_cast<const char*>(rgba.data()), rgba.size(), stopped, why))
        return true;
    if (stopped)
        error = "ffmpeg stopped taking frames (see its message above); nothing was written to " +
                m_path;
    else
        error = "cannot hand frames to ffmpeg: " + why;
    abandon();
    return false;
}

bool VideoSink::finish(std::string& error) {
    const int status = m_ffmpeg.finish();
    bool ok = status == 0;
    if (!ok) {
        // 127 is the status reported when the program could not be run at all.
        if (status == 127)
            error = "ffmpeg could not be run";
        else
            error = "ffmpeg failed (see its message above); nothing was written to " + m_path;
    } else {
        std::string why;
        // ffmpeg's output reaches the target only after ffmpeg exits with 0.
        ok = Bx::replaceFile(m_temporary, m_path, why);
        if (!ok) error = "cannot write " + m_path + ": " + why;
    }
    if (!ok) Bx::removeFile(m_temporary);
    Bx::removeFile(m_soundFile);
    m_temporary.clear();
    m_soundFile.clear();
    // Set even on failure, since the temporaries are already gone and the destructor must not
    // abandon again.
    m_finished = true;
    return ok;
}
