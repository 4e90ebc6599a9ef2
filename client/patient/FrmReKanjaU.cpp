/*
 * Shows the stored versions of patients as a list, with the details of the selected version beside
 * it. LoadHistory reads the history of all patients into m_all, and ApplyHistoryFilter copies the
 * rows of the wanted number into the grid, so the filter itself needs no query. Moving to another
 * row calls ShowVersion, which fills the labels held in lblDetail by field name. The caller sets
 * FintID before the window is shown.
 */
#include "FrmReKanjaU.h"
#include "DbError.h"
#include "EraDate.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "TextLiteral.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Returns an empty text for null, for an invalid time and for years before 1900, so a stamp from
// 1899 appears as blank and not as a real date.
QString stampText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    const QDateTime t = v.toDateTime();
    if (!t.isValid() || t.date().year() < 1900)
        return QString();
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Sunken box for one value. The object name is "lbl" plus the field name, for example lblTEL.
QLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lbl") + name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(120);
    return l;
}
}

TFrmReKanja::TFrmReKanja(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(S("FrmReKanja"));
    // Enter presses the default button 抽出 instead of moving on.
    SetEnterMode(this, EnterMode::None);
    auto* heading = CaptionLabel(S("患者メンテナンス履歴"), this);
    heading->setFixedHeight(30);
    Body()->addWidget(heading);

    auto* top = new QHBoxLayout;
    auto* cap = CaptionLabel(S("患者番号"), this);
    cap->setMinimumWidth(90);
    nedtID = new TNumberEdit(this);
    nedtID->setObjectName(S("nedtID"));
    nedtID->setToolTip(S("患者番号を入力してください。"));
    nedtID->SetMaximum(kMaxPatientId);
    UseFocusColour(nedtID);
    bbtnFilter = new QPushButton(S("抽出"), this);
    bbtnFilter->setObjectName(S("bbtnFilter"));
    bbtnFilter->setDefault(true);
    top->addWidget(cap);
    top->addWidget(nedtID);
    top->addWidget(bbtnFilter);
    top->addStretch(1);
    Body()->addLayout(top);

    auto* mid = new QHBoxLayout;
    dbgMei = new TKoruGrid(this);
    dbgMei->SetColumns({
        {S("ID"), S("患者番号"), 90, Qt::AlignRight},
        {S("RNO"), S("連番"), 40, Qt::AlignRight},
        {S("KNJKANA"), S("カナ"), 80, Qt::AlignLeft},
        {S("KNJNAME"), S("氏名"), 120, Qt::AlignLeft},
        {S("DELNM"), S("削除"), 40, Qt::AlignHCenter},
        {S("INSDTMTX"), S("登録日時"), 110, Qt::AlignLeft},
        {S("INSUSERID"), S("登録ﾕｰｻﾞｰID"), 90, Qt::AlignLeft},
    });
    // One share for each column, in the order above; together they make 1.
    dbgMei->FitShares({0.15, 0.08, 0.12, 0.25, 0.07, 0.18, 0.15}, 22);
    // Deleted rows silver, the current row white, older rows grey; the
    // selected row keeps its colour and shows blue text.
    dbgMei->SetOwnSelectionScheme(
        [](const TRowSet& s, int row) -> std::optional<QColor> {
            // Deletion is tested before ACTKBN, so a deleted row is silver whatever its ACTKBN
            // says. ShowVersion uses the same order for its badge.
            if (s.value(row, S("DELKBN")).toInt() == 1)
                return KoruColor::Silver();
            if (s.value(row, S("ACTKBN")).toInt() == 1)
                return QColor(Qt::white);
            return QColor(212, 212, 212);
        },
        [](const TRowSet&, int, bool selected) -> std::optional<QColor> {
            return selected ? KoruColor::Blue() : QColor(Qt::black);
        });
    mid->addWidget(dbgMei, 3);

    auto* detail = new QGridLayout;
    lblSts = new QLabel(this);
    lblSts->setObjectName(S("lblSts"));
    lblSts->setAlignment(Qt::AlignCenter);
    lblSts->setAutoFillBackground(true);
    lblSts->setVisible(false);
    detail->addWidget(lblSts, 0, 0, 1, 3);
    // The first part of each pair is the key in lblDetail. ShowVersion looks labels up by these
    // names, so a field added there needs a label here, or the lookup gives a null pointer.
    const QVector<QPair<QString, QString>> items = {
        {S("ID"), S("患者番号")},
        {S("KNJKANA"), S("カナ")},
        {S("KNJNAME"), S("氏　名")},
        {S("BIRTH"), S("生年月日")},
        {S("SEX"), S("性　別")},
        {S("POSTCD"), S("郵便番号")},
        {S("ADR1"), S("住所１")},
        {S("ADR2"), S("住所２")},
        {S("TEL"), S("TEL")},
        {S("KEITAI"), S("携帯")},
        {S("FAX"), S("FAX")},
        {S("MAIL"), S("Email")},
        {S("BIKO"), S("備　考")},
    };
    // Row 0 belongs to the status badge.
    int r = 1;
    for (const auto& [field, title] : items) {
        auto* c = CaptionLabel(title, this);
        c->setMinimumWidth(80);
        detail->addWidget(c, r, 0);
        lblDetail[field] = valueLabel(this, field);
        detail->addWidget(lblDetail[field], r, 1, 1, 2);
        ++r;
    }
    // Two labels share a row here, the time and the user, each under its own key.
    for (const auto& [title, dtm, user] :
        {std::tuple{S("登　録"), S("INSDTM"), S("INSUSERID")}, std::tuple{S("更　新"), S("UPDDTM"), S("UPDUSERID")}}) {
        auto* c = CaptionLabel(title, this);
        c->setMinimumWidth(80);
        detail->addWidget(c, r, 0);
        lblDetail[dtm] = valueLabel(this, dtm);
        lblDetail[user] = valueLabel(this, user);
        detail->addWidget(lblDetail[dtm], r, 1);
        detail->addWidget(lblDetail[user], r, 2);
        ++r;
    }
    // r is now one past the last used row: 13 items and 2 stamp rows fill rows 1 to 15, so the
    // empty row 16 takes the spare height.
    detail->setRowStretch(r, 1);
    mid->addLayout(detail, 2);
    Body()->addLayout(mid, 1);

    auto* cmd = new QHBoxLayout;
    bbtnClose = new QPushButton(S("閉じる"), this);
    bbtnClose->setObjectName(S("bbtnClose"));
    bbtnClose->setToolTip(S("処理を終了します。"));
    // Otherwise this button would take over as default when it has the focus, and Enter would
    // close the window instead of pressing 抽出.
    bbtnClose->setAutoDefault(false);
    cmd->addStretch(1);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    connect(bbtnFilter, &QPushButton::clicked, this, &TFrmReKanja::bbtnFilterClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmReKanja::ShowVersion);
    resize(1000, 560);
}

