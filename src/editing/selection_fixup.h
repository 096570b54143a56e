#pragma once

#include "document/document.h"

namespace zd {

// Repairs the selection after one record left its table: items that selected the removed record are switched
// off (KindNone, kept in the list), and items of the record that moved into the freed slot, or of anything
// inside it, get its new index. removed names the record by its kind (KindEntity, KindBrush or KindPlane) and
// its indices before the removal; the table has already been shortened.
void fixUpSelection(MapDocument& document, SelectionItem removed);

}  // namespace zd
