// The base of the tests of the cue timing's handlers: the real main window, not shown, against a
// scripted player window and a speaking object that records the texts it is given; subtitle
// files chosen in the real file dialog from a folder of the test's own. Errors the handlers raise
// are collected instead of shown; the pending cue starts empty in every test.
#pragma once

#include "support/doubles/RecordingVoice.h"
#include "support/doubles/ScriptedPlayer.h"
#include "support/TempFiles.h"
#include "ui/Unit1.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>

class CueWindowTest : public QObject {
    Q_OBJECT

protected:
    // Chooses the file in the dialog that "Otevřít titulky" opens.
    void OpenFile(const std::string& path);
    void Tick();
    void Start();

    std::unique_ptr<ui::TForm1> form_;
    std::unique_ptr<ScriptedPlayerClass> playerClass_;
    std::shared_ptr<ScriptedPlayerWindow> player_;
    RecordingVoice* voice_ = nullptr;
    QStringList errors_;
    std::unique_ptr<TempFiles> files_;

protected slots:
    virtual void init();
    virtual void cleanup();
};
