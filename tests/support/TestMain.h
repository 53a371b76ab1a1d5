// Entry points for test executables that need more than QTEST_MAIN gives.
#pragma once

#include "support/services/PrivateBus.h"
#include "support/services/SpeechDispatcherServer.h"
#include "support/services/XServer.h"
#include "platform/com/Com.h"
#include "platform/vcl/Application.h"

#include <QtTest>

// The program's application object around the tests, COM initialised on their thread. The
// speech engine finds no Speech Dispatcher, neither the desktop's nor one started on demand,
// unless a test starts its own.
template <class TestClass>
int RunWithApplication(int argc, char** argv)
{
    testsupport::NoSpeechDispatcher noService;
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    int result;
    {
        TestClass test; // releases what it holds before COM goes
        result = QTest::qExec(&test, argc, argv);
    }
    com::CoUninitialize();
    return result;
}

// The same on a private session bus, made before anything can open the desktop's.
#define KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(TestClass)                                              \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        PrivateBus bus;                                                                          \
        return RunWithApplication<TestClass>(argc, argv);                                        \
    }

// With KAVENOR_TEST_SCREEN set ("1366x768x24"), the windows show on an X server of the test's
// own with a screen of that size instead of the offscreen platform, so a scale factor
// (QT_SCALE_FACTOR) meets a real screen's edges and fonts.
#define KAVENOR_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        XServer display;                                                                         \
        if (const QString screen = qEnvironmentVariable("KAVENOR_TEST_SCREEN"); !screen.isEmpty()) { \
            QString error;                                                                       \
            if (!display.Start(&error, screen)) {                                                \
                qCritical("%s", qPrintable(error));                                              \
                return 1;                                                                        \
            }                                                                                    \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                   \
        }                                                                                        \
        return RunWithApplication<TestClass>(argc, argv);                                        \
    }
