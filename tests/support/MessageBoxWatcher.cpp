/*
 * Polls the top-level windows every 20 ms and, for each visible message box, records its texts,
 * time and accessible contents before closing it.
 */
#include "support/MessageBoxWatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QMessageBox>

MessageBoxWatcher::MessageBoxWatcher()
{
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &MessageBoxWatcher::Look);
    timer_.start(20);
}

void MessageBoxWatcher::Look()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        // The accessible parts are read while the box is still up, since the click below ends it.
        // Without an accessible interface, alert is false and read stays empty.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        QStringList read;
        for (int i = 0; reader && i < reader->childCount(); ++i)
            if (QAccessibleInterface* part = reader->child(i); part->role() == QAccessible::StaticText)
                read << part->text(QAccessible::Name);
        boxes_.append({box->windowTitle(), box->text(), clock_.elapsed(),
                       reader && reader->role() == QAccessible::AlertMessage, read});
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    }
}