// The first load waits until here because FintID is set after the constructor has run. m_opened
// keeps a later show event from putting the number back and reading again.
void TFrmReKanja::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    nedtID->SetValue(FintID);
    LoadHistory();
    ApplyHistoryFilter();
}

// Replaces m_all with a fresh read. After an error it has no rows, so the list becomes empty and
// does not keep old data.
void TFrmReKanja::LoadHistory()
{
    m_all = TRowSet();
    try {
        m_all = ReadPatientHistory();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    // The list shows the registration stamp with its time.
    m_all.fields << S("INSDTMTX");
    // Each row gets exactly one value for the field added above; fields and values are matched by
    // position, so the two must stay in step.
    for (auto& row : m_all.rows)
        row << stampText(row[m_all.fieldIndex(S("INSDTM"))]);
}

// Number 0 shows the versions of all patients; any other number shows only its own.
void TFrmReKanja::ApplyHistoryFilter()
{
    const qint64 id = nedtID->Value();
    TRowSet shown;
    shown.fields = m_all.fields;
    const int c = m_all.fieldIndex(S("ID"));
    for (const auto& row : m_all.rows)
        if (id == 0 || row[c].toLongLong() == id)
            shown.rows << row;
    dbgMei->SetRowSet(shown);
    // The old sort is dropped first, so that the click on the first title, the patient number,
    // starts from the same state each time.
    dbgMei->ResetSort();
    dbgMei->TitleClick(0);
    // Called directly, so the details fit the new rows even if the grid reports no change of row.
    ShowVersion();
}

// Reads the database again, so 抽出 also brings in versions saved since the window was opened.
void TFrmReKanja::bbtnFilterClick()
{
    LoadHistory();
    ApplyHistoryFilter();
}

void TFrmReKanja::ShowVersion()
{
    const int row = dbgMei->CurrentRow();
    const TRowSet& s = dbgMei->RowSet();
    // Without a selected row, as after a filter that matches nothing, the details are emptied so
    // that they do not show a version no longer listed.
    if (row < 0 || row >= s.rowCount()) {
        for (QLabel* l : lblDetail)
            l->clear();
        lblSts->setVisible(false);
        return;
    }
    auto text = [&](const char* f) { return s.value(row, S(f)).toString(); };
    if (s.value(row, S("DELKBN")).toInt() == 1) {
        lblSts->setText(S("削除済"));
        QPalette p = lblSts->palette();
        p.setColor(QPalette::Window, Qt::red);
        p.setColor(QPalette::WindowText, Qt::white);
        lblSts->setPalette(p);
        // The badge marks only versions that are deleted or superseded; the current version has
        // none.
        lblSts->setVisible(true);
    } else if (s.value(row, S("ACTKBN")).toInt() != 1) {
        lblSts->setText(S("修正済"));
        QPalette p = lblSts->palette();
        p.setColor(QPalette::Window, KoruColor::Green());
        p.setColor(QPalette::WindowText, Qt::white);
        lblSts->setPalette(p);
        lblSts->setVisible(true);
    } else {
        lblSts->setVisible(false);
    }
    // These texts are shown as stored. The birth date, the sex and the two stamps follow
    // separately because they have to be converted first.
    for (const char* f :
        {"ID", "KNJKANA", "KNJNAME", "POSTCD", "ADR1", "ADR2", "TEL", "KEITAI", "FAX", "MAIL", "BIKO", "INSUSERID", "UPDUSERID"})
        lblDetail[S(f)]->setText(text(f));
    lblDetail[S("BIRTH")]->setText(EraDateText(s.value(row, S("BIRTH")).toDateTime().date()));
    lblDetail[S("SEX")]->setText(s.value(row, S("SEX")).toInt() != 0 ? S("女性") : S("男性"));
    lblDetail[S("INSDTM")]->setText(stampText(s.value(row, S("INSDTM"))));
    lblDetail[S("UPDDTM")]->setText(stampText(s.value(row, S("UPDDTM"))));
}
