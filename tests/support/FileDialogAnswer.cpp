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
            if (dialog && dialog->isVisible()) {
                answer(*dialog);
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
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(field);
    field->setText(QString::fromStdString(path));
    QTest::keyClick(field, Qt::Key_Return);
}
