// The windows on the workstations' screens: this executable runs once per
// screen size, the offscreen platform given that screen by a file of
// tests/frame/screens.
#include "../summary/fixtures.h"
#include "CommonU.h"
#include "FrmAccessLogU.h"
#include "FrmBackUpU.h"
#include "FrmCompletionReportU.h"
#include "FrmDBSettingU.h"
#include "FrmDlgTyPrnSetU.h"
#include "FrmDspErrLogU.h"
#include "FrmFstMainU.h"
#include "FrmImpKanjaU.h"
#include "FrmLoginU.h"
#include "FrmMailMainU.h"
#include "FrmMainU.h"
#include "FrmMntAllergyU.h"
#include "FrmMntDeviceU.h"
#include "FrmMntDrKaU.h"
#include "FrmMntHospU.h"
#include "FrmMntKaU.h"
#include "FrmMntKanbyoU.h"
#include "FrmMntKanjaU.h"
#include "FrmMntKanopeU.h"
#include "FrmMntMenuU.h"
#include "FrmMntUserU.h"
#include "FrmMyTempleU.h"
#include "FrmOutCsvRecordU.h"
#include "FrmOutCsvU.h"
#include "FrmOutFhirU.h"
#include "FrmOutKanjaU.h"
#include "FrmReKanjaU.h"
#include "FrmReadMessU.h"
#include "FrmRestoreU.h"
#include "FrmSelNyuU.h"
#include "FrmSelOldCopyU.h"
#include "FrmSrcByoU.h"
#include "FrmSrcDrU.h"
#include "FrmSrcKanjaU.h"
#include "FrmSrcOpeU.h"
#include "FrmUpdAllergyU.h"
#include "FrmUpdDeviceU.h"
#include "FrmUpdKanbyoU.h"
#include "FrmUpdKanopeU.h"
#include "FrmUpdMessU.h"
#include "FrmUpdMyTempU.h"
#include "FrmUpdTaiByoU.h"
#include "FrmUpdTaiOpeU.h"
#include "FrmUpdTaiyouU.h"
#include "FrmVerU.h"
#include "KoruTestMain.h"
#include "PlPrev.h"
#include "PreviewWindow.h"
#include "ScreenRoom.h"
#include "TestDb.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {
// Selects the window class that open() builds. The data tables carry it from row to test, which is
// why it is declared as a metatype below.
enum class Kind { Editor, RecordList, Preview };

// Writes a rectangle as left,top and then width x height for the failure texts: QRect(10, 20, 300,
// 200) becomes "10,20 300x200".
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
    // The distance from the frame's top to the contents' top is the title bar as drawn. Where none
    // is drawn it is 0 and 31 pixels are assumed; a taller real one counts in full.
    const int title = qMax(31, contents.top() - frame.top());
    // The height is put together again from title, contents and lower border. An undecorated
    // 800x600 window at 0,0 is tested as 800x631, so one that fills the room to its last pixel
    // fails.
    const QRect withTitle(
        frame.left(), frame.top(), frame.width(), title + contents.height() + frame.bottom() - contents.bottom());
    return ScreenRoom(w).contains(withTitle);
}

// What of the window's texts does not fit its place: a label's text wider
// than the label leaves it inside its frame, a column title or a value wider
// than its column (the rows the grid shows).
QStringList cutTexts(const QWidget* window)
{
    // One entry per text that is cut, with its object name, the text, and the pixels needed
    // against those there. An empty list means everything fits.
    QStringList cut;
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show with its window, so one on a hidden page
        // is left out. Wrapped labels use further lines instead of more width, and in rich text
        // the tags would be measured as if they were drawn.
        if (!l->isVisibleTo(window) || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            continue;
        // contentsRect has already taken off the frame. The margin counts on both sides, the
        // indent once, and Qt's default indent of -1 counts as 0: contents of 100 pixels with a
        // margin of 2 leave 96.
        const int room = l->contentsRect().width() - 2 * l->margin() - qMax(0, l->indent());
        int need = 0;
        // Lines of one label stand below each other, so the widest one decides and not their sum.
        for (const QString& line : l->text().split(u'\n'))
            need = qMax(need, l->fontMetrics().horizontalAdvance(line));
        if (need > room)
            cut << QStringLiteral("%1「%2」%3>%4").arg(l->objectName(), l->text()).arg(need).arg(room);
    }
    for (const QTableView* g : window->findChildren<QTableView*>()) {
        // A grid without a model has no columns to measure, and the loop below would go through a
        // null pointer.
        if (!g->isVisibleTo(window) || !g->model())
            continue;
        const QHeaderView* h = g->horizontalHeader();
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            // A column that is hidden or has no width shows nothing, so nothing in it can be cut.
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                continue;
            const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
            // The wider of title and values decides. The cast is needed because QTableView
            // redeclares sizeHintForColumn as protected, while it is public in QAbstractItemView.
            const int need = qMax(h->sectionSizeHint(c), static_cast<const QAbstractItemView*>(g)->sizeHintForColumn(c));
            // A column exactly as wide as its need passes.
            if (need > h->sectionSize(c))
                cut << QStringLiteral("%1 column「%2」%3>%4").arg(g->objectName(), title).arg(need).arg(h->sectionSize(c));
        }
    }
    return cut;
}

