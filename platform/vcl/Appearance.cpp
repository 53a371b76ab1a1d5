#include "platform/vcl/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <memory>
#include <utility>

namespace vcl {

namespace {

double Luminance(const QColor& colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share)
{
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The style's own focus marking is faint on some controls (Fusion marks a track bar with a thin
// line in the highlight colour, and only after a Tab); this ring is drawn the same around all of
// them, just outside the control, and takes no input. It places itself rather than leave that to
// the style, which puts a focus frame's edge inside some controls; being a focus frame keeps it
// out of what screen readers list.
class FocusRing : public QFocusFrame {
public:
    static constexpr int kWidth = 2;

    explicit FocusRing(QWidget* control) : QFocusFrame(control->parentWidget()), control_(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        Follow();
    }

    QWidget* Control() const { return control_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == control_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Follow();
                break;
            default:
                break;
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), FocusRingColor(palette()));
    }

private:
    void Follow()
    {
        // Where the control touches its container's edge (a dialog's buttons in their box), the
        // ring would be cut off there; it is drawn over the control's own edge instead.
        const QRect outside = control_->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth);
        const bool fits = parentWidget()->rect().contains(outside);
        setGeometry(fits ? outside : control_->geometry());
        setMask(QRegion(rect()) - QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth)));
        if (fits)
            stackUnder(control_);
        else
            raise();
        setVisible(control_->isVisible());
    }

    QPointer<QWidget> control_;
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    double lighter = Luminance(a), darker = Luminance(b);
    if (lighter < darker)
        std::swap(lighter, darker);
    return (lighter + 0.05) / (darker + 0.05);
}

QPalette WithReadableDisabledText(QPalette palette)
{
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> texts[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
        {QPalette::HighlightedText, QPalette::Highlight},
    };
    for (const auto& [text, background] : texts) {
        const QColor faint = palette.color(QPalette::Disabled, text);
        const QColor behind = palette.color(QPalette::Disabled, background);
        // Toward the enabled colour, or toward black or white where even that would not read.
        QColor toward = palette.color(QPalette::Active, text);
        if (ContrastRatio(toward, behind) < kTextContrast)
            toward = ContrastRatio(Qt::black, behind) > ContrastRatio(Qt::white, behind) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
        // The least step that reads, so that disabled still looks disabled.
        QColor colour = faint;
        for (int step = 1; step <= 20 && ContrastRatio(colour, behind) < kTextContrast; ++step)
            colour = Mix(faint, toward, step / 20.0);
        palette.setColor(QPalette::Disabled, text, colour);
    }
    return palette;
}

QColor FocusRingColor(const QPalette& palette)
{
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    return ContrastRatio(highlight, palette.color(QPalette::Active, QPalette::Window)) >= kRingContrast
               ? highlight
               : palette.color(QPalette::Active, QPalette::WindowText);
}

void RingTheFocusedControl(QApplication& app)
{
    // One ring at a time, beside the control it rings, so it goes when that control's window goes.
    auto ring = std::make_shared<QPointer<FocusRing>>();
    QObject::connect(&app, &QApplication::focusChanged, &app, [ring](QWidget*, QWidget* now) {
        if (*ring && (*ring)->Control() == now)
            return;
        delete ring->data();
        if (now && !now->isWindow())
            *ring = new FocusRing(now);
    });
}

} // namespace vcl
