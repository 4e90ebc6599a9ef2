// The application class both programs run under: an exception no window
// caught reaches the error display and the program goes on; message boxes
// and calendars speak Japanese on an English workstation.
#include "DbError.h"
#include "KoruTestMain.h"
#include "TestDb.h"

#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
// Throws from a real button click or a zero-delay timer and checks that each exception comes out
// as a message of the expected kind and text, twice in a row. The other tests open real message
// boxes and a calendar and read the words Qt puts on them. A modal box blocks the call that opens
// it, so AnswerNextBox has to be armed first; it then polls from the event loop that runs inside
// the box.
enum class Source { Click, Timer };

void Throw(bool database)
{
    if (database)
        throw DbError(QStringLiteral("EOleException"), QStringLiteral("サーバーとの接続が切れました。"));
    throw std::runtime_error("ファイルに書き込めません。");
}

// Waits for the next message box, notes the texts of its buttons (without
// their keyboard marks) and answers it with No, or OK where it has no No.
void AnswerNextBox(QStringList* shown)
{
    // The function runs from timers after this call has returned, so it lives on the heap, held by
    // its own lambda. Emptying it once a box is found breaks that cycle; QTimer was given a copy,
    // so the running code is not the one destroyed.
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [shown, poll, tries] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *poll = nullptr;
            // Both styles of keyboard mark go: "はい(&Y)" becomes "はい" and "&OK" becomes "OK".
            for (QAbstractButton* b : box->buttons())
                *shown << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            // The order of the buttons depends on the platform's style; sorting makes the list
            // comparable.
            shown->sort();
            QAbstractButton* no = box->button(QMessageBox::No);
            (no ? no : box->button(QMessageBox::Ok))->click();
            return;
        }
        // Gives up after 500 looks ten milliseconds apart, about five seconds.
        if (++*tries < 500)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
}

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Msg::Kind)

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorReachesTheErrorDisplay_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<bool>("database");
        QTest::addColumn<Msg::Kind>("kind");
        QTest::addColumn<QString>("text");
        // A DbError is expected as a warning, the other exception as an error; the text is the
        // class name, CR LF and the message.
        QTest::newRow("database error from a click")
            << Source::Click << true << Msg::Kind::Warning << "EOleException\r\nサーバーとの接続が切れました。";
        QTest::newRow("other error from a click")
            << Source::Click << false << Msg::Kind::Error << "std::runtime_error\r\nファイルに書き込めません。";
        QTest::newRow("database error from a timer")
            << Source::Timer << true << Msg::Kind::Warning << "EOleException\r\nサーバーとの接続が切れました。";
    }
    void uncaughtErrorReachesTheErrorDisplay()
    {
        QFETCH(Source, source);
        QFETCH(bool, database);
        QFETCH(Msg::Kind, kind);
        QFETCH(QString, text);
        MessageRecorder rec;
        QPushButton button(QStringLiteral("登録"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            Throw(database);
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The second round shows that the first exception stopped neither the event loop nor the
        // error display.
        for (int i = 1; i <= 2; ++i) {
            if (source == Source::Click)
                QTest::mouseClick(&button, Qt::LeftButton);
            else
                QTimer::singleShot(0, [database] { Throw(database); });
            // A timer's exception is thrown while this line runs the event loop; a click's is
            // thrown inside mouseClick.
            QTRY_COMPARE(rec.messages.size(), i);
            QCOMPARE(rec.messages.last().first, kind);
            QCOMPARE(rec.messages.last().second, text);
        }
        // The program went on: the same window still takes its clicks.
        QCOMPARE(clicks, source == Source::Click ? 2 : 0);
    }

    void messageBoxButtonsAreJapanese_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QStringList>("buttons");
        // In sorted order: い comes before は.
        QTest::newRow("question") << true << QStringList{QStringLiteral("いいえ"), QStringLiteral("はい")};
        QTest::newRow("information") << false << QStringList{QStringLiteral("OK")};
    }
    void messageBoxButtonsAreJapanese()
    {
        QFETCH(bool, question);
        QFETCH(QStringList, buttons);
        QStringList shown;
        AnswerNextBox(&shown);
        // AnswerNextBox presses No, so Question has to return false.
        if (question)
            QVERIFY(!Msg::Question(QStringLiteral("削除します。\r\nよろしいですか？"), Msg::Harmless::No));
        else
            Msg::Information(QStringLiteral("正常に出力しました。"));
        QCOMPARE(shown, buttons);
    }

    void calendarsAreJapanese()
    {
        // The default locale is asked, which the program sets, not the workstation's own.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 7), QLocale::LongFormat), QStringLiteral("2026年12月7日月曜日"));
        QCalendarWidget calendar;
        calendar.setHorizontalHeaderFormat(QCalendarWidget::LongDayNames);
        calendar.setFirstDayOfWeek(Qt::Monday);
        calendar.setCurrentPage(2026, 12);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // These object names are Qt's internal ones. findChild gives null if one is not found, so
        // the pointers are checked before use.
        auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        auto* year = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        auto* days = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(month && year && days);
        QCOMPARE(year->text(), QStringLiteral("2026"));
        QCOMPARE(month->text(), QStringLiteral("12月"));
        // Row 0 holds the day names and column 0 belongs to the week numbers, so with Monday first
        // the days are in columns 1 to 7.
        QCOMPARE(days->model()->index(0, 1).data().toString(), QStringLiteral("月曜日"));
        QCOMPARE(days->model()->index(0, 7).data().toString(), QStringLiteral("日曜日"));
    }
};

KORU_TEST_MAIN(TestApplication)
#include "test_application.moc"
