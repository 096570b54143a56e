// "zd.cfg" and the files it includes: the input is split at lines "--" into zd.cfg, a.cfg, b.cfg and c.cfg,
// written into a folder of this process's own that is the current folder, and read from the start.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/configuration.h"

namespace {

const char* const kNames[] = {"zd.cfg", "a.cfg", "b.cfg", "c.cfg"};

void enterOwnFolder() {
    static const bool entered = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zd_config_fuzz_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
        return true;
    }();
    (void)entered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enterOwnFolder();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (const char* name : kNames) {
        const std::size_t mark = start <= input.size() ? input.find("\n--\n", start) : std::string::npos;
        const std::size_t end = mark == std::string::npos ? input.size() : mark;
        std::ofstream(name, std::ios::binary | std::ios::trunc)
            << (start < input.size() ? input.substr(start, end - start) : std::string());
        start = mark == std::string::npos ? input.size() + 1 : mark + 4;
    }
    zd::resetConfiguration();
    zd::readConfigFile("zd.cfg");
    return 0;
}
