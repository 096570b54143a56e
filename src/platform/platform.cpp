#include "platform/platform.h"

namespace zd {

namespace {
Platform* installed = nullptr;
}

void installPlatform(Platform* platform) { installed = platform; }

Platform& currentPlatform() { return *installed; }

void SelectObject(HDC dc, HGDIOBJ object) {
    if (dc == nullptr) return;
    switch (object) {
        case WHITE_PEN: dc->selectStockPen(StockPen::White); break;
        case BLACK_PEN: dc->selectStockPen(StockPen::Black); break;
        case NULL_PEN: dc->selectStockPen(StockPen::Null); break;
        case NULL_BRUSH: dc->selectHollowBrush(); break;
        default: break;
    }
}

}  // namespace zd
