// Writes the editor's icon resource as an XPM image for the desktop's icon theme, scaled up by a whole factor
// so the desktop need not blow up 16 pixels itself: write_icon_xpm NAME FACTOR OUTPUT.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "resources/icon_resource.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_icon_xpm NAME FACTOR OUTPUT\n");
        return 2;
    }
    const zd::IconResource* icon = zd::findIconResource(argv[1]);
    const int factor = std::atoi(argv[2]);
    if (icon == nullptr || factor < 1 || factor > 64) {
        std::fprintf(stderr, "write_icon_xpm: no icon %s or a factor out of 1 to 64\n", argv[1]);
        return 1;
    }
    // One character per colour, in the order the colours first appear.
    std::map<uint32_t, char> keys;
    for (uint32_t pixel : icon->pixels)
        if (keys.count(pixel) == 0) keys.emplace(pixel, static_cast<char>('a' + keys.size()));
    std::ofstream out(argv[3], std::ios::binary);
    const int width = icon->width * factor;
    const int height = icon->height * factor;
    out << "/* XPM */\nstatic const char* zandrel[] = {\n\"" << width << ' ' << height << ' ' << keys.size() << " 1\",\n";
    for (const auto& [pixel, key] : keys) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(pixel & 0xFFFFFF));
        out << '"' << key << " c #" << colour << "\",\n";
    }
    for (int y = 0; y < height; ++y) {
        out << '"';
        for (int x = 0; x < width; ++x)
            out << keys.at(icon->pixels[static_cast<std::size_t>((y / factor) * icon->width + x / factor)]);
        out << (y + 1 < height ? "\",\n" : "\"\n");
    }
    out << "};\n";
    return out ? 0 : 1;
}