// A macro and not a function, because QVERIFY2 leaves the function it stands in and reports that
// line: here that has to be the test itself. The argument is evaluated several times, so pass an
// expression without side effects.
#define VERIFY_IN_ROOM(w)                                                                                                        \
    QVERIFY2(                                                                                                                    \
        inRoom(w), qPrintable(QStringLiteral("frame %1, room %2").arg(describe((w)->frameGeometry()), describe(ScreenRoom(w)))))
}

// Stands outside the unnamed namespace because it specialises a Qt template, which has to happen
// at global scope. addColumn and QFETCH need it to carry a Kind.
Q_DECLARE_METATYPE(Kind)

// Where the screenshots of the windows go, for a look at each of them.
static const QString kShots = QStringLiteral(KORU_SHOTS_DIR);

// The database, the login and the document to preview are made once; the settings file is removed
// before each row, so rows do not inherit what a window kept. The placement tests build their
// windows with open(), the text test with the factories of namedWindows(). Windows are locals of
// the tests, so m_document outlives them.
class TestScreenFit : public QObject {
    Q_OBJECT
    TplPrev m_document;

    // A window of the kind, shown as the client shows it.
    std::unique_ptr<QDialog> open(Kind kind, bool maximised)
    {
        std::unique_ptr<QDialog> w;
        switch (kind) {
        case Kind::Editor: {
            // The keys are set before the window is shown below. This row is about the window's
            // place alone, while the text test opens the editor on a summary it has written.
            auto e = std::make_unique<TFrmUpdTaiyou>();
            e->KNO = 0;
            e->VERNO = 1;
            w = std::move(e);
            break;
        }
        case Kind::RecordList:
            w = std::make_unique<TFrmMntAllergy>();
            break;
        case Kind::Preview:
            // The document was completed in initTestCase, between BeginDoc and EndDoc, before a
            // preview is opened on it.
            w = std::make_unique<koru::print::PreviewWindow>(m_document);
            break;
        }
        // Set before show(), so the window comes up in this state at once. It is just a request: a
        // remembered placement overrides it, which the placement tests rely on.
        w->setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        w->show();
        // QVERIFY cannot be used here, as it returns without a value and this method returns a
        // pointer. A warning goes to the log and the checks of the calling test decide.
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("window not shown");
        return w;
    }

