// The file-open dialog: it offers the name chosen last, a name typed over it is the one chosen,
// and a name in the program's code page is listed, typed and offered as it reads.
#include "platform/vcl/Dialogs.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// The names in the folder view, as it shows them.
QStringList Listed(const QAbstractItemView& view)
{
    // The model may hold more than this folder, so rows are counted under the view's root index.
    // Names come in the order shown, which the tests compare as well.
    QStringList names;
    for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row)
        names << view.model()->index(row, 0, view.rootIndex()).data().toString();
    return names;
}

} // namespace

// Execute holds the test until the dialog closes, so each test hands its answer to
// AnswerFileDialog first and the answer acts from inside Execute. What it saw goes into captured
// locals that are checked afterwards.
class OpenDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedNameWinsOverTheOfferedOne_data();
    void typedNameWinsOverTheOfferedOne();
    void nameInTheProgramsCodePageIsTypedAndOfferedAsItReads();
    void nameInTheProgramsCodePageIsListedAndChosenInTheFolderView_data();
    void nameInTheProgramsCodePageIsListedAndChosenInTheFolderView();
    void nameInTheProgramsCodePageIsListedByTheFileTypeChosen();
    void nameToSaveIsNeverTakenForAFileInTheProgramsCodePage();

private:
    // dialog_ is a plain pointer to a dialog created with owner_ as its owner; cleanup resets the
    // owner and does not delete the dialog itself.
    std::unique_ptr<QWidget> owner_;
    vcl::TOpenDialog* dialog_ = nullptr;
    std::unique_ptr<TempFiles> files_;
};

// Runs the dialog once and chooses last.txt, so that each test starts with a name to be offered.
// If a check fails here, Qt Test does not run the test function.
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

