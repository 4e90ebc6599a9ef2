/*
 * Finds the manual page that belongs to a window and shows it in a browser window of its own. A
 * key press caught by the application-wide filter leads to Help::ShowFor, which turns the window's
 * object name into a page, looks for that page in the manual's folder and opens a TFrmHelp on it.
 * The folder is worked out anew at each request, from the override if one is set and otherwise
 * from the program's own place. InstallF1 needs the application object to exist, because the
 * filter is attached to it and owned by it.
 */
#include "HelpU.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The override lives in a function-local static, so it is constructed at its first use. An empty
// string means that no override is set.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

const QString kStartPage = QStringLiteral("index.html");

// Sits on the application object, so it sees the events of every widget without each window having
// to take part.
class F1Router : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The widget test also makes the cast to QWidget further down valid: key presses pass
        // through objects that are not widgets too.
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Each key press reaches every widget from the focus up to its
        // window; the window answers once.
        auto* w = static_cast<QWidget*>(o);
        // The focus widget answers, or the window itself when nothing has the focus. Without this
        // test a press could be answered again at each parent it climbs to.
        if (w != QApplication::focusWidget() && !(w->isWindow() && !QApplication::focusWidget()))
            return false;
        // A question waits for its answer: no help window over it, which
        // would take the keyboard from the box it is modal to.
        if (qobject_cast<QMessageBox*>(w->window()))
            return true;
        // Returning true afterwards consumes the key, so the focus widget does not get this F1
        // itself.
        Help::ShowFor(w->window());
        return true;
    }
};
}

QString Help::ManualFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // Beside the program in the build tree; under the shared data folder
    // (<prefix>/share/koru/manual) where the program is installed.
    const QDir programs(QCoreApplication::applicationDirPath());
    if (programs.exists(QStringLiteral("manual")))
        return programs.filePath(QStringLiteral("manual"));
    // cleanPath resolves the "..": a program in /usr/bin gives /usr/share/koru/manual. This path
    // is returned without a check that it exists; ShowFor tests the page files.
    return QDir::cleanPath(programs.filePath(QStringLiteral("../share/koru/manual")));
}

// Setting an empty folder brings back the search beside the program.
void Help::SetManualFolder(const QString& folder) { folderOverride() = folder; }

QString Help::PageOf(const QString& windowName)
{
    // Built once, at the first call. The keys must equal the windows' object names exactly; a
    // renamed window silently falls back to the start page.
    static const QHash<QString, QString> pages{
        {QStringLiteral("FrmDBSetting"), QStringLiteral("start.html")},
        {QStringLiteral("FrmLogin"), QStringLiteral("start.html")},
        {QStringLiteral("FrmMain"), QStringLiteral("list.html")},
        {QStringLiteral("FrmUpdTaiyou"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmUpdTaiByo"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmUpdTaiOpe"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmSelOldCopy"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmSelNyu"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmMyTemple"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmUpdMyTemp"), QStringLiteral("summary.html")},
        {QStringLiteral("FrmDlgTyPrnSet"), QStringLiteral("print.html")},
        {QStringLiteral("FrmMntKanbyo"), QStringLiteral("records.html")},
        {QStringLiteral("FrmUpdKanbyo"), QStringLiteral("records.html")},
        {QStringLiteral("FrmMntKanope"), QStringLiteral("records.html")},
        {QStringLiteral("FrmUpdKanope"), QStringLiteral("records.html")},
        {QStringLiteral("FrmMntAllergy"), QStringLiteral("records.html")},
        {QStringLiteral("FrmUpdAllergy"), QStringLiteral("records.html")},
        {QStringLiteral("FrmMntDevice"), QStringLiteral("records.html")},
        {QStringLiteral("FrmUpdDevice"), QStringLiteral("records.html")},
        {QStringLiteral("FrmMntKanja"), QStringLiteral("patients.html")},
        {QStringLiteral("FrmSrcKanja"), QStringLiteral("patients.html")},
        {QStringLiteral("FrmReKanja"), QStringLiteral("patients.html")},
        {QStringLiteral("FrmOutKanja"), QStringLiteral("patients.html")},
        {QStringLiteral("FrmMess"), QStringLiteral("messages.html")},
        {QStringLiteral("FrmOutCsv"), QStringLiteral("exports.html")},
        {QStringLiteral("FrmOutCsvAle"), QStringLiteral("exports.html")},
        {QStringLiteral("FrmOutCsvDev"), QStringLiteral("exports.html")},
        {QStringLiteral("FrmImpKanja"), QStringLiteral("exports.html")},
        {QStringLiteral("FrmCompletionReport"), QStringLiteral("completion.html")},
        {QStringLiteral("FrmBackUp"), QStringLiteral("backup.html")},
        {QStringLiteral("FrmRestore"), QStringLiteral("backup.html")},
        {QStringLiteral("FrmMntMenu"), QStringLiteral("admin.html")},
        {QStringLiteral("FrmMntUser"), QStringLiteral("admin.html")},
        {QStringLiteral("FrmMntKa"), QStringLiteral("admin.html")},
        {QStringLiteral("FrmMntDrKa"), QStringLiteral("admin.html")},
        {QStringLiteral("FrmMntHosp"), QStringLiteral("admin.html")},
        {QStringLiteral("FrmAccessLog"), QStringLiteral("accesslog.html")},
    };
    return pages.value(windowName, kStartPage);
}

void Help::ShowFor(QWidget* window)
{
    // F1 pressed in the help window only raises it, so help windows do not pile up on each other.
    if (auto* help = qobject_cast<TFrmHelp*>(window)) {
        help->raise();
        return;
    }
    const QDir dir(ManualFolder());
    // A null window gives an empty name, which is not in the table and so leads to the start page.
    QString page = dir.filePath(PageOf(window ? window->objectName() : QString()));
    if (!QFileInfo::exists(page))
        page = dir.filePath(kStartPage);
    if (!QFileInfo::exists(page))
        return;
    // No pointer is kept: the window deletes itself when closed, and its parent deletes it if that
    // goes first. show() returns at once, so the caller does not wait for the reader.
    auto* help = new TFrmHelp(window);
    help->ShowPage(page);
    help->show();
}

void Help::InstallF1()
{
    // The static pointer makes further calls harmless; a second filter is not installed.
    static F1Router* router = nullptr;
    if (!router) {
        router = new F1Router(qApp);
        qApp->installEventFilter(router);
    }
}

TFrmHelp::TFrmHelp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("退院サマリ作成支援システム　ヘルプ"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Usable above whatever modal window asked for it.
    setWindowModality(Qt::ApplicationModal);
    brwHelp = new QTextBrowser(this);
    brwHelp->setObjectName(QStringLiteral("brwHelp"));
    brwHelp->setOpenExternalLinks(false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(brwHelp);
    resize(760, 600);
}

// The page is given as a file URL, against which the browser resolves the relative links between
// the pages.
void TFrmHelp::ShowPage(const QString& path) { brwHelp->setSource(QUrl::fromLocalFile(path)); }
