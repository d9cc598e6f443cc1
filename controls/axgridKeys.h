#pragma once

class QKeyEvent;
class QMouseEvent;

/** Key codes, shift masks and mouse buttons as the grid's events carry them:
 *  Windows virtual-key codes (Enter 13, Esc 27, arrows 37-40, Delete 46,
 *  letters 65-90, F1 112), shift 1 / ctrl 2 / alt 4, left 1 / right 2 /
 *  middle 4. */
namespace axgridKeys {

enum : int {
    vbKeyBack = 8,
    vbKeyTab = 9,
    vbKeyReturn = 13,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyDelete = 46,
};

/** The virtual-key code of a key event; 0 for keys without one. */
int keyCode(const QKeyEvent *e);
/** The Qt key of a virtual-key code (for keys the grid posts or a host changed). */
int qtKey(int keyCode);
/** The character code of a key press; 0 when the key types no character. */
int keyAscii(const QKeyEvent *e);
int shiftMask(const QKeyEvent *e);
int shiftMask(const QMouseEvent *e);
int buttonMask(const QMouseEvent *e);

}
