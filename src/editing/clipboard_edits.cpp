#include "editing/clipboard_edits.h"

#include <algorithm>
#include <map>
#include <utility>

#include "document/record_ops.h"
#include "editing/structural_edits.h"
#include "geometry/entity_refresh.h"
#include "geometry/index_checks.h"
#include "loading/map_loader.h"

namespace zd {

namespace {

bool hasWorldClass(const MapDocument& document, int32_t entityIndex) {
    const std::string* className = findKeyValue(document, entityIndex, "classname");
    return className != nullptr && *className == "worldspawn";
}

// Entity 0 of the map being edited, or another entity of the world's class that a map brought along.
bool isWorld(const MapDocument& document, int32_t entityIndex) {
    return entityIndex == 0 || hasWorldClass(document, entityIndex);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text with each bare brush block at the top level wrapped into a block of its own, so the reader takes it
// as a brush of an entity without pairs. The walk follows the reader where it matters: outside every block
// only a '{' counts, a quoted text at the entity level may hold braces, and a brush ends at its '}' (a block
// of another format inside it, "patchDef2 { ... }", counted as the reader skips it).
std::string wrapBareBrushes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 64);
    int32_t depth = 0;
    bool bare = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (depth == 0) {
            if (c != '{') {
                out += c;
                continue;
            }
            std::size_t next = i + 1;
            while (next < text.size() && isBlank(text[next])) ++next;
            bare = next < text.size() && text[next] == '(';
            out += bare ? "{\n{" : "{";
            depth = 1;
            continue;
        }
        if (c == '"' && depth == 1 && !bare) {
            // A key or a value: everything up to the closing quote is text.
            const std::size_t close = text.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? text.size() : close + 1;
            out.append(text, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        out += c;
        if (depth == 0 && bare) out += "\n}";
    }
    return out;
}

}  // namespace

std::vector<ObjectChoice> chosenObjects(const MapDocument& document) {
    // Per entity: whether it is taken whole, and the brushes taken.
    std::map<int32_t, std::pair<bool, std::vector<int32_t>>> taken;
    for (const SelectionItem& item : document.selection) {
        if (item.kind == KindEntity && hasEntity(document, item.entityIndex)) {
            taken[item.entityIndex].first = true;
        } else if (item.kind == KindBrush && hasBrush(document, item.entityIndex, item.brushIndex)) {
            taken[item.entityIndex].second.push_back(item.brushIndex);
        }
    }
    std::vector<ObjectChoice> choices;
    for (auto& [entityIndex, entry] : taken) {
        ObjectChoice choice;
        choice.entityIndex = entityIndex;
        if (entry.first) {
            for (int32_t b = 0; b < document.entities[entityIndex].brushCount; ++b) choice.brushIndices.push_back(b);
        } else {
            std::vector<int32_t>& brushes = entry.second;
            std::sort(brushes.begin(), brushes.end());
            brushes.erase(std::unique(brushes.begin(), brushes.end()), brushes.end());
            choice.brushIndices = std::move(brushes);
        }
        // The world gives only brushes: taken whole with none, it gives nothing.
        if (entityIndex == 0 && choice.brushIndices.empty()) continue;
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::string copiedText(const MapDocument& document) { return formatMapObjects(document, chosenObjects(document)); }

bool cutChosenObjects(MapDocument& document) {
    const std::vector<ObjectChoice> choices = chosenObjects(document);
    if (choices.empty()) return false;
    // First the brushes, then every chosen entity left without brushes (taken whole, or all of its brushes
    // chosen), which goes as a point entity does; removing brushes leaves the entity indices as they were.
    clearSelection(document);
    for (const ObjectChoice& choice : choices)
        for (int32_t b : choice.brushIndices) {
            SelectionItem& item = document.selection[appendSelectionItem(document)];
            item.kind = KindBrush;
            item.entityIndex = choice.entityIndex;
            item.brushIndex = b;
        }
    deleteSelected(document);
    clearSelection(document);
    for (const ObjectChoice& choice : choices) {
        if (isWorld(document, choice.entityIndex) || document.entities[choice.entityIndex].brushCount != 0) continue;
        SelectionItem& item = document.selection[appendSelectionItem(document)];
        item.kind = KindEntity;
        item.entityIndex = choice.entityIndex;
    }
    deleteSelected(document);
    clearSelection(document);
    return true;
}

MapDocument readPastedText(const std::string& text) {
    const std::string wrapped = wrapBareBrushes(text);
    return loadMapText(wrapped.data(), static_cast<int32_t>(wrapped.size()));
}

bool pasteObjects(MapDocument& document, const std::string& text) {
    if (!hasEntity(document, 0)) return false;
    MapDocument pasted = readPastedText(text);
    std::vector<SelectionItem> added;
    for (int32_t e = 0; e < pasted.entityCount; ++e) {
        Entity& entity = pasted.entities[e];
        if (entity.keyValueCount == 0 && entity.brushCount == 0) continue;
        // In the pasted text no entity is the world by its place, only by its class.
        if (hasWorldClass(pasted, e) || entity.keyValueCount == 0) {
            // The brushes keep their derived data: each brush holds its own polygons and edges.
            for (Brush& brush : entity.brushes) {
                const int32_t b = appendBrush(document, 0, std::move(brush));
                added.push_back(SelectionItem{KindBrush, 0, b, 0, 0, {}});
            }
            continue;
        }
        const int32_t n = appendEntity(document, entity);
        refreshEntity(document, n);
        added.push_back(SelectionItem{KindEntity, n, 0, 0, 0, {}});
    }
    if (added.empty()) return false;
    refreshEntity(document, 0);
    document.selection = std::move(added);
    document.selectionCount = static_cast<int32_t>(document.selection.size());
    return true;
}

}  // namespace zd
