// The progress bar, of the platform's common controls (its ComCtrls unit; the track bar has
// a file of its own).
#pragma once

#include "platform/vcl/Controls.h"

#include <QProgressBar>

namespace vcl {

// A bar that fills from Min to Max as a task goes on.
class TProgressBar : public TControl<QProgressBar> {
public:
    TProgressBar(QWidget* parent, int left, int top, int width, int height);
    void SetMax(int max) { setMaximum(max); }
    void SetPosition(int position) { setValue(position); }
    int Position() const { return value(); }
};

} // namespace vcl
