// Keys reach the editor as US-layout virtual-key codes by physical key, whatever Shift or the layout does to
// the character.

#include "platform/qt/key_mapping.h"

#include <QKeyEvent>
#include <QtTest>

#include "platform/platform.h"

using namespace zd;

// Checks the translation of key input into virtual-key codes at three entry points: a bare X11
// keycode, a Qt key with modifiers, and a whole QKeyEvent that can carry both. Each check is a
// pair of slots: the one ending in _data fills a table, and Qt Test then runs its partner once per
// row. The event checks tie the two lookups together, since the scan code decides where it can and
// the Qt key is the fallback. Zero stands for no code throughout.
class KeyMappingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this table by name, the test slot's name plus _data, so both must be renamed
    // together.
    void x11KeycodesGiveUsLayoutCodes_data() {
        // The column type must match both the streamed values and the QFETCH type exactly, hence
        // the u suffix on each number below.
        QTest::addColumn<uint>("keycode");
        QTest::addColumn<uint>("expected");
        // X11 keycodes are the evdev scan codes plus 8.
        QTest::newRow("1") << 10u << 0x31u;
        QTest::newRow("4") << 13u << 0x34u;
        QTest::newRow("0") << 19u << 0x30u;
        QTest::newRow("minus") << 20u << 0xBDu;
        QTest::newRow("equal") << 21u << 0xBBu;
        QTest::newRow("T") << 28u << 0x54u;
        QTest::newRow("bracket left") << 34u << 0xDBu;
        QTest::newRow("bracket right") << 35u << 0xDDu;
        QTest::newRow("backslash") << 51u << 0xDCu;
        QTest::newRow("X") << 53u << 0x58u;
        QTest::newRow("Z") << 52u << 0x5Au;
        QTest::newRow("comma") << 59u << 0xBCu;
        QTest::newRow("period") << 60u << 0xBEu;
        QTest::newRow("slash") << 61u << 0xBFu;
        // Keypad operators have codes of their own: pad minus gives 0x6D, while the minus of the
        // main block gives 0xBD.
        QTest::newRow("pad multiply") << 63u << 0x6Au;
        QTest::newRow("pad minus") << 82u << 0x6Du;
        QTest::newRow("pad plus") << 86u << 0x6Bu;
        QTest::newRow("pad divide") << 106u << 0x6Fu;
        QTest::newRow("left") << 113u << 0x25u;
        QTest::newRow("up") << 111u << 0x26u;
        QTest::newRow("right") << 114u << 0x27u;
        QTest::newRow("down") << 116u << 0x28u;
        QTest::newRow("page up") << 112u << 0x21u;
        QTest::newRow("page down") << 117u << 0x22u;
        QTest::newRow("home") << 110u << 0x24u;
        QTest::newRow("end") << 115u << 0x23u;
        QTest::newRow("delete") << 119u << 0x2Eu;
        // Modifiers give the code that does not tell left from right: 0x11 for control and 0x10
        // for shift.
        QTest::newRow("left control") << 37u << 0x11u;
        QTest::newRow("right shift") << 62u << 0x10u;
        // A keycode under 8 has no evdev code: 3u - 8u would wrap to a huge unsigned index, so the
        // lookup must answer 0 here.
        QTest::newRow("below the table") << 3u << 0u;
        QTest::newRow("above the table") << 300u << 0u;
    }
    void x11KeycodesGiveUsLayoutCodes() {
        QFETCH(uint, keycode);
        QFETCH(uint, expected);
        QCOMPARE(virtualKeyFromX11Keycode(keycode), expected);
    }

    // What Qt reports for the character does not matter where the scan code is known.
    void scanCodeWinsOverTheShiftedCharacter_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("keycode");
        QTest::addColumn<uint>("expected");
        QTest::newRow("shift =") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 21u << 0xBBu;
        QTest::newRow("shift 1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 10u << 0x31u;
        QTest::newRow("shift x") << int(Qt::Key_X) << int(Qt::ShiftModifier) << 53u << 0x58u;
        // Keycode 24 is evdev 16, the key a US layout labels Q, so 0x51 is expected although Qt
        // reports A.
        QTest::newRow("french a on the q key") << int(Qt::Key_A) << 0 << 24u << 0x51u;
        QTest::newRow("german z on the y key") << int(Qt::Key_Z) << 0 << 29u << 0x59u;
        // Num Lock changes the code but not the scan code. Keycode 79 must give 0x67 when Qt
        // reports 7 and 0x24 when it reports Home, so for these pad keys the Qt key still has a
        // say.
        QTest::newRow("pad 7 with num lock") << int(Qt::Key_7) << int(Qt::KeypadModifier) << 79u << 0x67u;
        QTest::newRow("pad 7 without num lock") << int(Qt::Key_Home) << int(Qt::KeypadModifier) << 79u << 0x24u;
        QTest::newRow("pad 9 without num lock") << int(Qt::Key_PageUp) << int(Qt::KeypadModifier) << 81u << 0x21u;
        QTest::newRow("pad point with num lock") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << 91u << 0x6Eu;
        QTest::newRow("pad point without num lock") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << 91u << 0x2Eu;
        QTest::newRow("pad multiply") << int(Qt::Key_Asterisk) << int(Qt::KeypadModifier) << 63u << 0x6Au;
        // Keycode 250 yields no code of its own, so the result has to come from Key_Left.
        QTest::newRow("unknown scan code falls back to the key") << int(Qt::Key_Left) << 0 << 250u << 0x25u;
    }
    void scanCodeWinsOverTheShiftedCharacter() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(uint, keycode);
        QFETCH(uint, expected);
        // The last three arguments are the native scan code, virtual key and modifiers. Only the
        // scan code is set, so the result cannot come from the other two.
        const QKeyEvent event(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), keycode, 0, 0);
        QCOMPARE(virtualKeyForEvent(event, true), expected);
    }

    // Without usable scan codes (the offscreen platform, for one) the Qt key decides, as a US layout has it.
    void qtKeysGiveUsLayoutCodes_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("expected");
        // Plus with Shift and the plain equal sign below share 0xBB, because both sit on one
        // physical key.
        QTest::newRow("plus is the = key") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 0xBBu;
        QTest::newRow("=") << int(Qt::Key_Equal) << 0 << 0xBBu;
        QTest::newRow("exclamation is the 1 key") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 0x31u;
        QTest::newRow("hash is the 3 key") << int(Qt::Key_NumberSign) << int(Qt::ShiftModifier) << 0x33u;
        QTest::newRow("asterisk is the 8 key") << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier) << 0x38u;
        QTest::newRow("underscore is the - key") << int(Qt::Key_Underscore) << int(Qt::ShiftModifier) << 0xBDu;
        QTest::newRow("less is the , key") << int(Qt::Key_Less) << int(Qt::ShiftModifier) << 0xBCu;
        QTest::newRow("greater is the . key") << int(Qt::Key_Greater) << int(Qt::ShiftModifier) << 0xBEu;
        QTest::newRow("question is the / key") << int(Qt::Key_Question) << int(Qt::ShiftModifier) << 0xBFu;
        QTest::newRow("bar is the \\ key") << int(Qt::Key_Bar) << int(Qt::ShiftModifier) << 0xDCu;
        QTest::newRow("brace is the [ key") << int(Qt::Key_BraceLeft) << int(Qt::ShiftModifier) << 0xDBu;
        // The keypad modifier alone separates this row from the 8 key above: the same Key_Asterisk
        // gives 0x6A here and 0x38 with Shift.
        QTest::newRow("pad *") << int(Qt::Key_Asterisk) << int(Qt::KeypadModifier) << 0x6Au;
        QTest::newRow("pad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 0x6Bu;
        QTest::newRow("pad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 0x6Du;
        QTest::newRow("pad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << 0x63u;
        QTest::newRow("shift t") << int(Qt::Key_T) << int(Qt::ShiftModifier) << 0x54u;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 0x22u;
        // A key without a US counterpart gives 0 rather than a guess.
        QTest::newRow("no code for a dead key") << int(Qt::Key_Dead_Grave) << 0 << 0u;
    }
    void qtKeysGiveUsLayoutCodes() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(uint, expected);
        QCOMPARE(virtualKeyFromQtKey(qtKey, Qt::KeyboardModifiers(modifiers)), expected);
        // An event without a scan code takes the same road even where scan codes are X11 keycodes.
        const QKeyEvent event(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers));
        // The short constructor leaves the native scan code at 0, so this must match the direct
        // lookup above, including the 0 expected for the dead key.
        QCOMPARE(virtualKeyForEvent(event, true), expected);
    }
};

// Supplies main(), which creates the application object and runs the slots. As the Q_OBJECT class
// lives in a .cpp file, the moc output has to be included after it.
QTEST_MAIN(KeyMappingTest)
#include "key_mapping_test.moc"
