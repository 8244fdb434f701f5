#pragma once
// Virtual key codes, shift states and menu shortcuts as the framework knows them.

#include <QString>

namespace zentra {

enum TShiftStateBit { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = quint32;  // bit per TShiftStateBit
constexpr TShiftState ShiftBit(TShiftStateBit b)
{
    return 1u << b;
}

enum TMouseButton { mbLeft, mbRight, mbMiddle };

constexpr quint16 VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
                  VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
                  VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D,
                  VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F12 = 0x7B;
// "+" and "-" on the keypad, and the keys of the main block that carry them.
constexpr quint16 VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;
// The keypad's other marks, and the keys of the main block's marks (a US keyboard's):
// ";:", ",<", ".>", "/?", "`~", "[{", "\|", "]}" and "'\"".
constexpr quint16 VK_MULTIPLY = 0x6A, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_OEM_1 = 0xBA, VK_OEM_COMMA = 0xBC,
                  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
                  VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// A menu shortcut: key code in the low byte, scShift/scCtrl/scAlt above.
using TShortCut = quint16;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
TShortCut ShortCut(quint16 key, TShiftState shift);
// "Ctrl+S", "Shift+F5", "Del"; empty for 0.
QString ShortCutToText(TShortCut shortCut);
// The inverse; 0 for a text that names no shortcut.
TShortCut TextToShortCut(const QString& text);

}  // namespace zentra
