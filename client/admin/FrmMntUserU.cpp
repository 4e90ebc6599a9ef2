/*
 * Maintains login users through a list and one editor. Selecting a row or leaving the ID field
 * fills the editor, and m_rowSum remembers the checksum of the row shown. An update hands that
 * checksum to UserStore, which can then refuse the write if the row was changed elsewhere. Saving
 * and deleting each run as check, confirmation, write, access log entry and reload. Event handlers
 * catch DbError at the top, so the helpers may let it pass. m_holdEditor keeps reloads from
 * overwriting the editor.
 */
#include "FrmMntUserU.h"
#include "AccessLog.h"
#include "CsvWriterU.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "LoginRules.h"
#include "MsgU.h"
#include "PasswordHash.h"
#include "Session.h"
#include "TransactionGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The defaults for a new user go in first, so the form is usable when the list is empty or cannot
// be read. Otherwise LoadUserList replaces them with the current row.
TFrmMntUser::TFrmMntUser(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMntUser"));
    setWindowFlags(Qt::Window);
    BuildUi();
    setWindowState(Qt::WindowMaximized);
    ShowValues(NewUserDefaults(QString()));
    try {
        LoadUserList();
        dbgMei->TitleClick(0);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    edtID->setFocus();
}

void TFrmMntUser::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("ユーザーメンテナンス"), this));

    auto* form = new QGridLayout;
    auto caption = [this](const QString& t) {
        auto* l = CaptionLabel(t, this);
        l->setMinimumWidth(90);
        return l;
    };
    // No longer than the login takes: a longer ID or password could be saved
    // but never typed at the login.
    edtID = TextEdit(this, "edtID", kLoginFieldLength);
    edtID->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtPass = TextEdit(this, "edtPass", kLoginFieldLength);
    UsePasswordEcho(edtPass);
    edtKana = TextEdit(this, "edtKana", 50);
    edtName = TextEdit(this, "edtName", 50);
    cmbJTYP = new QComboBox(this);
    cmbJTYP->setObjectName(QStringLiteral("cmbJTYP"));
    // The item order matters: IndexOfJobType and JobTypeOfIndex translate between these positions
    // and the stored job type, so a reordered or inserted item would save the wrong one.
    cmbJTYP->addItems({QStringLiteral("医師"), QStringLiteral("ＤＣ"), QStringLiteral("その他")});
    cbWOK = new QCheckBox(QStringLiteral("記載完了可能"), this);
    cbWOK->setObjectName(QStringLiteral("cbWOK"));
    cbSOK = new QCheckBox(QStringLiteral("承認可能"), this);
    cbSOK->setObjectName(QStringLiteral("cbSOK"));
    cbKOK = new QCheckBox(QStringLiteral("完成確認可能"), this);
    cbKOK->setObjectName(QStringLiteral("cbKOK"));
    cbMntFlg = new QCheckBox(QStringLiteral("メンテナンス可能ユーザー"), this);
    cbMntFlg->setObjectName(QStringLiteral("cbMntFlg"));
    edtComm = TextEdit(this, "edtComm", 50);
    dtpYStrDte = new TDateEdit(false, this);
    dtpYStrDte->setObjectName(QStringLiteral("dtpYStrDte"));
    dtpYEndDte = new TDateEdit(false, this);
    dtpYEndDte->setObjectName(QStringLiteral("dtpYEndDte"));

    form->addWidget(caption(QStringLiteral("ユーザーID")), 0, 0);
    form->addWidget(edtID, 0, 1);
    form->addWidget(caption(QStringLiteral("パスワード")), 0, 2);
    form->addWidget(edtPass, 0, 3);
    form->addWidget(caption(QStringLiteral("か　な")), 1, 0);
    form->addWidget(edtKana, 1, 1);
    form->addWidget(caption(QStringLiteral("氏　名")), 1, 2);
    form->addWidget(edtName, 1, 3);
    form->addWidget(caption(QStringLiteral("職種")), 2, 0);
    form->addWidget(cmbJTYP, 2, 1);
    auto* flags = new QHBoxLayout;
    for (QCheckBox* c : {cbWOK, cbSOK, cbKOK, cbMntFlg})
        flags->addWidget(c);
    flags->addStretch(1);
    form->addLayout(flags, 2, 2, 1, 2);
    form->addWidget(caption(QStringLiteral("有効期間")), 3, 0);
    auto* period = new QHBoxLayout;
    period->addWidget(dtpYStrDte);
    period->addWidget(new QLabel(QStringLiteral("～"), this));
    period->addWidget(dtpYEndDte);
    period->addStretch(1);
    form->addLayout(period, 3, 1);
    form->addWidget(caption(QStringLiteral("コメント")), 3, 2);
    form->addWidget(edtComm, 3, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    Body()->addLayout(form);

    dbgMei = new TKoruGrid(this);
    const auto left = Qt::AlignLeft;
    dbgMei->SetColumns({{QStringLiteral("USERID"), QStringLiteral("ユーザーID"), 80, left},
        {QStringLiteral("USERKANA"), QStringLiteral("かな"), 80, left},
        {QStringLiteral("USERNM"), QStringLiteral("ユーザー名"), 120, left},
        {QStringLiteral("JTYPNM"), QStringLiteral("職種"), 50, left},
        {QStringLiteral("WOKNM"), QStringLiteral("記載完了"), 50, left},
        {QStringLiteral("SOKNM"), QStringLiteral("承認"), 50, left},
        {QStringLiteral("KOKNM"), QStringLiteral("完成確認"), 50, left},
        {QStringLiteral("MNTMK"), QStringLiteral("メンテ可能"), 50, Qt::AlignHCenter},
        {QStringLiteral("YSTRDTE"), QStringLiteral("有効開始日"), 100, left},
        {QStringLiteral("YENDDTE"), QStringLiteral("有効終了日"), 100, left},
        {QStringLiteral("COMM"), QStringLiteral("コメント"), 100, left}});
    // Eleven shares for the eleven columns above, in the same order. They add up to 0.83, not to
    // the full width.
    dbgMei->FitShares({0.08, 0.08, 0.12, 0.05, 0.05, 0.05, 0.05, 0.05, 0.10, 0.10, 0.10}, 22);
    Body()->addWidget(dbgMei, 1);
    // Fires for moves by the user and by code alike; reloads raise m_holdEditor to keep passing
    // rows out of the editor.
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_holdEditor)
            ShowUser();
    });

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　更　新"), QStringLiteral("登録します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("削除します。"));
    bbtnOut = CommandButton(this, "bbtnOut", QStringLiteral("出力処理"), QStringLiteral("患者情報の出力（印刷・CSV）です。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnOut);
    buttons->addStretch(1);
    for (QPushButton* b : {bbtnDelete, bbtnInsert, bbtnClose})
        buttons->addWidget(b);
    Body()->addLayout(buttons);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMntUser::bbtnInsertClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMntUser::bbtnDeleteClick);
    connect(bbtnOut, &QPushButton::clicked, this, &TFrmMntUser::bbtnOutClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

bool TFrmMntUser::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the ID for another control of this window looks it up; losing
    // the focus to a message box or another window does not.
    if (o == edtID && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            try {
                LookUpUserId();
            } catch (const DbError& err) {
                Msg::Error(err.displayText());
            }
        }
    }
    return TFrmOBase::eventFilter(o, e);
}

