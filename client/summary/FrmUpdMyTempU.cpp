/*
 * Edits a single personal template in a modal window with a title field and a content memo. FMTNO
 * steers the whole course: above 0 the first showEvent fills the fields through LoadTemplate and
 * the save becomes an update, while 0 opens empty fields and the save becomes an insert. The save
 * button runs CheckInput, then SaveTemplate, and closes the window only when both succeed, so a
 * refusal or a database error leaves the typed text on screen.
 */
#include "FrmUpdMyTempU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryMemoU.h"
#include "TextLiteral.h"
#include "TransactionGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TFrmUpdMyTemp::TFrmUpdMyTemp(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmUpdMyTemp"));
    resize(560, 420);

    auto* title = CaptionLabel(S("入院までの経過　個人テンプレート作成"), this);
    title->setObjectName(S("slblTitle"));
    title->setFixedHeight(30);
    Body()->addWidget(title);

    edtMTTITLE = TextEdit(this, "edtMTTITLE", kTemplateTitleSize, S("個人テンプレートタイトルを入力してください"));
    memMTNAIYO = new QPlainTextEdit(this);
    memMTNAIYO->setObjectName(S("memMTNAIYO"));
    UseFocusColour(memMTNAIYO);
    auto* form = new QGridLayout;
    auto* titleCaption = CaptionLabel(S("タイトル"), this);
    titleCaption->setMinimumWidth(80);
    form->addWidget(titleCaption, 0, 0);
    form->addWidget(edtMTTITLE, 0, 1);
    form->addWidget(CaptionLabel(S("内容"), this), 1, 0, Qt::AlignTop);
    form->addWidget(memMTNAIYO, 1, 1);
    form->setColumnStretch(1, 1);
    form->setRowStretch(1, 1);
    Body()->addLayout(form, 1);

    bbtnUpdate = CommandButton(this, "bbtnUpdate", S("　登　録"), S("登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", S("閉じる"));
    auto* cmd = new QHBoxLayout;
    cmd->addStretch(1);
    cmd->addWidget(bbtnUpdate);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmUpdMyTemp::bbtnUpdateClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmUpdMyTemp::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    // A window that is hidden and shown again gets this event again; without the flag a second
    // load would overwrite what was typed.
    if (m_setupDone)
        return;
    m_setupDone = true;
    // The caller sets FMTNO after construction, so the constructor would still see 0; the load has
    // to wait until the window is shown.
    if (FMTNO > 0)
        LoadTemplate();
    edtMTTITLE->setFocus();
}

// Both fields are filled only after a successful read. A database error or a template that no
// longer exists gives a message and leaves them untouched.
void TFrmUpdMyTemp::LoadTemplate()
{
    std::optional<PersonalTemplate> t;
    try {
        t = PersonalTemplateStore::Read(FMTNO);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return;
    }
    if (!t) {
        Msg::Warning(S("該当データが削除されています。"));
        return;
    }
    edtMTTITLE->setText(t->title);
    setMemoText(memMTNAIYO, t->content);
}

// FMTNO travels with the texts, so the same values serve the check, the update of an existing
// template and the insert of a new one.
PersonalTemplate TFrmUpdMyTemp::EditorValues() const { return PersonalTemplate{FMTNO, edtMTTITLE->text(), MemoText(memMTNAIYO)}; }

bool TFrmUpdMyTemp::CheckInput()
{
    const TemplateRefusal refusal = CheckTemplateInput(EditorValues());
    if (refusal.accepted())
        return true;
    Msg::Warning(refusal.message);
    if (refusal.focus == TemplateField::Title)
        edtMTTITLE->setFocus();
    else
        memMTNAIYO->setFocus();
    return false;
}

bool TFrmUpdMyTemp::SaveTemplate()
{
    try {
        // If Insert throws, the assignment does not happen: FMTNO stays 0 and the next click
        // inserts again. After a success it holds the new number.
        if (FMTNO > 0)
            PersonalTemplateStore::Update(EditorValues());
        else
            FMTNO = PersonalTemplateStore::Insert(EditorValues());
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return false;
    } catch (const DbError& e) {
        Msg::DbFailure(e, {{"MTTITLE", "タイトル"}, {"MTNAIYO", "内容"}});
        return false;
    }
    return true;
}

void TFrmUpdMyTemp::bbtnUpdateClick()
{
    if (CheckInput() && SaveTemplate())
        accept();
}
