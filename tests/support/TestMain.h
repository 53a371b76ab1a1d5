// The entry of a test that needs the application object: the program's own title, COM
// initialised on the test's thread.
#pragma once

#include "platform/com/Com.h"
#include "platform/vcl/Application.h"

#include <QtTest>

#define KAVENOR_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv)                                                             \
    {                                                                                           \
        vcl::TApplication app(argc, argv);                                                      \
        com::CoInitialize(nullptr);                                                             \
        TestClass test;                                                                         \
        int result = QTest::qExec(&test, argc, argv);                                           \
        com::CoUninitialize();                                                                  \
        return result;                                                                          \
    }
