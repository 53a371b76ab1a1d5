// Controls that show or frame something and take no input: the bevel, the panel, the image and
// the label.
#pragma once

#include <QLabel>
#include <QWidget>

#include <string>

namespace vcl {

enum class TBevelCut { None, Lowered, Raised };

// How a control follows its parent's size: not at all, or across the parent's top edge at its
// own height, as wide as the parent whatever size the parent takes.
enum TAlign { alNone, alTop };

// A frame drawn with a light and a dark edge; two pixels high it is a line across the window.
class TBevel : public QWidget {
public:
    TBevel(QWidget* parent, int left, int top, int width, int height,
           TBevelCut style = TBevelCut::Lowered);
    void SetAlign(TAlign align);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FollowParent();

    TBevelCut style_;
    TAlign align_ = alNone;
};

// A plain area holding other controls, framed by an outer and an inner bevel.
class TPanel : public QWidget {
public:
    TPanel(QWidget* parent, int left, int top, int width, int height);
    void SetBevels(TBevelCut outer, TBevelCut inner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelCut outer_ = TBevelCut::Raised;
    TBevelCut inner_ = TBevelCut::None;
};

// A picture stretched to the image's size.
class TImage : public QLabel {
public:
    TImage(QWidget* parent, int left, int top, int width, int height);
    // A picture built into the program file, by its resource name.
    void LoadPicture(const QString& resource);
};

// A text whose size fits it.
class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, const QString& caption, int left, int top);
    void SetCaption(const QString& caption);
    // Breaks the caption into lines at word ends to fit that width, which the label keeps; its
    // height follows the lines.
    void SetWordWrap(int width);
};

} // namespace vcl
