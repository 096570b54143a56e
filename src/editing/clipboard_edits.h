#pragma once

// The objects the clipboard carries, as the text a .map file holds: what a copy takes from the selection, what
// a cut removes, and what a paste adds from text of this editor or of another one.

#include <string>
#include <vector>

#include "document/document.h"
#include "document/map_writer.h"

namespace zd {

// The entities and brushes the selection names, entity by entity in table order and brushes in table order,
// each once: an entity item takes its entity with all its brushes (the world: all its brushes), a brush item
// its brush. Faces and points name nothing here.
std::vector<ObjectChoice> chosenObjects(const MapDocument& document);

// The chosen objects as clipboard text; empty when nothing is chosen.
std::string copiedText(const MapDocument& document);

// Removes the chosen objects (an entity other than the world goes whole, with its brushes) and empties the
// selection; false, with nothing changed, when nothing is chosen.
bool cutChosenObjects(MapDocument& document);

// The text as map records, read as a map file is read, with one addition: a block at the top level whose body
// starts with a face line is a bare brush, as other editors copy brushes of the world.
MapDocument readPastedText(const std::string& text);

// Adds what the text holds: every brush of a world entity (or of a block without pairs) to the world, every
// other entity with pairs or brushes as a new entity; the added objects become the selection (the world's
// brushes as brushes, entities whole). False, with nothing changed, when the text holds no brush or entity.
bool pasteObjects(MapDocument& document, const std::string& text);

}  // namespace zd
