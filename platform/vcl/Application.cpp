/*
 * Sets up Qt and stands between event handlers and its event loop. Handlers run through Guard,
 * whose caught errors go to ShowException and from there to OnException or the error box. The
 * constructor has to run first: it creates the QApplication that the boxes and the loop need, and
 * publishes the global pointer.
 */
#include "platform/vcl/Application.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Appearance.h"
#include "platform/vcl/ScreenReaders.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <cctype>
#include <cstdio>

namespace vcl {

TApplication* Application = nullptr;

std::string TitleFromFileName(const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

std::string ErrorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

QString ToQString(const std::string& text)
{
    return QString::fromStdString(rtl::AnsiToUtf8(text));
}

namespace {

std::string MessageOf(const std::exception& error)
{
    if (auto* e = dynamic_cast<const rtl::Exception*>(&error))
        return e->Message();
    return error.what();
}

void LoadQtTranslations(QApplication& app)
{
    // Qt's own dialogs speak the desktop's language, as a platform's dialogs do.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale::system(), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : qt_(std::make_unique<QApplication>(argc, argv)),
      title_(TitleFromFileName(argc > 0 ? argv[0] : ""))
{
    QApplication::setApplicationName(QString::fromStdString(title_));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(ProgramIconResource)));
    LoadQtTranslations(*qt_);
    QApplication::setPalette(WithReadableDisabledText(QApplication::palette()));
    RingTheFocusedControl(*qt_);
    DescribeControlsToScreenReaders();
    Application = this;
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

void TApplication::Guard(const std::function<void()>& handler, ErrorBox when)
{
    // The EAbort clause stands first, so an abort ends the handler without any message.
    try {
        handler();
    } catch (const rtl::EAbort&) {
    } catch (const std::exception& error) {
        ShowException(error, when);
    } catch (...) {
        ShowException(rtl::Exception("Unknown error"), when);
    }
}

void TApplication::ShowException(const std::exception& error, ErrorBox when)
{
    if (OnException) {
        OnException(error);
        return;
    }
    // The text is taken now because the exception is gone by the time a deferred box opens.
    std::string text = ErrorBoxText(MessageOf(error));
    if (when == ErrorBox::AfterHandler)
        QTimer::singleShot(0, qApp, [this, text] { ShowErrorBox(text); });
    else
        ShowErrorBox(text);
}

void TApplication::ShowErrorBox(const std::string& text)
{
    // exec runs a nested event loop, so timers and handlers can fail while the box is open; the
    // flag sends their errors to stderr instead of stacking boxes.
    if (errorBoxOpen_) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        return;
    }
    errorBoxOpen_ = true;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), ToQString(text),
                    QMessageBox::Ok);
    box.exec();
    errorBoxOpen_ = false;
}

void TApplication::MessageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title_), ToQString(text));
    // Added by its text, the button keeps the caption "OK", where a standard button may take a
    // translated one.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

int TApplication::Run()
{
    // A quit before exec has no loop to end, so the flag carries an early Terminate to this point.
    return terminated_ ? 0 : QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    QApplication::quit();
}

} // namespace vcl
