// Image batches prepared on worker threads of this process (the desktop's
// and the tools' builds). The browser's build has no threads and prepares
// them in Web Workers instead (src/web/imagebatch.cpp).

#include "gl/texture.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// What the workers and the uploading thread share.
struct ImageBatch::Shared {
    // Read by the workers only after construction, so they read it without the lock.
    std::vector<EncodedImage> files;
    UploadCaps caps;
    std::vector<PreparedImage> prepared;
    std::vector<std::exception_ptr> failures;
    // ready[i] is set only after prepared[i] and failures[i] are stored, all under mutex.
    std::vector<char> ready;
    std::mutex mutex;
    std::condition_variable readyChanged;
    // Each increment hands one index to one worker, so every image is prepared once.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
};

ImageBatch::ImageBatch(std::vector<EncodedImage> files, const UploadCaps& caps, int workers)
    : m_shared(new Shared) {
    Shared& s = *m_shared;
    s.files = std::move(files);
    s.caps = caps;
    const size_t count = s.files.size();
    s.prepared.resize(count);
    s.failures.resize(count);
    s.ready.assign(count, 0);
    // Captures s by reference: Shared lives in m_shared, and the destructor joins every thread
    // before it goes.
    auto work = [&s, count] {
        for (size_t i = s.next++; i < count; i = s.next++) {
            PreparedImage image;
            std::exception_ptr failure;
            try {
                image = prepareImage(s.files[i].data, s.files[i].size, s.caps);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(s.mutex);
            s.prepared[i] = std::move(image);
            s.failures[i] = failure;
            s.ready[i] = 1;
            s.readyChanged.notify_all();
        }
    };
    // Zero or fewer workers means one per available core, and never more threads than files.
    const size_t threads = workers > 0 ? size_t(workers) : availableCores();
    for (size_t i = 0; i < std::min(threads, count); ++i) s.threads.emplace_back(work);
}

ImageBatch::~ImageBatch() {
    // A worker that is told to stop takes no further image.
    m_shared->next = m_shared->files.size();
    for (std::thread& t : m_shared->threads) t.join();
}

size_t ImageBatch::size() const {
    return m_shared->files.size();
}

bool ImageBatch::nextReady() const {
    Shared& s = *m_shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    return m_uploaded < s.files.size() && s.ready[m_uploaded] != 0;
}

std::unique_ptr<Texture> ImageBatch::upload() {
    Shared& s = *m_shared;
    // Images are uploaded in index order, and m_uploaded advances even when the image failed;
    // upload is called at most size() times.
    const size_t i = m_uploaded++;
    PreparedImage image;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.readyChanged.wait(lock, [&] { return s.ready[i] != 0; });
        if (s.failures[i]) std::rethrow_exception(s.failures[i]);
        image = std::move(s.prepared[i]);
    }
    // The Texture is made outside the lock, so workers are not held up while it uploads.
    return std::unique_ptr<Texture>(new Texture(image, s.files[i].name));
}

bool ImageBatch::allReady() const {
    Shared& s = *m_shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    // True also once every image has been uploaded, since the range left is then empty.
    return std::all_of(s.ready.begin() + std::ptrdiff_t(m_uploaded), s.ready.end(),
                       [](char r) { return r != 0; });
}
