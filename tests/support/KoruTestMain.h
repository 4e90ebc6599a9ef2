#pragma once
#include "KoruApplication.h"

#include <QtTest>

// QTEST_MAIN with the programs' own application class, for the tests of what
// that class gives them: the error display of exceptions no window caught,
// and the Japanese user interface. The workstation is set to English first,
// so that whatever Japanese shows comes from the programs themselves.
#define KORU_TEST_MAIN(TestObject)                                                                                               \
    int main(int argc, char* argv[])                                                                                             \
    {                                                                                                                            \
        qputenv("LANG", "en_US.UTF-8");                                                                                          \
        qputenv("LANGUAGE", "en_US");                                                                                            \
        KoruApplication app(argc, argv);                                                                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                                 \
        TestObject tc;                                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                               \
        return QTest::qExec(&tc, argc, argv);                                                                                    \
    }
