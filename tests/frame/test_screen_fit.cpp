// The windows on the workstations' screens: this executable runs once per
// screen size, the offscreen platform given that screen by a file of
// tests/frame/screens.
#include "CommonU.h"
#include "FrmMntAllergyU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruTestMain.h"
#include "PlPrev.h"
#include "PreviewWindow.h"
#include "ScreenRoom.h"
#include "TestDb.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <memory>

namespace {
enum class Kind { Editor, RecordList, Preview };

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// The window's frame lies where the task bar leaves room, and would with a
// title bar of a desktop's height (the offscreen platform draws none).
bool inRoom(const QWidget* w)
{
    const QRect frame = w->frameGeometry();
    const QRect contents = w->geometry();
    const int title = qMax(31, contents.top() - frame.top());
    const QRect withTitle(frame.left(), frame.top(), frame.width(),
                          title + contents.height() + frame.bottom() - contents.bottom());
    return ScreenRoom(w).contains(withTitle);
}

#define VERIFY_IN_ROOM(w)                                                                                             \
    QVERIFY2(inRoom(w), qPrintable(QStringLiteral("frame %1, room %2")                                                \
                                       .arg(describe((w)->frameGeometry()), describe(ScreenRoom(w)))))
}

Q_DECLARE_METATYPE(Kind)

class TestScreenFit : public QObject {
    Q_OBJECT
    TplPrev m_document;

    // A window of the kind, shown as the client shows it.
    std::unique_ptr<QDialog> open(Kind kind, bool maximised)
    {
        std::unique_ptr<QDialog> w;
        switch (kind) {
        case Kind::Editor: {
            auto e = std::make_unique<TFrmUpdTaiyou>();
            e->_KNO = 0;
            e->_VERNO = 1;
            w = std::move(e);
            break;
        }
        case Kind::RecordList:
            w = std::make_unique<TFrmMntAllergy>();
            break;
        case Kind::Preview:
            w = std::make_unique<koru::print::PreviewWindow>(m_document);
            break;
        }
        w->setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("window not shown");
        return w;
    }

private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"));
        QVERIFY(QDir().mkpath(AppDataFolder()));
        qInfo("screen %dx%d", QGuiApplication::primaryScreen()->size().width(),
              QGuiApplication::primaryScreen()->size().height());
        m_document.SetTitle(QStringLiteral("退院サマリー印刷"));
        m_document.BeginDoc();
        m_document.TextRect(170, 200, 1000, 250, QStringLiteral("退院時要約"), TplPrev::HAlign::Left,
                            TplPrev::VAlign::Top);
        m_document.EndDoc();
    }

    void init()
    {
        QFile::remove(IniFilePath());
    }

    // Each window opens within the room the screen's task bar leaves, title
    // bar included; a maximised one returns, when un-maximised, to the whole
    // room (the editor at least its designed size) rather than to the size
    // of its layout.
    void windowsFitTheirScreen_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("editor") << Kind::Editor << true;
        QTest::newRow("record list") << Kind::RecordList << false;
        QTest::newRow("record list maximised") << Kind::RecordList << true;
        QTest::newRow("print preview") << Kind::Preview << false;
        QTest::newRow("print preview maximised") << Kind::Preview << true;
    }
    void windowsFitTheirScreen()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, maximised);
        MessageRecorder rec;
        auto w = open(kind, maximised);
        QCOMPARE(w->isMaximized(), maximised);
        // Maximised, the platform gives the window its work area.
        if (!maximised) {
            VERIFY_IN_ROOM(w.get());
            return;
        }
        // What un-maximising returns to (the offscreen platform keeps a size
        // of its own for that, so the window's record is read).
        const QRect normal = w->normalGeometry();
        const QRect room = ContentRoom(w.get());
        QVERIFY2(normal.top() >= ScreenRoom(w.get()).top() && normal.bottom() <= room.bottom()
                     && normal.width() >= room.width() * 95 / 100 && normal.height() >= room.height() * 95 / 100,
                 qPrintable(QStringLiteral("restores to %1 in %2").arg(describe(normal), describe(room))));
        if (kind == Kind::Editor)
            QVERIFY(normal.width() >= 1030 && normal.height() >= 542);
    }

    // A window opens where its user closed it, maximised or not; a place
    // kept from a larger screen is brought into this one.
    void placementIsRemembered_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("leftMaximised");
        QTest::newRow("editor restored") << Kind::Editor << false;
        QTest::newRow("editor maximised") << Kind::Editor << true;
        QTest::newRow("record list restored") << Kind::RecordList << false;
        QTest::newRow("record list maximised") << Kind::RecordList << true;
    }
    void placementIsRemembered()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, leftMaximised);
        MessageRecorder rec;
        auto w = open(kind, true);
        w->showNormal();
        QTRY_VERIFY(!w->isMaximized());
        const QRect room = ContentRoom(w.get());
        const QRect chosen(room.topLeft() + QPoint(30, 40),
                           room.size() * 9 / 10);
        w->setGeometry(chosen);
        QTRY_COMPARE(w->geometry(), chosen);
        if (leftMaximised)
            w->showMaximized();
        QVERIFY(w->close());
        w.reset();

        auto again = open(kind, true);
        QCOMPARE(again->isMaximized(), leftMaximised);
        QCOMPARE(again->normalGeometry(), chosen);
    }

    void placementFromALargerScreen()
    {
        MessageRecorder rec;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        WriteWindowPlacement(QStringLiteral("FrmMntAllergy"),
                             {QRect(screen.right() - 100, screen.bottom() - 50, 2400, 1400), false});
        auto w = open(Kind::RecordList, true);
        QVERIFY(!w->isMaximized());
        VERIFY_IN_ROOM(w.get());
    }

};

KORU_TEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
