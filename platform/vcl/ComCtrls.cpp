/*
 * Makes a progress bar, placed in pixels on its parent, starting empty at 0..100.
 */
#include "platform/vcl/ComCtrls.h"

namespace vcl {

TProgressBar::TProgressBar(QWidget* parent, int left, int top, int width, int height)
    : TControl<QProgressBar>(ClientOf(parent))
{
    setGeometry(left, top, width, height);
    setRange(0, 100);
    setValue(0);
}

} // namespace vcl
