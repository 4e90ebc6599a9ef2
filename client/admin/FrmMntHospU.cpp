/*
 * Loads the hospital record and a few separate settings into one form and saves them back
 * together. The constructor builds the controls and then fills them from the stores. On update,
 * EditorValues gathers the hospital record, while bbtnInsertClick takes the institution code,
 * zone, code system, limit and target straight from their controls. Input is checked field by
 * field before the writes, and a changed time zone is applied only once they have gone through.
 */
#include "FrmMntHospU.h"
#include "AdminUi.h"
#include "DbError.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "TransactionGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// BuildUi has to come first because the reads below fill its controls. A DbError is shown and the
// window still opens; controls whose read was not reached stay as built.
TFrmMntHosp::TFrmMntHosp(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMntHosp"));
    resize(560, 460);
    BuildUi();
    try {
        // Without a stored record the fields of this block stay blank, and the settings below are
        // still read.
        if (const auto v = HospitalStore::Read()) {
            nedtHOSPNO->SetValue(v->number);
            edtKana->setText(v->kana);
            edtName->setText(v->name);
            edtPost->setText(v->postCode);
            edtAdr->setText(v->address);
            edtTEL->setText(v->tel);
            edtFAX->setText(v->fax);
            edtBiko->setText(v->note);
        }
        edtInstCode->setText(InstitutionCode::Read());
        edtZone->setText(HospitalZone::Read());
        edtKCodeSystem->setText(LocalCodeSystem::Read());
        nedtLimit->SetValue(CompletionSetting::ReadLimit());
        nedtTarget->SetValue(CompletionSetting::ReadTarget());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    nedtHOSPNO->setFocus();
}

void TFrmMntHosp::BuildUi()
{
    Body()->addWidget(CaptionLabel(QStringLiteral("施設情報メンテナンス"), this));
    nedtHOSPNO = new TNumberEdit(this);
    nedtHOSPNO->setObjectName(QStringLiteral("nedtHOSPNO"));
    // Nine digits are at most 999999999, which fits the int that EditorValues casts to.
    nedtHOSPNO->setMaxLength(9);
    UseFocusColour(nedtHOSPNO);
    edtInstCode = TextEdit(this, "edtInstCode", 10, QStringLiteral("保険医療機関コード（10桁）を入力してください。"));
    edtInstCode->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtZone = TextEdit(this, "edtZone", 64, QStringLiteral("日付を数える病院のタイムゾーンを入力してください。"));
    edtZone->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtKCodeSystem = TextEdit(this, "edtKCodeSystem", 255,
        QStringLiteral("他施設へ送る文書で手術Kコードに付ける病院独自のコード体系URIを入力してください。"));
    edtKCodeSystem->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Three digits cover the largest accepted values, 365 days and 100 percent, but also allow
    // 999, so bbtnInsertClick still has to check the range.
    const auto numberEdit = [this](const char* name, const QString& hint) {
        auto* e = new TNumberEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(3);
        e->setToolTip(hint);
        UseFocusColour(e);
        return e;
    };
    nedtLimit = numberEdit("nedtLimit", QStringLiteral("退院翌日から数えて何日以内の作成を期限内とするか入力してください。"));
    nedtTarget = numberEdit("nedtTarget", QStringLiteral("期限内に作成する割合の目標（％）を入力してください。"));
    edtKana = TextEdit(this, "edtKana", 50);
    edtName = TextEdit(this, "edtName", 50);
    edtPost = TextEdit(this, "edtPost", 10);
    edtAdr = TextEdit(this, "edtAdr", 100);
    edtTEL = TextEdit(this, "edtTEL", 20);
    edtFAX = TextEdit(this, "edtFAX", 20);
    edtBiko = TextEdit(this, "edtBiko", 100);

    auto* form = new QGridLayout;
    // Adds one captioned line to the form. With an extra widget, both share a horizontal layout
    // whose stretch keeps the hint beside the field instead of at the far edge.
    auto row = [&](int r, const QString& label, QWidget* w, QWidget* extra = nullptr) {
        auto* l = CaptionLabel(label, this);
        l->setMinimumWidth(110);
        form->addWidget(l, r, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(w);
            h->addWidget(extra);
            h->addStretch(1);
            form->addLayout(h, r, 1);
        } else {
            form->addWidget(w, r, 1);
        }
    };
    row(0, QStringLiteral("医療機関コード"), nedtHOSPNO);
    row(1, InstitutionCode::Caption, edtInstCode, new QLabel(QStringLiteral("(10桁)"), this));
    row(2, HospitalZone::Caption, edtZone, new QLabel(QStringLiteral("(例: Asia/Tokyo)"), this));
    row(3, LocalCodeSystem::Caption, edtKCodeSystem);
    row(4, CompletionSetting::LimitCaption, nedtLimit,
        new QLabel(QStringLiteral("日 (退院翌日から。未入力は%1日)").arg(CompletionSetting::kDefaultLimit), this));
    row(5, CompletionSetting::TargetCaption, nedtTarget,
        new QLabel(QStringLiteral("% (未入力は%1%)").arg(CompletionSetting::kDefaultTarget), this));
    row(6, QStringLiteral("病院名カナ"), edtKana);
    row(7, QStringLiteral("病院名"), edtName);
    row(8, QStringLiteral("郵便番号"), edtPost, new QLabel(QStringLiteral("(XXX-XXXX)"), this));
    row(9, QStringLiteral("住　所"), edtAdr);
    row(10, QStringLiteral("TEL"), edtTEL);
    row(11, QStringLiteral("FAX"), edtFAX);
    row(12, QStringLiteral("備　考"), edtBiko);
    form->setColumnStretch(1, 1);
    Body()->addLayout(form);
    Body()->addStretch(1);

    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　更　新"), QStringLiteral("更新します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnInsert);
    buttons->addWidget(bbtnClose);
    Body()->addLayout(buttons);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMntHosp::bbtnInsertClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Covers only the fields of HospitalValues; the settings that have their own stores are read in
// bbtnInsertClick. The text is taken as typed, without trimming.
HospitalValues TFrmMntHosp::EditorValues() const
{
    HospitalValues v;
    v.number = int(nedtHOSPNO->Value());
    v.kana = edtKana->text();
    v.name = edtName->text();
    v.postCode = edtPost->text();
    v.address = edtAdr->text();
    v.tel = edtTEL->text();
    v.fax = edtFAX->text();
    v.note = edtBiko->text();
    return v;
}

// Checks run in sequence and stop at the first refusal, with the focus on the field concerned.
// Nothing is written until every check has passed, so a refused entry leaves the stored values as
// they were.
void TFrmMntHosp::bbtnInsertClick()
{
    const HospitalValues v = EditorValues();
    // A number of 0 counts as not registered. It is the one finding the user may override; the
    // others end the save.
    if (v.number == 0 && !Msg::Question(QStringLiteral("医療機関番号未登録ですがよろしいですか？"), Msg::Harmless::No)) {
        nedtHOSPNO->setFocus();
        return;
    }
    if (v.name.trimmed().isEmpty()) {
        Msg::Warning(QStringLiteral("病院名未入力です。"));
        edtName->setFocus();
        return;
    }
    const QString instCode = edtInstCode->text().trimmed();
    // An empty code is accepted and written as empty, so the format is checked only when something
    // was typed.
    if (!instCode.isEmpty() && !InstitutionCode::IsValid(instCode)) {
        Msg::Warning(QStringLiteral("保険医療機関コードは10桁の数字（都道府県2桁・点数表1桁・医療機関7桁）で入力してください。"));
        edtInstCode->setFocus();
        return;
    }
    // An emptied zone is the default one.
    const QString zone
        = edtZone->text().trimmed().isEmpty() ? QString::fromLatin1(HospitalZoneSetting::Default) : edtZone->text().trimmed();
    const QString kcodeSystem = edtKCodeSystem->text().trimmed();
    if (!kcodeSystem.isEmpty() && !LocalCodeSystem::IsValid(kcodeSystem)) {
        Msg::Warning(QStringLiteral("手術Kコード体系URIは病院のドメインのURL（http://… または https://…）か"
                                    "urn:oid:… で入力してください。"));
        edtKCodeSystem->setFocus();
        return;
    }
    // 0 stands for no entry and becomes the default before the range check. Typing 0 therefore
    // saves the default, while 400 reaches IsValidLimit and is judged against the 1 to 365 days
    // named in the message.
    const int limit = nedtLimit->Value() == 0 ? CompletionSetting::kDefaultLimit : int(nedtLimit->Value());
    if (!CompletionSetting::IsValidLimit(limit)) {
        Msg::Warning(QStringLiteral("サマリ作成期限日数は1～365日で入力してください。"));
        nedtLimit->setFocus();
        return;
    }
    const int target = nedtTarget->Value() == 0 ? CompletionSetting::kDefaultTarget : int(nedtTarget->Value());
    if (!CompletionSetting::IsValidTarget(target)) {
        Msg::Warning(QStringLiteral("サマリ期限内作成目標は1～100%で入力してください。"));
        nedtTarget->setFocus();
        return;
    }
    try {
        if (!HospitalZone::IsKnown(zone)) {
            Msg::Warning(
                QStringLiteral("タイムゾーン「%1」は使えません。Asia/Tokyo のような地域名で入力してください。").arg(zone));
            edtZone->setFocus();
            return;
        }
        // Has to be read before the write below; afterwards the stored zone would equal the new
        // one and the change would go unnoticed.
        const bool zoneChanged = zone != HospitalZone::Read();
        // The record and its settings are written in one RunJoined call. A DbError from any of
        // these writes skips both ApplyHospitalZone and the success message.
        RunJoined([&] {
            HospitalStore::Replace(v);
            InstitutionCode::Write(instCode);
            HospitalZone::Write(zone);
            LocalCodeSystem::Write(kcodeSystem);
            CompletionSetting::Write(limit, target);
        });
        // The days this workstation reads and writes from now on are days of
        // the new zone.
        if (zoneChanged)
            dmMAIN->ApplyHospitalZone();
    } catch (const DbError& e) {
        // The pairs match column names with the captions on the form, so that a failure can be
        // reported in the user's words.
        Msg::Warning(SaveFailureText(e,
            {{"HOSPKANA", "病院名カナ"}, {"HOSPNM", "病院名"}, {"POSTCD", "郵便番号"}, {"HOSPADR", "住所"}, {"TEL", "TEL"},
                {"FAX", "FAX"}, {"BIKO", "備考"}},
            QStringLiteral("更新に失敗しました。")));
        return;
    }
    Msg::Information(QStringLiteral("更新しました。"));
}
