// The base of the window tests. Each test gets the window as the program starts it (its
// creation handler lists the voices and finds the player), shown and active on the offscreen
// platform, or the whole start-up of the program; the speech engine is played by a
// RecordingEngine at the COM class registry and the player by a scripted window. Errors the
// handlers raise are collected instead of shown, and everything program-wide is put back after
// each test.
#pragma once

#include "support/doubles/RecordingEngine.h"
#include "support/doubles/ScriptedPlayer.h"
#include "ui/Unit1.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class WindowTest : public QObject {
    Q_OBJECT

protected:
    // Builds the window, runs its creation handler with the engine's modes as they are now,
    // shows it and waits until it is active; false when it never became active.
    [[nodiscard]] bool OpenWindow();
    // Runs a handler of the window as an event would.
    void Handle(const std::function<void()>& handler);
    // Starts the program as its main does (ui::StartUp: the main window with its creation
    // handler run, the About box, the main window shown), with the engine's modes as they are
    // now; its result. The program's windows are then ui::Form1 and ui::AboutBox, not form_.
    [[nodiscard]] bool StartProgram();

    std::unique_ptr<RecordingEngine> engine_;
    std::unique_ptr<ScriptedPlayerClass> playerClass_;
    std::unique_ptr<ui::TForm1> form_;
    QStringList errors_;

private:
    bool programStarted_ = false;

protected slots:
    // Three voices, "Anna", "Jan" and "Eva", with the engine's usual settings; the window not
    // yet built.
    virtual void init();
    virtual void cleanup();
};
