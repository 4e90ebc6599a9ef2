#include "AutosaveFiles.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmMyTempleU.h"
#include "FrmRecovTextU.h"
#include "FrmSelNyuU.h"
#include "FrmSelOldCopyU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "PersonalTemplates.h"
#include "Schema.h"
#include "Session.h"
#include "StoredText.h"
#include "SummaryDocument.h"
#include "SummaryGridsU.h"
#include "SummaryMemoU.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

// The editor's autosave: the texts written aside while they are typed, and
// taken back after an abnormal end.

void TFrmUpdTaiyou::StartAutosave()
{
    // A folder that is refused is said when autosave begins, not in the
    // middle of typing; each tick then fails in the status bar.
    QString error;
    if (KnowAutosaveOwner(&error) && !m_folderWarningShown) {
        const QString problem = AutosaveFiles::FolderProblem(AppDataFolder(), m_autosaveOwner);
        if (!problem.isEmpty()) {
            m_folderWarningShown = true;
            Msg::Warning(AutosaveFiles::FolderWarning(problem));
        }
    }
    timWrite->start();
}

bool TFrmUpdTaiyou::KnowAutosaveOwner(QString* error)
{
    if (!m_autosaveOwner.isEmpty())
        return true;
    try {
        const QString database = SummaryStore::DatabaseIdentity();
        if (database.isEmpty()) {
            *error = QStringLiteral("接続先のデータベースを確認できません。");
            return false;
        }
        m_autosaveOwner = AutosaveOwner{G().login.userId, database};
        return true;
    } catch (const DbError& e) {
        *error = e.displayText();
        return false;
    }
}

QString TFrmUpdTaiyou::AutosaveFolder() const { return AutosaveFiles::FolderOf(AppDataFolder(), m_autosaveOwner); }

bool TFrmUpdTaiyou::WriteThreadProc()
{
    // The snapshot is taken on the window's thread, where the tick runs.
    AutosaveSet set;
    set.kno = KNO;
    set.verno = VERNO;
    set.rowSum = m_loaded.rowSum;
    set.nyubefkeika = MemoText(memNYUBEFKEIKA);
    set.nyukeika = MemoText(memNYUKEIKA);
    set.taihou = MemoText(memTAIHOU);
    set.taijouho = MemoText(memTAIJOUHO);
    set.taiyaku = MemoText(memTAIYAKU);
    QString error;
    if (KnowAutosaveOwner(&error)) {
        set.owner = m_autosaveOwner;
        error = AutosaveFiles::FolderProblem(AppDataFolder(), set.owner);
        if (error.isEmpty() && AutosaveFiles::Write(AutosaveFolder(), set, &error)) {
            m_writeFailureShown = false;
            return true;
        }
    }
    // Typing goes on; the next tick tries again, and the user is told once.
    if (!m_writeFailureShown) {
        m_writeFailureShown = true;
        ShowHint(QStringLiteral("入力中の内容を一時保存できませんでした。") + error);
    }
    return false;
}

void TFrmUpdTaiyou::DeleteAutosaveFiles()
{
    // Without its owner known no set of this window was written; another
    // login's set is not this window's to delete.
    QString error;
    if (KnowAutosaveOwner(&error))
        AutosaveFiles::Delete(AutosaveFolder());
}

void TFrmUpdTaiyou::RestoreAutosave()
{
    QString error;
    if (!KnowAutosaveOwner(&error)) {
        Msg::Error(error);
        return;
    }
    // Only texts this login typed against this database go into its memos.
    const AutosaveSet set = AutosaveFiles::Read(AutosaveFolder());
    if (set.kno == 0 || set.owner != m_autosaveOwner)
        return;
    switch (AutosaveFiles::Decide(set, m_loaded, m_editable)) {
    case RecoveryUse::Restore:
        setMemoText(memNYUBEFKEIKA, set.nyubefkeika);
        setMemoText(memNYUKEIKA, set.nyukeika);
        setMemoText(memTAIHOU, set.taihou);
        setMemoText(memTAIJOUHO, set.taijouho);
        setMemoText(memTAIYAKU, set.taiyaku);
        break;
    case RecoveryUse::Compare:
        ShowRecoveredTexts(set);
        break;
    case RecoveryUse::Nothing:
        break;
    }
}

void TFrmUpdTaiyou::ShowRecoveredTexts(const AutosaveSet& set)
{
    // The files stay until the user deletes them in the view: closing the
    // editor, whatever way, leaves them for the next restore offer.
    m_recoveredKept = true;
    frmRecovText = new TFrmRecovText(m_loaded.texts, set, this);
    connect(frmRecovText, &TFrmRecovText::discarded, this, [this] {
        DeleteAutosaveFiles();
        m_recoveredKept = false;
        if (m_editable)
            StartAutosave();
    });
    frmRecovText->show();
}
