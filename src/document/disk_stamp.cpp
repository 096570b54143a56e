/*
 * Turns one stat call into a stamp of plain integers; a failed call, whatever the reason, gives
 * the default stamp, so two failed lookups compare equal.
 */
#include "document/disk_stamp.h"

#include <sys/stat.h>

namespace zd {

DiskStamp diskStampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return DiskStamp{};
    DiskStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

}  // namespace zd
