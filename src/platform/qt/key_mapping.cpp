/*
 * Turns Qt key events into Windows-style virtual-key codes. Where native scan codes are X11
 * keycodes, a compile-time table indexed by evdev code gives the answer, corrected for the numeric
 * pad by what Qt says the key produced. Everything else goes through a second mapping from Qt's
 * key and modifiers, which folds shifted US symbols back onto their keys. In both mappings 0 means
 * no code, and a 0 from the table makes the event lookup try the Qt key instead.
 */
#include "platform/qt/key_mapping.h"

#include <QGuiApplication>
#include <array>

#include "platform/platform.h"

namespace zd {

namespace {

// Indexed by the evdev scan code (linux/input-event-codes.h numbering) of a PC keyboard.
constexpr std::array<uint8_t, 128> kEvdevToVirtualKey = [] {
    // Starts all zero, so a scan code that is not set below reads as 0, the "no key" result.
    std::array<uint8_t, 128> table{};
    // Codes are narrowed to a byte, so a virtual key above 255 would be cut short. The table is
    // built in a constant expression, so a scan code of 128 or more fails to compile.
    const auto set = [&table](int code, uint32_t vk) { table[static_cast<std::size_t>(code)] = static_cast<uint8_t>(vk); };
    set(1, VK_ESCAPE);
    // In keyboard order, with 0 last: i = 9 puts '0' at scan code 11. The virtual keys of digits
    // and letters equal their ASCII characters.
    const char digits[] = "1234567890";
    for (int i = 0; i < 10; ++i) set(2 + i, static_cast<uint32_t>(digits[i]));
    set(12, VK_OEM_MINUS);
    set(13, VK_OEM_PLUS);
    set(14, VK_BACK);
    set(15, VK_TAB);
    const char row1[] = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i) set(16 + i, static_cast<uint32_t>(row1[i]));
    set(26, VK_OEM_4);
    set(27, VK_OEM_6);
    set(28, VK_RETURN);
    set(29, VK_CONTROL);
    const char row2[] = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i) set(30 + i, static_cast<uint32_t>(row2[i]));
    set(39, VK_OEM_1);
    set(40, VK_OEM_7);
    set(41, VK_OEM_3);
    set(42, VK_SHIFT);
    set(43, VK_OEM_5);
    const char row3[] = "ZXCVBNM";
    for (int i = 0; i < 7; ++i) set(44 + i, static_cast<uint32_t>(row3[i]));
    set(51, VK_OEM_COMMA);
    set(52, VK_OEM_PERIOD);
    set(53, VK_OEM_2);
    set(54, VK_SHIFT);
    set(55, VK_MULTIPLY);
    set(56, VK_MENU);
    set(57, VK_SPACE);
    set(58, VK_CAPITAL);
    // F1 to F10 fill codes 59 to 68; F11 and F12 are not adjacent to them and are set on their own
    // at 87 and 88.
    for (int i = 0; i < 10; ++i) set(59 + i, VK_F1 + static_cast<uint32_t>(i));
    set(69, VK_NUMLOCK);
    set(70, VK_SCROLL);
    // The numeric pad with Num Lock off; virtualKeyForEvent turns its digits back on when Qt reports them.
    set(71, VK_HOME);
    set(72, VK_UP);
    set(73, VK_PRIOR);
    set(74, VK_SUBTRACT);
    set(75, VK_LEFT);
    set(76, 0x0C);  // the pad's 5 without Num Lock (VK_CLEAR)
    set(77, VK_RIGHT);
    set(78, VK_ADD);
    set(79, VK_END);
    set(80, VK_DOWN);
    set(81, VK_NEXT);
    set(82, VK_INSERT);
    set(83, VK_DELETE);
    set(86, VK_OEM_5);  // the extra key of 102-key boards, beside left Shift
    set(87, VK_F1 + 10);
    set(88, VK_F1 + 11);
    set(96, VK_RETURN);
    set(97, VK_CONTROL);
    set(98, VK_DIVIDE);
    set(99, VK_SNAPSHOT);
    set(100, VK_MENU);
    set(102, VK_HOME);
    set(103, VK_UP);
    set(104, VK_PRIOR);
    set(105, VK_LEFT);
    set(106, VK_RIGHT);
    set(107, VK_END);
    set(108, VK_DOWN);
    set(109, VK_NEXT);
    set(110, VK_INSERT);
    set(111, VK_DELETE);
    set(119, VK_PAUSE);
    return table;
}();

