#include "shell/open_progress.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "loading/map_loader.h"
#include "shell/window_title.h"

namespace zd {

namespace {

constexpr const char* kProgressCaption = "Zandrel";

MapFileRead testRead;
std::chrono::milliseconds progressDelay = kOpenProgressDelay;
bool readRunning = false;

}  // namespace

bool mapReadRunning() { return readRunning; }

void setMapFileReadForTests(MapFileRead read, std::chrono::milliseconds delay) {
    testRead = std::move(read);
    progressDelay = delay;
}

FileResult readMapFileWithProgress(HWND owner, const std::string& path, MapDocument& document, ReadReport& report) {
    const MapFileRead read = testRead ? testRead : MapFileRead(readMapFile);
    struct Running {
        Running() { readRunning = true; }
        ~Running() { readRunning = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;

    // The worker reads into its own records, handed over only once the read is known to stand.
    WorkProgress progress;
    MapDocument readDocument;
    ReadReport readReport;
    FileResult result;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ended;
    std::thread worker([&] {
        FileResult outcome;
        try {
            outcome = read(path, readDocument, &readReport, &progress);
        } catch (...) {
            failure = std::current_exception();
        }
#if defined(__GLIBC__)
        // What the read freed (its text, its scratch tables) lies in this thread's own heap, which no other
        // thread allocates from: it is handed back, so that the map does not hold it for as long as it is open.
        malloc_trim(0);
#endif
        {
            const std::lock_guard lock(mutex);
            result = std::move(outcome);
            progress.ended.store(true);
        }
        ended.notify_all();
    });
    // Left by an exception (on the scripted platform a signal inside the dialog ends the process that way), the
    // read has nobody to go to: it is asked to stop and waited for.
    struct JoinOnExit {
        std::thread& worker;
        WorkProgress& progress;
        ~JoinOnExit() {
            if (!worker.joinable()) return;
            progress.cancel.store(true);
            worker.join();
        }
    } joinOnExit{worker, progress};

    {
        std::unique_lock lock(mutex);
        ended.wait_for(lock, progressDelay, [&progress] { return progress.ended.load(); });
    }
    if (!progress.ended.load())
        ProgressDialog(owner, kProgressCaption, "Reading " + mapDisplayName(path) + "...", progress);
    // The dialog closes once the read ended, or has asked it to stop when it was closed some other way.
    worker.join();
    if (failure) std::rethrow_exception(failure);
    // The mapper's Cancel wins over a read that ended in the same moment.
    if (progress.cancel.load()) return FileResult{false, "", true};
    if (result.ok) {
        document = std::move(readDocument);
        report = std::move(readReport);
    }
    return result;
}

}  // namespace zd
