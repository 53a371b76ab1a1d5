// What screen readers are told of the controls Qt describes poorly, and of acts the window does
// not show. Qt describes a list without any relation, so the caption that names it is not found
// from the list; and it calls every main window a frame, so a dialog built on one is not
// announced as a dialog. A track bar's change is spoken by the program itself, in the voice being
// set: a screen reader that said the new value too would talk over it, so while the desktop says
// one runs, the change is not announced; the value is still there to be read when the control is
// met.
#pragma once

#include <QString>
#include <QWidget>

namespace vcl {

// From now on every list box and form made is described as the user meets it.
void DescribeControlsToScreenReaders();

// Tells screen readers what an act that changed nothing in the window did ("the voice-over is
// saved"), as a notification of the window's that shows nothing on the screen.
void Announce(QWidget* window, const QString& text);

// Whether the desktop says a screen reader runs (org.a11y.Status on the session bus), as last
// heard; false until it has answered.
bool ScreenReaderRuns();

// From the first call until the second, while a screen reader runs, screen readers are not told
// of a change of the control's value. The two come in pairs and do not nest.
void BeginQuietValueChange(QObject* control);
void EndQuietValueChange();

} // namespace vcl
