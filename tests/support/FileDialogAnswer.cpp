/*
 * Lets a test answer a dialog whose handler has not returned yet: a timer, started beforehand,
 * looks for the dialog from inside the event loop and runs the answer on it.
 */
#include "support/FileDialogAnswer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

void AnswerFileDialog(std::function<void(QFileDialog&)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // Keys reach a window only once it is the active one.
            if (dialog && dialog->isVisible() && dialog->isActiveWindow()) {
                answer(*dialog);
                // A dialog still open gets the same answer 20 ms later, so an answer must bear
                // being run more than once. The timer deletes itself only after the dialog has
                // closed.
                if (!dialog->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                }
                return;
            }
        }
    });
    poll->start(20);
}

void TypeFileName(QFileDialog& dialog, const std::string& path)
{
    // The keys go where the focus is: the dialog must have put it in its name field.
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!field || !field->hasFocus()) {
        dialog.reject();
        QFAIL("the file dialog's name field does not have the focus");
    }
    field->setText(QString::fromStdString(path));
    QTest::keyClick(field, Qt::Key_Return);
}

std::string AcceptOfferedName(QFileDialog& dialog)
{
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!field || !field->hasFocus()) {
        dialog.reject();
        return {};
    }
    // Read before Return closes the dialog; "a.srt" offered in /tmp/x gives /tmp/x/a.srt.
    const std::string offered = dialog.directory().filePath(field->text()).toStdString();
    QTest::keyClick(field, Qt::Key_Return);
    return offered;
}