// The flag covers the swap of rows, and ShowUser then fills the editor once from whichever row is
// current. With an empty list ShowUser does nothing, so the editor keeps its values.
void TFrmMntUser::LoadUserList()
{
    m_holdEditor = true;
    dbgMei->ResetSort();
    dbgMei->SetRowSet(UserStore::LoadList());
    m_holdEditor = false;
    ShowUser();
}

// Reloads without resetting the sort and without touching the editor or m_rowSum. Locate may not
// find the user, for instance after a deletion elsewhere, so callers compare the current USERID
// before they use the row.
void TFrmMntUser::Requery(const QString& moveTo)
{
    m_holdEditor = true;
    dbgMei->SetRowSet(UserStore::LoadList());
    dbgMei->Locate(QStringLiteral("USERID"), moveTo);
    m_holdEditor = false;
}

// The password field is emptied because a stored password is never shown; a blank field then means
// that it is not being changed. m_rowSum is left to the caller, since these values may be defaults
// that belong to no row.
void TFrmMntUser::ShowValues(const UserValues& v)
{
    edtID->setText(v.id);
    edtPass->clear();
    edtKana->setText(v.kana);
    edtName->setText(v.name);
    cmbJTYP->setCurrentIndex(IndexOfJobType(v.jtyp));
    cbWOK->setChecked(v.wok);
    cbSOK->setChecked(v.sok);
    cbKOK->setChecked(v.kok);
    cbMntFlg->setChecked(v.mnt);
    edtComm->setText(v.comm);
    dtpYStrDte->SetDate(v.validFrom);
    dtpYEndDte->SetDate(v.validTo);
}

