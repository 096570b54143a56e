#pragma once

// The read of a map file for an Open runs on a thread of its own: the window's thread waits for it a little,
// and past that shows a progress dialog whose Cancel drops the read and keeps the map that is open.

#include <chrono>
#include <functional>
#include <string>

#include "document/document.h"
#include "document/file_result.h"
#include "document/read_report.h"
#include "document/work_progress.h"
#include "platform/platform.h"

namespace zd {

// How long the window's thread waits for a read before the progress dialog shows.
inline constexpr std::chrono::milliseconds kOpenProgressDelay{500};

// Reads the file as readMapFile does, on a worker thread. A read that takes longer than the delay shows the
// progress dialog ("Reading NAME...", owned by `owner`) until it ends. After a Cancel the result is
// cancelled and `document` and `report` are left untouched, even when the read ended meanwhile.
FileResult readMapFileWithProgress(HWND owner, const std::string& path, MapDocument& document, ReadReport& report);

// True while such a read runs (its dialog may be open, and timers come in through it): no other map may be
// opened meanwhile.
bool mapReadRunning();

// For tests: the read the worker runs (empty: readMapFile) and the delay, so that a test makes a read slow by
// holding it, never by a clock. Called with no arguments it puts both back.
using MapFileRead =
    std::function<FileResult(const std::string& path, MapDocument& document, ReadReport* report, WorkProgress* progress)>;
void setMapFileReadForTests(MapFileRead read = {}, std::chrono::milliseconds delay = kOpenProgressDelay);

}  // namespace zd
