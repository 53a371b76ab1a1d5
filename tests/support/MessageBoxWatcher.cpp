#include "MessageBoxWatcher.h"

#include <QPushButton>
#include <QApplication>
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
        boxes_.append({box->windowTitle(), box->text(), clock_.elapsed()});
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    }
}