// Values and checksum are taken from the same row and must stay a pair. A checksum from another
// reading would make the next update look like a conflict or hide one.
void TFrmMntUser::ShowUser()
{
    const int r = dbgMei->CurrentRow();
    if (dbgMei->RowCount() == 0 || r < 0)
        return;
    const TRowSet& s = dbgMei->RowSet();
    ShowValues(UserValuesAt(s, r));
    m_rowSum = s.value(r, QStringLiteral("ROWSUM")).toString();
}

// A stored user is shown from the list, which is reloaded if the ID is not in it yet. An empty or
// unknown ID, or one that is still not current after the reload, leads to the defaults for a new
// user.
void TFrmMntUser::LookUpUserId()
{
    const QString id = UserIdKey(edtID->text());
    if (!id.isEmpty() && UserStore::Read(id)) {
        // A user added meanwhile from another workstation is not listed yet.
        if (!dbgMei->Locate(QStringLiteral("USERID"), id))
            Requery(id);
        // Shown from the list even when it already stands on the user, so
        // the editor never keeps another user's values under this ID.
        if (dbgMei->CurrentValue(QStringLiteral("USERID")).toString() == id) {
            ShowUser();
            return;
        }
    }
    // The text is kept as typed, not as the key from UserIdKey, so the user's entry does not
    // change in the field.
    const QString typed = edtID->text();
    ShowValues(NewUserDefaults(typed));
    // Defaults belong to no stored row, so the checksum of the user shown before must not remain.
    m_rowSum.clear();
}

// The ID goes through UserIdKey, so checks, writes and log entries use the same form as the
// lookup. The password is not part of the values and is handled separately in IsChanged and
// SaveUser.
UserValues TFrmMntUser::EditorValues() const
{
    UserValues v;
    v.id = UserIdKey(edtID->text());
    v.kana = edtKana->text();
    v.name = edtName->text();
    v.jtyp = JobTypeOfIndex(cmbJTYP->currentIndex());
    v.wok = cbWOK->isChecked();
    v.sok = cbSOK->isChecked();
    v.kok = cbKOK->isChecked();
    v.mnt = cbMntFlg->isChecked();
    v.comm = edtComm->text();
    v.validFrom = dtpYStrDte->Date();
    v.validTo = dtpYEndDte->Date();
    return v;
}

// The argument says whether the ID already exists, so that the rules can treat a new user and an
// update differently. The store is also asked whether another maintenance user exists besides this
// one. On refusal the message is shown and the focus goes to the field at fault.
bool TFrmMntUser::CheckInput(bool stored)
{
    const UserValues v = EditorValues();
    const UserRefusal refusal = CheckUserInput(v, edtPass->text(), stored, UserStore::OtherMaintenanceUser(v.id));
    if (refusal.accepted())
        return true;
    Msg::Warning(refusal.message);
    switch (refusal.focus) {
    case UserField::Id:
        edtID->setFocus();
        break;
    case UserField::Password:
        edtPass->setFocus();
        break;
    case UserField::Name:
        edtName->setFocus();
        break;
    case UserField::None:
        break;
    }
    return false;
}