// The numeric pad's digit keys by evdev code: 7 8 9 at 71-73, 4 5 6 at 75-77, 1 2 3 at 79-81, 0 at 82.
int padDigit(uint32_t evdev) {
    // Codes 74 and 78, inside this range, are the pad's minus and plus, so the digit can't be
    // computed by one subtraction.
    switch (evdev) {
        case 71: return 7;
        case 72: return 8;
        case 73: return 9;
        case 75: return 4;
        case 76: return 5;
        case 77: return 6;
        case 79: return 1;
        case 80: return 2;
        case 81: return 3;
        case 82: return 0;
        default: return -1;
    }
}

}  // namespace

uint32_t virtualKeyFromX11Keycode(uint32_t keycode) {
    // The test against 8 must come first, since the unsigned subtraction would wrap. Keycodes 8 to
    // 135 reach the table: 38 becomes evdev 30, which is 'A'.
    if (keycode < 8 || keycode - 8 >= kEvdevToVirtualKey.size()) return 0;
    return kEvdevToVirtualKey[keycode - 8];
}

uint32_t virtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool pad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const auto digit = static_cast<uint32_t>(key - Qt::Key_0);
        // Qt's keypad flag is all that tells the pad's 7 (VK_NUMPAD0 + 7) from the top row's 7
        // ('7') here.
        return pad ? VK_NUMPAD0 + digit : '0' + digit;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
        // The shifted digits of a US layout.
        case Qt::Key_Exclam: return '1';
        case Qt::Key_At: return '2';
        case Qt::Key_NumberSign: return '3';
        case Qt::Key_Dollar: return '4';
        case Qt::Key_Percent: return '5';
        case Qt::Key_AsciiCircum: return '6';
        case Qt::Key_Ampersand: return '7';
        // Shift+8 and the pad's multiply key both arrive as an asterisk; the pad flag separates
        // them, as it does for plus, minus, period and slash.
        case Qt::Key_Asterisk: return pad ? VK_MULTIPLY : '8';
        case Qt::Key_ParenLeft: return '9';
        case Qt::Key_ParenRight: return '0';
        case Qt::Key_Equal: return VK_OEM_PLUS;
        case Qt::Key_Plus: return pad ? VK_ADD : VK_OEM_PLUS;
        case Qt::Key_Minus: return pad ? VK_SUBTRACT : VK_OEM_MINUS;
        case Qt::Key_Underscore: return VK_OEM_MINUS;
        case Qt::Key_Comma:
        case Qt::Key_Less: return VK_OEM_COMMA;
        case Qt::Key_Period: return pad ? VK_DECIMAL : VK_OEM_PERIOD;
        case Qt::Key_Greater: return VK_OEM_PERIOD;
        case Qt::Key_Slash: return pad ? VK_DIVIDE : VK_OEM_2;
        case Qt::Key_Question: return VK_OEM_2;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return VK_OEM_5;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return VK_OEM_4;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return VK_OEM_6;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return VK_OEM_1;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return VK_OEM_7;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return VK_OEM_3;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        // Qt reports Shift+Tab as Key_Backtab, though it is the same physical key.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_NumLock: return VK_NUMLOCK;
        case Qt::Key_ScrollLock: return VK_SCROLL;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_Print: return VK_SNAPSHOT;
        case Qt::Key_Clear: return 0x0C;
        default: return 0;
    }
}

uint32_t virtualKeyForEvent(const QKeyEvent& event, bool x11Keycodes) {
    // A scan code of 0 names no key, so such an event is resolved by its Qt key below.
    if (x11Keycodes && event.nativeScanCode() != 0) {
        const uint32_t code = virtualKeyFromX11Keycode(event.nativeScanCode());
        // Scan codes 1 to 7 wrap to huge values here, which padDigit answers with -1. For keycode
        // 79 (evdev 71) the table says VK_HOME but the digit is 7, so the key Qt reports decides
        // between them.
        const int digit = padDigit(event.nativeScanCode() - 8);
        // With Num Lock on, the pad's digit keys are the pad digits; Qt reports the digit it produced.
        if (digit >= 0 && event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
            return VK_NUMPAD0 + static_cast<uint32_t>(digit);
        // Must precede the table's answer, which is VK_DELETE for this key. Testing for anything
        // but Delete, not for a period, also covers layouts whose pad types a comma.
        if (event.nativeScanCode() - 8 == 83 && event.key() != Qt::Key_Delete) return VK_DECIMAL;
        if (code != 0) return code;
    }
    return virtualKeyFromQtKey(event.key(), event.modifiers());
}

bool platformHasX11Keycodes() {
    const QString name = QGuiApplication::platformName();
    // The prefix match also accepts variants such as "wayland-egl".
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

}  // namespace zd