// The owner goes before the files. dialog_ keeps its old value until the next init, so nothing may
// use it in between.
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

    // With nothing typed, Enter alone must accept the name offered.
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
    // An empty path marks the row that types nothing; the other rows type the full path and not
    // just the name.
    const std::string path = typed.isEmpty() ? std::string() : files_->Path(typed.toStdString());
    AnswerFileDialog([&](QFileDialog& d) {
        auto* field = d.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(field);
        // Read before the field is touched, since typing replaces the offered name.
        offered = field->text();
        if (path.empty()) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (focused) {
            TypeFileName(d, path);
        } else {
            // setText, unlike key strokes, does not emit textEdited, so the dialog must notice the
            // new text without that signal. The Return goes straight to the field although it has
            // no focus.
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

// On disk the name is 11 bytes, with í and š as one byte each; typed as UTF-8 it is 13. The dialog
// has to match the two and return the bytes on disk, by which the file can be opened.
void OpenDialogTest::nameInTheProgramsCodePageIsTypedAndOfferedAsItReads()
{
    const std::string onDisk = files_->Write("Pel\xed\x9aky.txt", ""); // Windows-1250
    const QString reads = QString::fromStdString(files_->Path("Pelíšky.txt"));
    AnswerFileDialog([&](QFileDialog& d) { TypeFileName(d, reads.toStdString()); });
    QVERIFY(dialog_->Execute());
    // Compared as bytes: decoded as UTF-8, the two odd bytes would turn into replacement
    // characters and a wrong name could pass for the right one.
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

void OpenDialogTest::nameInTheProgramsCodePageIsListedAndChosenInTheFolderView_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("first letters and Enter") << "keys";
    QTest::newRow("double click") << "double click";
    QTest::newRow("selected, then Open") << "open";
    // The folder's files sorted again while the file is selected.
    QTest::newRow("selected, sorted, then Open") << "sort";
}

// The answer is run repeatedly while the dialog is open: it returns without acting until the
// folder is listed, acts once, and gives up if the action left the dialog open.
void OpenDialogTest::nameInTheProgramsCodePageIsListedAndChosenInTheFolderView()
{
    QFETCH(QString, how);

    const std::string onDisk = files_->Write("Pel\xed\x9aky.txt", ""); // Windows-1250
    // The literal is split after \x8a because the letters "af" that follow are hexadecimal digits
    // and would be taken into the escape.
    files_->Write("\x8a" "afr\xe1nek.srt", ""); // "Šafránek.srt", not a subtitle file here
    dialog_->SetFilter("Titulky|*.txt");
    QStringList listed;
    QString field;
    bool acted = false;
    AnswerFileDialog([&](QFileDialog& d) {
        if (acted) { // and the dialog is still open
            d.reject();
            return;
        }
        auto* view = d.findChild<QAbstractItemView*>("treeView"); // the details, as the dialog starts
        QVERIFY(view && view->isVisible());
        const QModelIndex folder = view->rootIndex();
        const QStringList names = Listed(*view);
        if (!names.contains("last.txt"))
            return; // the folder is still being read
        listed = names;
        // indexOf gives -1 for a name not listed, which makes an invalid index; the dialog is then
        // rejected and the comparison of the listing below fails.
        const QModelIndex file = view->model()->index(int(names.indexOf("Pelíšky.txt")), 0, folder);
        if (!file.isValid()) {
            d.reject();
            return;
        }
        // Set before acting, so that a later run rejects the dialog instead of acting twice.
        acted = true;
        view->setFocus();
        if (how == "keys") {
            // The view's search by typed letters goes by the names as shown, so "pel" has to find
            // the file.
            QTest::keyClicks(view, "pel");
            QCOMPARE(view->currentIndex(), file);
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == "double click") {
            // visualRect is in the viewport's coordinates, so the clicks go to the viewport and
            // not to the view.
            const QPoint at = view->visualRect(file).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            view->setCurrentIndex(file);
            if (how == "sort") {
                // Sorting moves the rows and may leave the index in file stale, so from here the
                // view is asked for its current one. Selection and current row must both have
                // followed the file.
                view->model()->sort(0, Qt::DescendingOrder);
                QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList({view->currentIndex()}));
                QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("Pelíšky.txt"));
            }
            // Read before the click on Open closes the dialog.
            field = d.findChild<QLineEdit*>("fileNameEdit")->text();
            d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
        }
    });
    const bool chosen = dialog_->Execute();
    QCOMPARE(listed, QStringList({"last.txt", "other.txt", "Pelíšky.txt"}));
    QVERIFY(chosen);
    QCOMPARE(QByteArray::fromStdString(dialog_->FileName()), QByteArray::fromStdString(onDisk));
    if (how == "open" || how == "sort")
        QCOMPARE(field, QStringLiteral("Pelíšky.txt"));
}

// The first full listing is kept and the next file type chosen by key; a later run keeps the
// second listing and closes the dialog.
void OpenDialogTest::nameInTheProgramsCodePageIsListedByTheFileTypeChosen()
{
    files_->Write("Pel\xed\x9aky.txt", "");
    files_->Write("\x8a" "afr\xe1nek.srt", "");
    dialog_->SetFilter("Titulky|*.txt|Všechny soubory|*");
    QStringList first;
    QStringList then;
    AnswerFileDialog([&](QFileDialog& d) {
        auto* view = d.findChild<QAbstractItemView*>("treeView");
        auto* types = d.findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(view && types);
        const QStringList names = Listed(*view);
        if (!names.contains("last.txt"))
            return; // the folder is still being read
        if (first.isEmpty()) {
            first = names;
            types->setFocus();
            // Moves from "Titulky" to "Všechny soubory", index 1. Once that index is current the
            // listing is taken even without the .srt file, so a missing name fails the comparison
            // instead of keeping the dialog open.
            QTest::keyClick(types, Qt::Key_Down);
        } else if (names.contains("Šafránek.srt") || types->currentIndex() == 1) {
            then = names;
            d.reject();
        }
    });
    QVERIFY(!dialog_->Execute());
    QCOMPARE(first, QStringList({"last.txt", "other.txt", "Pelíšky.txt"}));
    QCOMPARE(then, QStringList({"last.txt", "other.txt", "Pelíšky.txt", "Šafránek.srt"}));
}

// Qt asks before replacing the file named as typed; one whose bytes only read the same would be
// replaced unasked.
void OpenDialogTest::nameToSaveIsNeverTakenForAFileInTheProgramsCodePage()
{
    files_->Write("Pel\xed\x9aky.wav", "voice-over"); // Windows-1250
    // The same name in UTF-8: it reads like the file just written but no file has these bytes, so
    // the typed path must come back unchanged.
    const std::string typed = files_->Path("Pelíšky.wav");
    vcl::TSaveDialog save(owner_.get());
    AnswerFileDialog([&](QFileDialog& d) { TypeFileName(d, typed); });
    QVERIFY(save.Execute());
    QCOMPARE(QByteArray::fromStdString(save.FileName()), QByteArray::fromStdString(typed));
}

KAVENOR_TEST_MAIN(OpenDialogTest)
#include "tst_open_dialog.moc"
