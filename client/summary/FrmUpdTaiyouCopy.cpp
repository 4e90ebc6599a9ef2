/*
 * Brings texts and stay data from other sources into the open editor. Templates are put in front
 * of the text already in memNYUBEFKEIKA, an earlier summary replaces the ticked memos, and a
 * nursing admission sets the dates and, for an ended stay, the department. The handlers change
 * only the widgets and store nothing themselves. Those that open a selection window do nothing
 * further when it is cancelled.
 */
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

// What the editor takes from elsewhere: the standard and personal
// templates, an earlier summary's texts and the nursing admission.

void TFrmUpdTaiyou::bbtnSTplClick()
{
    if (!Msg::Question(QStringLiteral("入院までの経過に標準テンプレートを反映させますか？"), Msg::Harmless::No))
        return;
    // The template's own final line break separates it from the text.
    setMemoText(memNYUBEFKEIKA, StandardTemplate() + MemoText(memNYUBEFKEIKA));
    // The memo may lie on the tab that is not in front; switching to it lets the user see what was
    // inserted.
    ShowTextTab(memNYUBEFKEIKA);
}

void TFrmUpdTaiyou::bbtnKTplClick()
{
    TFrmMyTemple w(this);
    if (w.exec() != QDialog::Accepted)
        return;
    InsertPersonalTemplate(w.FMTNO);
    ShowTextTab(memNYUBEFKEIKA);
}

// The template goes before the existing text with a line break added here, so content "A" and memo
// "B" become "A", break, "B". If the template no longer exists, the memo stays as it is.
void TFrmUpdTaiyou::InsertPersonalTemplate(int mtno)
{
    try {
        if (const std::optional<PersonalTemplate> t = PersonalTemplateStore::Read(mtno))
            setMemoText(memNYUBEFKEIKA, t->content + QStringLiteral("\r\n") + MemoText(memNYUBEFKEIKA));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

void TFrmUpdTaiyou::bbtnCopyClick()
{
    TFrmSelOldCopy w(this);
    w.FID = nedtID->Value();
    w.FKNO = KNO;
    if (w.exec() != QDialog::Accepted)
        return;
    if (Msg::Question(QStringLiteral("選択した情報を現在のサマリに複写しますか？\r\n"
                                     "※現在入力されている情報がある場合は上書きされます"),
            Msg::Harmless::No))
        CopyFromEarlierSummary(w.FCopyKNO, w.FCopyVERNO, w.Flags());
}

// The whole source version is read before the first memo is touched, so a return of false means
// that nothing was changed. A ticked text replaces its memo even when the source text is empty.
bool TFrmUpdTaiyou::CopyFromEarlierSummary(int kno, int verno, const SummaryTextFlags& flags)
{
    std::optional<SummaryVersion> source;
    try {
        source = SummaryStore::Read(kno, verno);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (!source) {
        Msg::Warning(QStringLiteral("複写元情報の取得に失敗しました。"));
        return false;
    }
    const SummaryTexts& t = source->texts;
    // The order of the pairs is the meaning of the flags: flags[2] copies taijouho, flags[4]
    // taihou. It must match the order in which TFrmSelOldCopy::Flags() fills them, and the array
    // needs an entry for each flag.
    const std::pair<QPlainTextEdit*, QString> texts[] = {{memNYUBEFKEIKA, t.nyubefkeika}, {memNYUKEIKA, t.nyukeika},
        {memTAIJOUHO, t.taijouho}, {memTAIYAKU, t.taiyaku}, {memTAIHOU, t.taihou}};
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            setMemoText(texts[i].first, texts[i].second);
    return true;
}

void TFrmUpdTaiyou::bbtnSrcNyuClick()
{
    if (nedtID->Value() == 0) {
        Msg::Warning(QStringLiteral("患者ID未入力です。"));
        return;
    }
    TFrmSelNyu w(this);
    w.FID = nedtID->Value();
    if (w.exec() != QDialog::Accepted)
        return;
    // The stay is taken by whole days; the admission count stays as it is.
    const NursingAdmission& a = w.Chosen;
    dtpNDTE->SetDate(a.NYUDTM.date());
    if (a.HasEnd()) {
        dtpTDTE->SetChecked(true);
        dtpTDTE->SetDate(a.TAIDTM.date());
        // The department is taken only from a stay that has ended; an open one leaves the list as
        // it was. findData gives -1 for a code that is not in the list, which leaves no department
        // selected.
        cmbKA->setCurrentIndex(cmbKA->findData(a.KACD));
    } else {
        dtpTDTE->SetChecked(false);
    }
}
