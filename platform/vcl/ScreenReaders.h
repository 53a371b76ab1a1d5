// What screen readers are told of the controls Qt describes poorly, and of acts the window does
// not show. Qt describes a list without any relation, so the caption that names it is not found
// from the list; and it calls every main window a frame, so a dialog built on one is not
// announced as a dialog.
#pragma once

#include <QString>
#include <QWidget>

namespace vcl {

// From now on every list box and form made is described as the user meets it.
void DescribeControlsToScreenReaders();

// Tells screen readers what an act that changed nothing in the window did ("the voice-over is
// saved"), as a notification of the window's that shows nothing on the screen.
void Announce(QWidget* window, const QString& text);

} // namespace vcl