// A typed password has to be passed on its own, since neither set of values contains one.
bool TFrmMntUser::IsChanged(const UserValues& stored) const
{
    return IsUserChanged(EditorValues(), PasswordTyped(edtPass->text()), stored);
}

// Returns true only when the write was carried out. Refusals and errors have already been shown to
// the user by then.
bool TFrmMntUser::SaveUser(bool stored)
{
    const UserValues v = EditorValues();
    QString hash;
    if (PasswordTyped(edtPass->text())) {
        hash = PasswordHash::hash(PasswordToStore(edtPass->text()));
        // From here on an empty hash means that no password was typed. A failed hashing gives the
        // same empty string, so it has to stop the save here.
        if (hash.isEmpty()) {
            Msg::Warning(QStringLiteral("更新に失敗しました。"));
            return false;
        }
    }
    // Insert returns no result of its own: unless it throws, the value stays Done. Only Update can
    // change it to a refusal.
    UserWrite result = UserWrite::Done;
    try {
        RunJoined([&] {
            if (stored)
                result = UserStore::Update(v, hash, G().login.userId, m_rowSum);
            else
                UserStore::Insert(v, hash, G().login.userId);
        });
    } catch (const DbError& e) {
        Msg::Warning(
            SaveFailureText(e, {{"USERID", "ユーザーID"}, {"USERKANA", "かな"}, {"USERNM", "氏名"}, {"COMM", "コメント"}},
                QStringLiteral("更新に失敗しました。")));
        return false;
    }
    // Logged only after RunJoined has returned and the store has accepted the write, so refused
    // changes leave no entry.
    if (result == UserWrite::Done) {
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        // All ten values go into a single arg call. Chained calls would also replace a marker such
        // as %3 occurring inside an inserted ID.
        AccessLog::Record(AccessLog::Kind::UserChange, 0, 0, 0,
            QStringLiteral("%1 %2 職種:%3 記載完了:%4 承認:%5 完成確認:%6 メンテナンス:%7 有効:%8～%9%10")
                .arg(stored ? QStringLiteral("更新") : QStringLiteral("登録"), v.id, JobTypeText(v.jtyp), flag(v.wok),
                    flag(v.sok), flag(v.kok), flag(v.mnt), v.validFrom.toString(QStringLiteral("yyyy/MM/dd")),
                    v.validTo.toString(QStringLiteral("yyyy/MM/dd")),
                    hash.isEmpty() ? QString() : QStringLiteral(" パスワード変更")));
    }
    return WriteAccepted(result, v.id, QStringLiteral("更新"),
        QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。メンテナンス可能にしてください。"));
}

// Shared by update and delete, which supply the action word and the text for the last maintenance
// user. After a change elsewhere the stored row is shown again, which also renews m_rowSum, so
// that a repeated update starts from what the user now sees.
bool TFrmMntUser::WriteAccepted(UserWrite result, const QString& id, const QString& action, const QString& lastMaintenanceText)
{
    switch (result) {
    case UserWrite::Done:
        return true;
    case UserWrite::LastMaintenanceUser:
        Msg::Warning(lastMaintenanceText);
        return false;
    case UserWrite::ChangedElsewhere:
        Msg::Warning(QStringLiteral("他の端末でユーザー情報が変更されたため、%1に失敗しました。\r\n"
                                    "表示し直した内容を確認してから操作してください。")
                         .arg(action));
        ShowStored(id);
        return false;
    }
    return false;
}

// If the user is no longer in the list, the comparison fails and the editor keeps its contents
// instead of showing a neighbouring row.
void TFrmMntUser::ShowStored(const QString& id)
{
    Requery(id);
    if (dbgMei->CurrentValue(QStringLiteral("USERID")).toString() == id)
        ShowUser();
}

// Whether this is an insert or an update is settled by reading the store, not by the list, which
// may be out of date. An empty ID skips that read and is left to CheckInput.
void TFrmMntUser::bbtnInsertClick()
{
    try {
        const QString id = UserIdKey(edtID->text());
        const std::optional<UserValues> stored = id.isEmpty() ? std::nullopt : UserStore::Read(id);
        if (!CheckInput(stored.has_value()))
            return;
        if (!Msg::Question(QStringLiteral("更新します。\r\nよろしいですか？"), Msg::Harmless::No))
            return;
        // Confirming without having altered a value or typed a password ends here, with no write
        // and no log entry.
        if (stored && !IsChanged(*stored))
            return;
        if (!SaveUser(stored.has_value()))
            return;
        // Requery leaves the editor alone, so the checksum has to be fetched separately below.
        // With the old one, a second save in a row would be taken for a change made elsewhere.
        Requery(id);
        // The row as saved is the one the next save guards against.
        if (dbgMei->CurrentValue(QStringLiteral("USERID")).toString() == id)
            m_rowSum = dbgMei->CurrentValue(QStringLiteral("ROWSUM")).toString();
        edtID->setFocus();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

// Judges the list's current row, not the ID typed in the editor, and asks for confirmation only
// when no rule refuses.
bool TFrmMntUser::CheckDelete()
{
    const bool empty = dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0;
    const QString id = dbgMei->CurrentValue(QStringLiteral("USERID")).toString();
    const bool mnt = dbgMei->CurrentValue(QStringLiteral("MNTFLG")).toInt() == 1;
    // With no row selected the first argument alone decides, and the store is not queried for a
    // blank ID. Otherwise the arguments tell whether a summary names the user, whether it is the
    // logged-in user, whether it has maintenance rights, and whether someone else has them too.
    const QString refusal = empty
        ? CheckUserDelete(true, false, false, false, false)
        : CheckUserDelete(false, UserStore::NamedBySummary(id), id == G().login.userId, mnt, UserStore::OtherMaintenanceUser(id));
    if (!refusal.isEmpty()) {
        Msg::Warning(refusal);
        return false;
    }
    return Msg::Question(
        QStringLiteral("ユーザーＩＤ「") + id + QStringLiteral("」を削除します。\r\nよろしいですか？"), Msg::Harmless::No);
}

// UserStore::Delete can still refuse after CheckDelete has passed, because the data may change
// while the confirmation is open. Only a completed delete is logged.
bool TFrmMntUser::DeleteUser(const QString& id)
{
    // The list's row, which the delete check looked at.
    const QString rowSum = dbgMei->CurrentValue(QStringLiteral("ROWSUM")).toString();
    UserWrite result = UserWrite::Done;
    try {
        RunJoined([&] { result = UserStore::Delete(id, rowSum); });
    } catch (const DbError&) {
        Msg::Warning(QStringLiteral("削除に失敗しました。"));
        return false;
    }
    if (result == UserWrite::Done)
        AccessLog::Record(AccessLog::Kind::UserChange, 0, 0, 0, QStringLiteral("削除 ") + id);
    return WriteAccepted(
        result, id, QStringLiteral("削除"), QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。削除できません。"));
}

// The list is not reloaded between the check and the delete, so both work on the same current row.
// The full reload afterwards also refills the editor from the row that is then current.
void TFrmMntUser::bbtnDeleteClick()
{
    try {
        if (!CheckDelete())
            return;
        if (!DeleteUser(dbgMei->CurrentValue(QStringLiteral("USERID")).toString()))
            return;
        LoadUserList();
        edtID->setFocus();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

// Fetches the data before asking for a file name. Returns false when the query fails or the dialog
// is cancelled; otherwise the result is that of WriteCsvFile.
bool TFrmMntUser::ExportUsers()
{
    TCsvFile csv;
    try {
        csv = UserStore::CsvFile();
    } catch (const DbError&) {
        Msg::Warning(QStringLiteral("ユーザー抽出に失敗しました。"));
        return false;
    }
    const QString path
        = FileDlg::SaveFileName(this, QString(), QStringLiteral("ユーザ情報CSV.csv"), QStringLiteral("ユーザ情報CSV (*.csv)"));
    if (path.isEmpty())
        return false;
    return WriteCsvFile(path, csv, QStringLiteral("正常に出力しました。"));
}

void TFrmMntUser::bbtnOutClick() { ExportUsers(); }
