// The file dialogs, the platform's Dialogs unit.
#pragma once

#include <QObject>
#include <QWidget>

#include <string>

namespace vcl {

// The file-open dialog with the platform's defaults: every file listed, the system's title, a
// typed name need not exist, the name chosen last offered again.
class TOpenDialog : public QObject {
public:
    explicit TOpenDialog(QWidget* owner);
    // Shows the dialog modally; true when the user chose a file.
    bool Execute();
    const std::string& FileName() const { return fileName_; }
    // The name offered the next time; its folder is where the dialog starts.
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    // The file types offered, "Caption|*.a;*.b|Caption|*": the first applies at first. Empty
    // lists every file.
    void SetFilter(const std::string& filter) { filter_ = filter; }

protected:
    TOpenDialog(QWidget* owner, bool saving);

private:
    bool ChooseFile();

    QWidget* owner_;
    bool saving_ = false;
    std::string fileName_;
    std::string filter_;
};

// The file-save dialog: the open dialog's defaults, and a name that exists is replaced only once
// the user agrees.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(QWidget* owner) : TOpenDialog(owner, true) {}
};

} // namespace vcl
