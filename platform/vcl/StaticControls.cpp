/*
 * Builds the plain controls and paints the frames of two of them. Each constructor takes its
 * parent through ClientOf and places the control there by hand, with no layout. Bevel and panel
 * draw their rings afresh at each paint from stored styles, while image and label leave the
 * painting to QLabel.
 */
#include "platform/vcl/StaticControls.h"

#include "platform/vcl/Controls.h"

#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

namespace vcl {

namespace {

// One edge ring of a bevel: a raised ring is light above and left, dark below and right.
void DrawBevel(QPainter& painter, const QRect& ring, const QPalette& palette, TBevelCut cut)
{
    if (cut != TBevelCut::None)
        qDrawShadeRect(&painter, ring, palette, cut == TBevelCut::Lowered, 1);
}

} // namespace

TBevel::TBevel(QWidget* parent, int left, int top, int width, int height, TBevelCut style)
    : QWidget(ClientOf(parent)), style_(style)
{
    setGeometry(left, top, width, height);
}

void TBevel::SetAlign(TAlign align)
{
    align_ = align;
    // Qt keeps a filter once per object, so a repeated call adds no second one.
    parentWidget()->installEventFilter(this);
    if (align_ == alTop)
        FollowParent();
}

bool TBevel::eventFilter(QObject* watched, QEvent* event)
{
    if (align_ == alTop && watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    // False lets the parent handle its own resize as well.
    return false;
}

void TBevel::FollowParent()
{
    // Replaces the constructor's left, top and width: in a parent 640 wide, a bevel 2 high becomes
    // 0, 0, 640, 2.
    setGeometry(0, 0, parentWidget()->width(), height());
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawBevel(painter, rect(), palette(), style_);
}

TPanel::TPanel(QWidget* parent, int left, int top, int width, int height)
    : QWidget(ClientOf(parent))
{
    setGeometry(left, top, width, height);
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner)
{
    outer_ = outer;
    inner_ = inner;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawBevel(painter, rect(), palette(), outer_);
    // An outer ring takes one pixel per side, so in a 100 by 40 panel the inner ring is 98 by 38;
    // without it, the inner ring runs along the edge.
    const int inset = outer_ == TBevelCut::None ? 0 : 1;
    DrawBevel(painter, rect().adjusted(inset, inset, -inset, -inset), palette(), inner_);
}

TImage::TImage(QWidget* parent, int left, int top, int width, int height)
    : QLabel(ClientOf(parent))
{
    setGeometry(left, top, width, height);
}

void TImage::LoadPicture(const QString& resource)
{
    // Read at the image's own size: a drawing comes out sharp, stretched to fill it.
    QImageReader reader(resource);
    reader.setScaledSize(size());
    setPixmap(QPixmap::fromImage(reader.read()));
}

TLabel::TLabel(QWidget* parent, const QString& caption, int left, int top)
    : QLabel(ClientOf(parent))
{
    move(left, top);
    SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    adjustSize();
}

void TLabel::SetWordWrap(int width)
{
    setWordWrap(true);
    // Fixed before adjustSize, which measures the wrapped lines under this limit; a later
    // SetCaption then changes only the height.
    setFixedWidth(width);
    adjustSize();
}

} // namespace vcl
