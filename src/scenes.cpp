/*
 * Holds the program and schedule tables. sceneAt and stretchAt scan the schedule and keep the last
 * stretch whose start is at or before t. SceneFrameRates uses stretchAt to add frame counts and
 * elapsed time to each scene program.
 */
#include "scenes.h"

#include "timeline.h"

const ProgramInfo kPrograms[kSceneCount + 1] = {
    {"cloud", "cloud.glsl", "cloud", false},
    {"lattice", "lattice.glsl", "lattice", false},
    {"credits", "credits.glsl", "credits", true},
    {"column", "column.glsl", "column", false},
    {"noisy box", "noisybox.glsl", "noisyBox", false},
    {"post", "post.glsl", "post", false},
};

const ProgramInfo kVertexShader = {"vertex", "vertex.glsl", "vertex", false};

// The cloud comes back for the end.
const SceneStretch kSchedule[kStretchCount] = {
    {0.0f, SceneProgram::Cloud},      {26.336f, SceneProgram::Lattice},
    {52.635f, SceneProgram::Credits}, {80.593f, SceneProgram::Column},
    {106.887f, SceneProgram::NoisyBox}, {133.197f, SceneProgram::Cloud},
};

// A time before the first start still gives the first program. At t = 60 the result is Credits,
// since 52.635 ≤ 60 < 80.593.
SceneProgram sceneAt(float t) {
    SceneProgram program = kSchedule[0].program;
    for (const SceneStretch& s : kSchedule)
        if (t >= s.start) program = s.program;
    return program;
}

namespace {

int stretchAt(float t) {
    int at = 0;
    for (int i = 0; i < kStretchCount; ++i)
        if (t >= kSchedule[i].start) at = i;
    return at;
}

} // namespace

void SceneFrameRates::add(float t) {
    const int i = stretchAt(t);
    const float end = i + 1 < kStretchCount ? kSchedule[i + 1].start : TimelineTables::kTimeLimit;
    // For the stretch from 26.336 to 52.635, frames count only from 27.336 until before 52.135.
    // Outside that window m_stretch is reset, so the next counted frame does not take in the gap.
    if (t < kSchedule[i].start + 1.0f || t >= end - 0.5f) {
        m_stretch = -1;
        return;
    }
    // A stretch's first counted frame only sets m_last; time is added from its second frame on.
    if (m_stretch == i) {
        const int p = int(kSchedule[i].program);
        ++m_frames[p];
        m_seconds[p] += double(t - m_last);
    }
    m_stretch = i;
    m_last = t;
}

double SceneFrameRates::fps(SceneProgram p) const {
    // A program with no counted seconds reports 0 rather than dividing by zero.
    return m_seconds[int(p)] > 0 ? m_frames[int(p)] / m_seconds[int(p)] : 0;
}