    // The windows whose texts are checked, by name.
    static const std::map<QString, std::function<QDialog*()>>& namedWindows()
    {
        // The map holds factories, not windows, so the data function can list the names without
        // creating a window. A factory hands ownership to its caller. Being a std::map, it yields
        // the rows in the order of their names.
        static const std::map<QString, std::function<QDialog*()>> windows = {
            {QStringLiteral("main"),
                [] {
                    // Replaces the login step by one that succeeds at once, before the main window
                    // exists, since nobody is there to fill in a login dialog. The replacement
                    // stays in force for the rows after it.
                    TFrmMain::LoginRunner() = [](QWidget*) { return true; };
                    return new TFrmMain;
                }},
            {QStringLiteral("summary-editor"),
                [] {
                    auto* e = new TFrmUpdTaiyou;
                    // The same numbers as in the Summary(1, 1) that textsShowWhole writes before
                    // it calls this factory; change them together.
                    e->KNO = 1;
                    e->VERNO = 1;
                    return e;
                }},
            {QStringLiteral("data-source"), [] { return new TFrmDBSetting; }},
            {QStringLiteral("print-settings"), [] { return new TFrmDlgTyPrnSet; }},
            {QStringLiteral("users"), [] { return new TFrmMntUser; }},
            {QStringLiteral("hospital"), [] { return new TFrmMntHosp; }},
            {QStringLiteral("patient"), [] { return new TFrmMntKanja; }},
            {QStringLiteral("patient-search"), [] { return new TFrmSrcKanja; }},
            {QStringLiteral("allergies"), [] { return new TFrmMntAllergy; }},
            {QStringLiteral("allergy"), [] { return new TFrmUpdAllergy; }},
            {QStringLiteral("message"), [] { return new TFrmUpdMess; }},
            {QStringLiteral("fhir-export"), [] { return new TFrmOutFhir; }},
            {QStringLiteral("backup"), [] { return new TFrmBackUp; }},
            {QStringLiteral("restore"), [] { return new TFrmRestore; }},
            {QStringLiteral("doctor-departments"), [] { return new TFrmMntDrKa; }},
            {QStringLiteral("departments"), [] { return new TFrmMntKa; }},
            {QStringLiteral("maintenance-menu"), [] { return new TFrmMntMenu; }},
            {QStringLiteral("access-log"), [] { return new TFrmAccessLog; }},
            {QStringLiteral("summary-csv"), [] { return new TFrmOutCsv; }},
            {QStringLiteral("allergy-csv"), [] { return new TFrmOutCsvAle; }},
            {QStringLiteral("device-csv"), [] { return new TFrmOutCsvDev; }},
            {QStringLiteral("error-log"), [] { return new TFrmDspErrLog; }},
            {QStringLiteral("login"), [] { return new TFrmLogin; }},
            {QStringLiteral("version"), [] { return new TFrmVer; }},
            {QStringLiteral("messages"), [] { return new TFrmMailMain; }},
            {QStringLiteral("message-read"), [] { return new TFrmReadMess; }},
            {QStringLiteral("patient-import"), [] { return new TFrmImpKanja; }},
            {QStringLiteral("patient-csv"), [] { return new TFrmOutKanja; }},
            {QStringLiteral("patient-registration"), [] { return new TFrmReKanja; }},
            {QStringLiteral("devices"), [] { return new TFrmMntDevice; }},
            {QStringLiteral("device"), [] { return new TFrmUpdDevice; }},
            {QStringLiteral("diseases"), [] { return new TFrmMntKanbyo; }},
            {QStringLiteral("disease"), [] { return new TFrmUpdKanbyo; }},
            {QStringLiteral("operations"), [] { return new TFrmMntKanope; }},
            {QStringLiteral("operation"), [] { return new TFrmUpdKanope; }},
            {QStringLiteral("disease-search"), [] { return new TFrmSrcByo; }},
            {QStringLiteral("doctor-search"), [] { return new TFrmSrcDr; }},
            {QStringLiteral("operation-search"), [] { return new TFrmSrcOpe; }},
            {QStringLiteral("completion-report"), [] { return new TFrmCompletionReport; }},
            {QStringLiteral("templates"), [] { return new TFrmMyTemple; }},
            {QStringLiteral("template"), [] { return new TFrmUpdMyTemp; }},
            {QStringLiteral("admission-pick"), [] { return new TFrmSelNyu; }},
            {QStringLiteral("copy-pick"), [] { return new TFrmSelOldCopy; }},
            {QStringLiteral("summary-disease"), [] { return new TFrmUpdTaiByo; }},
            {QStringLiteral("summary-operation"), [] { return new TFrmUpdTaiOpe; }},
            {QStringLiteral("setup"), [] { return new TFrmFstMain; }},
        };
        return windows;
    }

private slots:
    void initTestCase()
    {
        TestDb::Init();
        TestDb::LoginAs(QStringLiteral("dr1"));
        // mkpath also succeeds when the folder is already there, so repeated runs pass.
        QVERIFY(QDir().mkpath(AppDataFolder()));
        // The executable runs once per screen size, and this line tells in the log which run a
        // failure belongs to.
        qInfo(
            "screen %dx%d", QGuiApplication::primaryScreen()->size().width(), QGuiApplication::primaryScreen()->size().height());
        m_document.SetTitle(QStringLiteral("退院サマリー印刷"));
        m_document.BeginDoc();
        m_document.TextRect(170, 200, 1000, 250, QStringLiteral("退院時要約"), TplPrev::HAlign::Left, TplPrev::VAlign::Top);
        m_document.EndDoc();
    }

