#include "platform/vcl/ScreenReaders.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <vector>

namespace vcl {

namespace {

// One entry of a list box, by its row.
class EntryAccessible : public QAccessibleInterface {
public:
    EntryAccessible(TListBox* list, int row) : list_(list), row_(row) {}

    // Rows can vanish while a screen reader still holds the entry, and the list can be destroyed:
    // the guarded pointer then turns null. The queries below that look up the row's item check
    // this first, as item() gives null for a row past the end.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem* entry = isValid() ? list_->item(row_) : nullptr;
        return entry && t == QAccessible::Name ? entry->text() : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The item's rectangle is in viewport coordinates and moves with scrolling, so it is
        // mapped from the viewport, not from the list's outer frame.
        const QRect place = list_->visualItemRect(list_->item(row_));
        return QRect(list_->viewport()->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = list_->item(row_)->isSelected();
        state.focused = list_->hasFocus() && list_->currentRow() == row_;
        state.disabled = !list_->isEnabled();
        // An entry even partly in view counts as visible; one scrolled wholly out is still
        // reported, but as offscreen.
        if (!list_->viewport()->rect().intersects(list_->visualItemRect(list_->item(row_))))
            state.offscreen = state.invisible = true;
        return state;
    }

private:
    QPointer<TListBox> list_;
    int row_;
};

// The list itself: its name, states and relations as for any control, its entries as children.
// Qt tells the entries' focus and selection by row, which is the child's index here too.
class ListBoxAccessible : public QAccessibleWidget {
public:
    explicit ListBoxAccessible(TListBox* list) : QAccessibleWidget(list, QAccessible::List) {}

    ~ListBoxAccessible() override
    {
        // The entries were registered by id with Qt's accessibility cache, which holds them until
        // they are deleted through it.
        for (QAccessible::Id id : entries_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return List()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the gap up to the requested row, so that position in entries_ and row stay equal:
        // with two entries made, child(4) makes rows 2, 3 and 4. Later calls return the same
        // object, which indexOfChild relies on when it compares pointers.
        while (int(entries_.size()) <= index)
            entries_.push_back(QAccessible::registerAccessibleInterface(
                new EntryAccessible(List(), int(entries_.size()))));
        return QAccessible::accessibleInterface(entries_[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (QAccessible::accessibleInterface(entries_[i]) == child)
                return int(i);
        return -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        return List()->hasFocus() && List()->currentRow() >= 0 ? child(List()->currentRow()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem* entry = List()->itemAt(at);
        return entry ? child(List()->row(entry)) : nullptr;
    }

private:
    TListBox* List() const { return static_cast<TListBox*>(widget()); }

    mutable std::vector<QAccessible::Id> entries_;
};

// A form: a frame, or a dialog once it has a dialog's border. Asked each time, since a form is
// described as soon as it is made, before its border is set.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

// What Announce tells, as a notification: screen readers say one when it shows. It has no size,
// so nothing of it is drawn.
class Notice : public QWidget {
public:
    explicit Notice(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
    }
};

// What the desktop says of its screen reader: asked once, then followed as it changes.
class ScreenReaderStatus : public QObject {
    Q_OBJECT
public:
    ScreenReaderStatus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(Changed(QString, QVariantMap, QStringList)));
        QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        ask << kInterface << kProperty;
        ask.setAutoStartService(false); // where no accessibility bus runs, none is started for us
        auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (reply.isValid())
                runs = reply.value().variant().toBool();
            call->deleteLater();
        });
    }

    bool runs = false;

private slots:
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kInterface && changed.contains(kProperty))
            runs = changed.value(kProperty).toBool();
    }

private:
    static inline const QString kService = QStringLiteral("org.a11y.Bus");
    static inline const QString kPath = QStringLiteral("/org/a11y/bus");
    static inline const QString kInterface = QStringLiteral("org.a11y.Status");
    static inline const QString kProperty = QStringLiteral("ScreenReaderEnabled");
};

ScreenReaderStatus* Status = nullptr;

// The control whose value change is kept from screen readers now, if any, and the handler that
// stood in front of Qt's bridge before (none: the bridge itself).
QPointer<QObject> Quiet;
QAccessible::UpdateHandler Before = nullptr;

// Stands in front of what was there while a control's change is kept quiet; everything else goes
// on as if it did not stand there.
void PassOnAllButTheQuietChange(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged && event->object() == Quiet)
        return;
    QAccessible::installUpdateHandler(Before);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(PassOnAllButTheQuietChange);
}

QAccessibleInterface* Describe(const QString&, QObject* object)
{
    if (auto* notice = dynamic_cast<Notice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    if (auto* list = dynamic_cast<TListBox*>(object))
        return new ListBoxAccessible(list);
    if (auto* form = dynamic_cast<TForm*>(object))
        return new FormAccessible(form);
    return nullptr;
}

} // namespace

void DescribeControlsToScreenReaders()
{
    QAccessible::installFactory(Describe);
    if (!Status)
        Status = new ScreenReaderStatus; // lives as long as the program
}

bool ScreenReaderRuns()
{
    return Status && Status->runs;
}

void BeginQuietValueChange(QObject* control)
{
    if (Quiet || !ScreenReaderRuns())
        return;
    Quiet = control;
    Before = QAccessible::installUpdateHandler(PassOnAllButTheQuietChange);
}

void EndQuietValueChange()
{
    if (!Quiet)
        return;
    Quiet = nullptr;
    QAccessible::installUpdateHandler(Before);
}

void Announce(QWidget* window, const QString& text)
{
    Notice* notice = nullptr;
    for (QObject* child : window->children())
        if (auto* made = dynamic_cast<Notice*>(child))
            notice = made;
    if (!notice)
        notice = new Notice(window);
    // Kept after it is said: the reader asks for its text once it has heard that it showed.
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}

} // namespace vcl

#include "ScreenReaders.moc"
