#include "WorkProgressU.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>

#include <climits>

namespace {
// Counts as the hospital reads them, "12,345", whatever the workstation's
// own settings.
QString CountText(qint64 n) { return QLocale(QLocale::Japanese, QLocale::Japan).toString(n); }
}

TWorkProgress::TWorkProgress(QWidget* parent, const QString& doing, Stop stop, qint64 total)
    : m_doing(doing), m_total(qMax<qint64>(total, 0))
{
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(QStringLiteral("退院サマリー作成支援"));
    if (stop == Stop::Offered) {
        auto* button = new QPushButton(QStringLiteral("中止"), m_dialog);
        button->setObjectName(QStringLiteral("btnStop"));
        m_dialog->setCancelButton(button);
    } else {
        m_dialog->setCancelButton(nullptr);
    }
    m_dialog->setWindowModality(Qt::WindowModal);
    // Where how many there are is known only at the end, the bar shows that
    // work goes on and the label how far it got. (The dialog's range is an
    // int; the archives and files counted here stay far below it.)
    m_dialog->setRange(0, int(qMin<qint64>(m_total, INT_MAX)));
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(360);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Step(0);
    m_dialog->show();
    QApplication::processEvents();
}

TWorkProgress::~TWorkProgress() { Finish(); }

void TWorkProgress::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_stopped = m_dialog->wasCanceled();
    QApplication::restoreOverrideCursor();
    delete m_dialog;
    m_dialog = nullptr;
}

bool TWorkProgress::Step(qint64 done)
{
    if (m_finished)
        return !m_stopped;
    if (m_total > 0) {
        m_dialog->setValue(int(qMin(done, m_total)));
        m_dialog->setLabelText(QStringLiteral("%1…\n%2 / %3件").arg(m_doing, CountText(qMin(done, m_total)), CountText(m_total)));
    } else {
        m_dialog->setLabelText(QStringLiteral("%1…\n%2件").arg(m_doing, CountText(done)));
    }
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void TWorkProgress::OnStop(std::function<void()> onStop)
{
    QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, std::move(onStop));
}

bool TWorkProgress::Stopped() const { return m_finished ? m_stopped : m_dialog->wasCanceled(); }

QString WrittenText(qint64 count) { return QStringLiteral("%1件出力しました。").arg(CountText(count)); }

QString StoppedText() { return QStringLiteral("中止しました。ファイルは作成していません。"); }
