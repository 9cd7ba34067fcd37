#pragma once
// Qt's mouse buttons and modifier keys as the program's mouse handlers count
// them: buttons 1 left, 2 right, 4 middle; shift state 1 Shift, 2 Ctrl,
// 4 Alt; or'ed when several are held. A single Qt::MouseButton gives its own
// code, any other button 0.

#include <Qt>

namespace flumo {

inline int uf_buttoncode(Qt::MouseButtons ae_buttons) {
    return (ae_buttons & Qt::LeftButton ? 1 : 0) | (ae_buttons & Qt::RightButton ? 2 : 0) |
           (ae_buttons & Qt::MiddleButton ? 4 : 0);
}

inline int uf_shiftcode(Qt::KeyboardModifiers ae_modifiers) {
    return (ae_modifiers & Qt::ShiftModifier ? 1 : 0) |
           (ae_modifiers & Qt::ControlModifier ? 2 : 0) | (ae_modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace flumo
