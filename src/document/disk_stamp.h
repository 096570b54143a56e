#pragma once

// What a file on disk looked like at one moment: enough to notice that another program wrote or replaced it
// since (a write changes the size or the modification time, a save by rename gives it another inode).

#include <cstdint>
#include <string>

namespace zd {

struct DiskStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const DiskStamp&) const = default;
};

// The stamp of the file the path names, through symbolic links; `exists` is false when there is none.
DiskStamp diskStampOf(const std::string& path);

}  // namespace zd
