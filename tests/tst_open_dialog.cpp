// The file-open dialog: it offers the name chosen last, a name typed over it is the one chosen,
// and a name in the program's code page is typed and offered as it reads.
#include "platform/vcl/Dialogs.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

class OpenDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedNameWinsOverTheOfferedOne_data();
    void typedNameWinsOverTheOfferedOne();
    void nameInTheProgramsCodePageIsTypedAndOfferedAsItReads();

private:
    std::unique_ptr<QWidget> owner_;
    vcl::TOpenDialog* dialog_ = nullptr;
    std::unique_ptr<TempFiles> files_;
};

void OpenDialogTest::init()
{
    owner_ = std::make_unique<QWidget>();
    dialog_ = new vcl::TOpenDialog(owner_.get());
    files_ = std::make_unique<TempFiles>();
    files_->Write("other.txt", "");
    const std::string last = files_->Write("last.txt", "");
    AnswerFileDialog([last](QFileDialog& d) { TypeFileName(d, last); });
    QVERIFY(dialog_->Execute());
    QCOMPARE(dialog_->FileName(), last);
}

void OpenDialogTest::cleanup()
{
    owner_.reset();
    files_.reset();
}

void OpenDialogTest::typedNameWinsOverTheOfferedOne_data()
{
    QTest::addColumn<QString>("typed"); // nothing typed when empty
    QTest::addColumn<bool>("focused");  // whether the name field has the focus while it is typed
    QTest::addColumn<QString>("chosen");

    QTest::newRow("nothing typed") << "" << true << "last.txt";
    QTest::newRow("another file") << "other.txt" << true << "other.txt";
    QTest::newRow("a new name") << "new.txt" << true << "new.txt";
    // As an accessibility client sets the field's text while the focus is elsewhere.
    QTest::newRow("another file, field not focused") << "other.txt" << false << "other.txt";
    QTest::newRow("a new name, field not focused") << "new.txt" << false << "new.txt";
}

void OpenDialogTest::typedNameWinsOverTheOfferedOne()
{
    QFETCH(QString, typed);
    QFETCH(bool, focused);
    QFETCH(QString, chosen);

    QString offered;
    const std::string path = typed.isEmpty() ? std::string() : files_->Path(typed.toStdString());
    AnswerFileDialog([&](QFileDialog& d) {
        auto* field = d.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(field);
        offered = field->text();
        if (path.empty()) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (focused) {
            TypeFileName(d, path);
        } else {
            field->clearFocus();
            field->setText(QString::fromStdString(path));
            QTest::keyClick(field, Qt::Key_Return);
        }
    });
    QVERIFY(dialog_->Execute());
    QCOMPARE(offered, QString("last.txt"));
    QCOMPARE(QString::fromStdString(dialog_->FileName()),
             QString::fromStdString(files_->Path(chosen.toStdString())));
}

void OpenDialogTest::nameInTheProgramsCodePageIsTypedAndOfferedAsItReads()
{
    const std::string onDisk = files_->Write("Pel\xed\x9aky.txt", ""); // Windows-1250
    const QString reads = QString::fromStdString(files_->Path("Pelíšky.txt"));
    AnswerFileDialog([&](QFileDialog& d) { TypeFileName(d, reads.toStdString()); });
    QVERIFY(dialog_->Execute());
    QCOMPARE(QByteArray::fromStdString(dialog_->FileName()), QByteArray::fromStdString(onDisk));

    // Offered again the next time as it reads.
    QString offered;
    AnswerFileDialog([&](QFileDialog& d) {
        offered = d.findChild<QLineEdit*>("fileNameEdit")->text();
        d.reject();
    });
    QVERIFY(!dialog_->Execute());
    QCOMPARE(offered, QStringLiteral("Pelíšky.txt"));
}

KAVENOR_TEST_MAIN(OpenDialogTest)
#include "tst_open_dialog.moc"