    // QtTest calls this before every data row. The result of remove is not checked, because on the
    // first row there may be no file yet.
    void init() { QFile::remove(IniFilePath()); }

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
        // Declared before the window and therefore destroyed after it, so it is in place from the
        // window's opening to its end. Keep this order in the other tests too.
        MessageRecorder rec;
        auto w = open(kind, maximised);
        // The state is compared first because the two branches below measure different things: the
        // frame on screen, or the size kept for un-maximising.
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
        // The size may fall short of the room by five percent, in whole pixels: in a room of
        // 1280x690 the smallest that passes is 1216x655. The size of a layout would usually be
        // well below that.
        QVERIFY2(normal.top() >= ScreenRoom(w.get()).top() && normal.bottom() <= room.bottom()
                && normal.width() >= room.width() * 95 / 100 && normal.height() >= room.height() * 95 / 100,
            qPrintable(QStringLiteral("restores to %1 in %2").arg(describe(normal), describe(room))));
        // The percentage alone would let the editor shrink with the screen: a room 1024 wide would
        // accept 972. Its designed size is therefore a floor of its own.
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
        // The change of state arrives with the event loop, so it is waited for before a geometry
        // is set; otherwise it could still replace that geometry.
        QTRY_VERIFY(!w->isMaximized());
        const QRect room = ContentRoom(w.get());
        // Differs from the whole room in place and size, so a default cannot pass for the
        // remembered place. In a room of 1280x700 at 0,0 it is 1152x630 at 30,40, which still lies
        // inside.
        const QRect chosen(room.topLeft() + QPoint(30, 40), room.size() * 9 / 10);
        w->setGeometry(chosen);
        // The geometry has to be settled before the window is maximised or closed, or another one
        // might be kept.
        QTRY_COMPARE(w->geometry(), chosen);
        // Maximising after the geometry is set leaves the chosen rectangle as the normal geometry,
        // so state and rectangle are both there to be remembered.
        if (leftMaximised)
            w->showMaximized();
        QVERIFY(w->close());
        // The first window is gone before the second is built, so the second can know the place
        // from the stored record alone.
        w.reset();

        // Asks for a maximised window in both rows. In the restored rows the remembered state has
        // to win over that request.
        auto again = open(kind, true);
        QCOMPARE(again->isMaximized(), leftMaximised);
        // normalGeometry serves both rows: for a restored window it is the present geometry, for a
        // maximised one the rectangle it returns to.
        QCOMPARE(again->normalGeometry(), chosen);
    }

    void placementFromALargerScreen()
    {
        MessageRecorder rec;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Almost wholly off this screen and larger than many: on 1280x800 it starts at 1179,749
        // and measures 2400x1400. The name must be the one the record list looks its place up by,
        // and false stands for not maximised.
        WriteWindowPlacement(
            QStringLiteral("FrmMntAllergy"), {QRect(screen.right() - 100, screen.bottom() - 50, 2400, 1400), false});
        auto w = open(Kind::RecordList, true);
        QVERIFY(!w->isMaximized());
        VERIFY_IN_ROOM(w.get());
    }

    // Every caption, column title and value shows whole in the Japanese
    // font the windows ask for, on this screen.
    void textsShowWhole_data()
    {
        QTest::addColumn<QString>("window");
        // One row per window, so a cut text in one does not keep the others from being checked.
        // The name is both the row's tag and the key for at() below.
        for (const auto& window : namedWindows())
            QTest::newRow(qPrintable(window.first)) << window.first;
    }
    void textsShowWhole()
    {
        QFETCH(QString, window);
        const QString family = QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family();
        // The family is the one the system really supplies for the requested font. Without
        // Japanese glyphs in it the widths measured below would say nothing about the real texts,
        // so the test stops and names the family.
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese), qPrintable(family));
        // The records are written before the factory runs, so the windows find them when they
        // open.
        SummaryFixture::Base();
        SummaryFixture::Summary(1, 1);
        MessageRecorder rec;
        std::unique_ptr<QDialog> w(namedWindows().at(window)());
        w->setWindowState(Qt::WindowMaximized);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The main window goes on setting itself up after it is shown, so its grid is not measured
        // before that is done. For the other windows the cast gives null and there is no wait.
        if (auto* main = qobject_cast<TFrmMain*>(w.get()))
            QTRY_VERIFY(main->SetupDone());
        // Lets pending layout and resize events run, so that picture and widths belong to the
        // final arrangement.
        QApplication::processEvents();
        QVERIFY(QDir().mkpath(kShots));
        // Saved before the texts are judged, so a failing row leaves its picture too. The name
        // holds window and screen size, as in login-1280x800.png, and runs on different screens do
        // not overwrite each other.
        w->grab().save(QStringLiteral("%1/%2-%3x%4.png")
                           .arg(kShots, window)
                           .arg(w->screen()->size().width())
                           .arg(w->screen()->size().height()));
        const QStringList cut = cutTexts(w.get());
        // The cut texts are reported together, one to a line, and not just the first.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }
};

KORU_TEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
