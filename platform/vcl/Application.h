// The application object: the program's title, the guard every event handler runs through, the
// error box and the plain message box.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

// The program file's own icon, which every window shows: a drawing built into the program.
inline constexpr const char* ProgramIconResource = ":/MAINICON.svg";

// The title for a program file: no folder, nothing from the first "." on, first letter upper
// case and the rest lower case ("/usr/bin/kavenor" gives "Kavenor").
std::string TitleFromFileName(const std::string& path);

// The error box's text: a full stop is added when the last character sorts after ".".
std::string ErrorBoxText(const std::string& message);

// A program text as Qt wants it: UTF-8 when valid, else Windows-1250.
QString ToQString(const std::string& text);

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();

    const std::string& Title() const { return title_; }

    // When the error box of a failed handler opens: at once, or once the event that ran the
    // handler has been handled. A timer's own ticks go on only in a box opened after its tick.
    enum class ErrorBox { AtOnce, AfterHandler };

    // Runs an event handler; an error it raises ends it and is shown in the error box, and the
    // program goes on. Nothing thrown leaves this call.
    void Guard(const std::function<void()>& handler, ErrorBox when = ErrorBox::AtOnce);

    // Shows an error as the application does for an error no handler caught. Only one error box
    // is open at a time: an error raised while one is open goes to the standard error stream.
    void ShowException(const std::exception& error, ErrorBox when = ErrorBox::AtOnce);

    // When set, errors go here instead of the error box.
    std::function<void(const std::exception&)> OnException;

    // The plain message box: the title as caption, no icon, one "OK", centred on the screen.
    void MessageBox(const std::string& text);

    // Runs the message loop until the main window closes; returns the exit code.
    int Run();

    // Asks the program to end: before the message loop runs, the main window is never shown.
    void Terminate();
    bool Terminated() const { return terminated_; }

private:
    void ShowErrorBox(const std::string& text);

    std::unique_ptr<QApplication> qt_;
    std::string title_;
    bool errorBoxOpen_ = false;
    bool terminated_ = false;
};

// The one application object, made by the program's entry.
extern TApplication* Application;

} // namespace vcl
