#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"

namespace zd {

// A box drawn around point entities of one class; its edges are relative to the entity's origin.
struct EntityBox {
    std::string className;
    int32_t spawnflags = 0;
    std::vector<Edge> edges;
    int32_t edgeCount = 0;
};

// The editor-wide state that "zd.cfg" sets; it outlives every document.
struct Configuration {
    std::vector<EntityBox> entityBoxes;
    int32_t entityBoxCount = 0;
    std::string textureBaseDir = "c:\\quake\\id1\\";
    int32_t colorEntityModels = 0;
};

extern Configuration configuration;

// Back to the start-up values (for tests; the editor reads its configuration once).
void resetConfiguration();

// Reads a configuration file and every file it includes into `configuration`. A file that cannot be opened
// is skipped silently.
void readConfigFile(const std::string& path);

}  // namespace zd
