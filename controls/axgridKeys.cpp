/*
 * Translates Qt key and mouse events into the numeric codes that the grid's events carry, and such
 * codes back into Qt keys. Letters, digits and function keys are converted by arithmetic on their
 * ranges, while the other keys share one table that is searched in both directions. The functions
 * keep no state, so they can be called in any order.
 */
#include "controls/axgridKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace axgridKeys {

namespace {
struct KeyPair
{
    int qt;
    int vk;
};
// The order matters to qtKey, which takes the first match: 9 gives Key_Tab rather than
// Key_Backtab, and 13 gives Key_Return rather than Key_Enter.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},   {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},  {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},      {Qt::Key_Left, 37},     {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},     {Qt::Key_Down, 40},     {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
};
}

int keyCode(const QKeyEvent *e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k; // Qt's letter keys share the codes 65-90
    // Keypad digits have codes of their own: 5 on the keypad gives 101, 5 on the main row gives
    // 53.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    for (const KeyPair &p : kKeys) {
        if (p.qt == k)
            return p.vk;
    }
    return 0;
}

int qtKey(int code)
{
    if (code >= 65 && code <= 90)
        return code;
    if (code >= 48 && code <= 57)
        return code;
    if (code >= 112 && code <= 135)
        return Qt::Key_F1 + (code - 112);
    for (const KeyPair &p : kKeys) {
        if (p.vk == code)
            return p.qt;
    }
    return 0;
}

int keyAscii(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    default:
        break;
    }
    const QString t = e->text();
    if (t.isEmpty())
        return 0;
    const QChar ch = t.at(0);
    // Control characters count only while Ctrl is held, as with Ctrl+C, which gives 3.
    if (ch.unicode() < 32 && !(e->modifiers() & Qt::ControlModifier))
        return 0;
    return ch.unicode();
}

static int modifierMask(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

int shiftMask(const QKeyEvent *e)
{
    return modifierMask(e->modifiers());
}

int shiftMask(const QMouseEvent *e)
{
    return modifierMask(e->modifiers());
}

int buttonMask(const QMouseEvent *e)
{
    // A move event has no button of its own, so the held ones are reported, possibly several; a
    // press or release reports the one that changed.
    const Qt::MouseButtons b = e->type() == QEvent::MouseMove ? e->buttons()
                                                               : Qt::MouseButtons(e->button());
    int m = 0;
    if (b & Qt::LeftButton)
        m |= 1;
    if (b & Qt::RightButton)
        m |= 2;
    if (b & Qt::MiddleButton)
        m |= 4;
    return m;
}

}
