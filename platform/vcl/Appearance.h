// What keeps the windows usable with low vision, whatever the style and its colours: the control
// with the keyboard focus is ringed, and disabled texts stay readable.
#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

namespace vcl {

// The contrast of two colours as the accessibility guidelines measure it: 1 for the same
// luminance up to 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast a disabled text keeps with its background, and a focus ring with the window.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kRingContrast = 3.0;

// The palette with each disabled text colour moved toward its enabled colour until it reads
// against its disabled background with kTextContrast.
QPalette WithReadableDisabledText(QPalette palette);

// The colour the focus ring is drawn in on this palette.
QColor FocusRingColor(const QPalette& palette);

// From now on the focused control of every window carries the ring.
void RingTheFocusedControl(QApplication& app);

} // namespace vcl
