/*
 * Creates the editor's widgets, arranges them and connects their signals, all in BuildUi. The
 * window is stacked from a patient header, an index line, a splitter with the texts on the left
 * and the grids on the right, and a bottom strip with three marks and the commands. Small helpers
 * build the repeated pieces: lists of fixed width, captioned memos and mark buttons. The members
 * that the editor's other methods use are assigned here, so BuildUi has to run once, before any of
 * them. The connections come after the widgets, because connect takes the pointers as they stand
 * at that moment.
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

// The editor's widgets and their layout.

namespace {
// A list whose width is the form's, not its longest item's: measuring every
// one of a hundred doctors' names in five lists, each time a summary is
// loaded, took longer than laying out the rest of the window. Its size is
// the one QComboBox gives for AdjustToMinimumContentsLengthWithIcon with no
// minimum length; it is worked out here because setting that policy builds
// the list's popup at once, for every list of every editor opened.
class FormWidthList : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Both hints give the same size, so the list asks for the same room whatever names are loaded
    // into it.
    QSize sizeHint() const override { return FormSize(); }
    QSize minimumSizeHint() const override { return FormSize(); }

private:
    // Works out the size from the font, the icon and the style alone; no item is looked at, so the
    // cost does not grow with the list.
    QSize FormSize() const
    {
        // The height is the rounded-up font height, at least 14, plus 2. A font of 12.3 gives 13,
        // raised to 14, so 16; with icons 16 high the next line makes it 18.
        QSize contents(-1, qMax(qCeil(QFontMetricsF(fontMetrics()).height()), 14) + 2);
        contents.setHeight(qMax(contents.height(), iconSize().height() + 2));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The style adds its frame and arrow to the contents, so the list stays in line with the
        // other fields under any style.
        return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, this);
    }
};

QComboBox* fixedList(QWidget* parent, const char* name, const QString& hint = QString())
{
    auto* c = new FormWidthList(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->setToolTip(hint);
    // The size hint leaves the names out and would be too narrow to read them; this explicit
    // minimum is what gives the list its usable width.
    c->setMinimumWidth(140);
    return c;
}

// Puts a caption, with optional tools to its right, above a memo that takes the remaining height.
// The memo and the tool buttons may have been created on another parent: adding them to this
// layout makes them children of the returned widget.
QWidget* memoBlock(QWidget* parent, const QString& caption, QPlainTextEdit* m, QLayout* extra = nullptr)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(CaptionLabel(caption, w), 1);
    if (extra)
        top->addLayout(extra);
    v->addLayout(top);
    v->addWidget(m, 1);
    return w;
}

// A mark button's state must read at a glance: a pressed one is navy with
// white text and a tick before its caption, as the status label's 済 is navy;
// the style's own pressed look barely differs from the raised one.
void useMarkLook(QPushButton* b, const QString& caption)
{
    b->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: rgb(0, 0, 128); color: white;"
                                    " border: 2px solid rgb(0, 0, 64); font-weight: bold; }"));
    const auto show = [b, caption](bool down) { b->setText(down ? QStringLiteral("✓ ") + caption : caption); };
    // toggled is also sent when code calls setChecked, so the caption stays right when a loaded
    // summary sets the mark and not only when the user clicks.
    QObject::connect(b, &QPushButton::toggled, b, show);
    // toggled reports changes only, so the starting caption has to be set by hand.
    show(b->isChecked());
}
}

// Shows a mark's state in words and colour: 済 on navy when set, 未 on sky blue when not. The
// colours go through the palette, so they show only on a label that fills its own background.
void TFrmUpdTaiyou::SetStatusLabel(QLabel* l, bool set)
{
    l->setText(set ? QStringLiteral("済") : QStringLiteral("未"));
    QPalette p = l->palette();
    p.setColor(QPalette::Window, set ? KoruColor::Navy() : KoruColor::SkyBlue());
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
}

// Builds the window part by part in the order in which it is seen, then makes the connections.
// Widgets are created before the rows that place them, so a new field needs both its creation and
// its place in a layout.
void TFrmUpdTaiyou::BuildUi()
{
    // Header: patient, admission and doctors.
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto* h = new QGridLayout(pnlHeader);
    h->setContentsMargins(0, 0, 0, 0);

    nedtID = new TNumberEdit(pnlHeader);
    nedtID->setObjectName(QStringLiteral("nedtID"));
    nedtID->setToolTip(QStringLiteral("患者IDを指定します。"));
    nedtID->SetMaximum(kMaxPatientId);
    bbtnIdSrc
        = CommandButton(pnlHeader, "bbtnIdSrc", QStringLiteral("患者検索"), QStringLiteral("患者検索する場合使用してください。"));
    lblKNJKANA = ValueLabel(pnlHeader, "lblKNJKANA", 160);
    lblKNJNAME = ValueLabel(pnlHeader, "lblKNJNAME", 160);
    lblSEX = ValueLabel(pnlHeader, "lblSEX", 40);
    lblAGE = ValueLabel(pnlHeader, "lblAGE", 36);
    lblAGE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBIRTH = ValueLabel(pnlHeader, "lblBIRTH", 190);

    dtpNDTE = LongDateEdit(pnlHeader, "dtpNDTE", QStringLiteral("入院日を入力してください。"));
    bbtnSrcNyu = CommandButton(pnlHeader, "bbtnSrcNyu", QStringLiteral("…"), QStringLiteral("検索する場合使用してください。"));
    // Unlike the admission date, this one can be switched off: bbtnSrcNyuClick unchecks it for a
    // stay without an end.
    dtpTDTE = LongDateEdit(pnlHeader, "dtpTDTE", QStringLiteral("退院日を入力してください。"), true);
    cmbNSYU = fixedList(pnlHeader, "cmbNSYU");
    cmbNSYU->addItems({QStringLiteral("定例"), QStringLiteral("予定外")});
    cmbKA = fixedList(pnlHeader, "cmbKA", QStringLiteral("診療科を指定します。"));
    nedtNYUCNT = new TNumberEdit(pnlHeader);
    nedtNYUCNT->setObjectName(QStringLiteral("nedtNYUCNT"));
    nedtNYUCNT->setMaximumWidth(60);
    cmbSYUDR = fixedList(pnlHeader, "cmbSYUDR");
    cmbTANDR1 = fixedList(pnlHeader, "cmbTANDR1");
    cmbTANDR2 = fixedList(pnlHeader, "cmbTANDR2");
    cmbTANDR3 = fixedList(pnlHeader, "cmbTANDR3");
    cmbWDR = fixedList(pnlHeader, "cmbWDR");
    // The five doctor lists offer the same names: one list serves them all.
    auto* doctorNames = new QStringListModel(this);
    // The loop must follow the creation of the five lists. Each list keeps its own selection, but
    // the names are common: an item added through one list appears in all of them. A
    // QStringListModel holds only texts, so no code can be attached to a name as item data.
    for (int i = 0; i < kDoctorCount; ++i)
        DoctorList(i)->setModel(doctorNames);
    const QString srcHint = QStringLiteral("検索する場合使用してください。");
    bbtnSrcSyudr = CommandButton(pnlHeader, "bbtnSrcSyudr", QStringLiteral("…"), srcHint);
    bbtnSrcTandr1 = CommandButton(pnlHeader, "bbtnSrcTandr1", QStringLiteral("…"), srcHint);
    bbtnSrcTandr2 = CommandButton(pnlHeader, "bbtnSrcTandr2", QStringLiteral("…"), srcHint);
    bbtnSrcTandr3 = CommandButton(pnlHeader, "bbtnSrcTandr3", QStringLiteral("…"), srcHint);
    bbtnSrcWdr = CommandButton(pnlHeader, "bbtnSrcWdr", QStringLiteral("…"), srcHint);
    // A doctor search is not part of the system; the small buttons only
    // carry their hint.
    for (auto* b : {bbtnSrcSyudr, bbtnSrcTandr1, bbtnSrcTandr2, bbtnSrcTandr3, bbtnSrcWdr}) {
        b->setFixedWidth(24);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
    }
    // Only the narrow width is shared with the doctor buttons; this button stays enabled and opens
    // the nursing admissions through bbtnSrcNyuClick.
    bbtnSrcNyu->setFixedWidth(24);
    edtNYURIYU = new QLineEdit(pnlHeader);
    edtNYURIYU->setObjectName(QStringLiteral("edtNYURIYU"));
    // The column holds 128 characters; the edit takes no more.
    LimitCharacters(edtNYURIYU, 128);
    UseFocusColour(edtNYURIYU);
    bbtnBase = CommandButton(pnlHeader, "bbtnBase", QStringLiteral("基本情報登録"));
    bbtnBase->setMinimumHeight(30);

    // Places a field and up to two companions close together in one grid cell. Null companions are
    // left out, and the stretch at the end takes the spare width, so the small button stays next
    // to its field.
    auto pair = [](QWidget* a, QWidget* b, QWidget* c = nullptr) {
        auto* box = new QHBoxLayout;
        box->setSpacing(2);
        box->addWidget(a);
        if (b)
            box->addWidget(b);
        if (c)
            box->addWidget(c);
        box->addStretch(1);
        return box;
    };
    // The grid has six columns: captions stand in 0, 2 and 4, their fields in 1, 3 and 5. Longer
    // items span several columns, so a change to the columns means checking the spans as well.
    int row = 0;
    h->addWidget(CaptionLabel(QStringLiteral("患者ID"), pnlHeader), row, 0);
    h->addLayout(pair(nedtID, bbtnIdSrc), row, 1);
    auto* pat = new QHBoxLayout;
    pat->addWidget(lblKNJKANA);
    pat->addWidget(lblKNJNAME);
    pat->addWidget(lblSEX);
    pat->addWidget(lblAGE);
    pat->addWidget(new QLabel(QStringLiteral("才"), pnlHeader));
    pat->addWidget(lblBIRTH);
    pat->addStretch(1);
    // The patient's details have no caption and take columns 2 to 5.
    h->addLayout(pat, row, 2, 1, 4);
    ++row;
    h->addWidget(CaptionLabel(QStringLiteral("入院日"), pnlHeader), row, 0);
    h->addLayout(pair(dtpNDTE, bbtnSrcNyu), row, 1);
    h->addWidget(CaptionLabel(QStringLiteral("退院日"), pnlHeader), row, 2);
    h->addLayout(pair(dtpTDTE, nullptr), row, 3);
    h->addWidget(CaptionLabel(QStringLiteral("入院種別"), pnlHeader), row, 4);
    h->addLayout(pair(cmbNSYU, nullptr), row, 5);
    ++row;
    h->addWidget(CaptionLabel(QStringLiteral("診療科"), pnlHeader), row, 0);
    h->addLayout(pair(cmbKA, nullptr), row, 1);
    h->addWidget(CaptionLabel(QStringLiteral("入院回数"), pnlHeader), row, 2);
    h->addLayout(pair(nedtNYUCNT, new QLabel(QStringLiteral("回目(今回含む)"), pnlHeader)), row, 3);
    h->addWidget(CaptionLabel(QStringLiteral("主治医"), pnlHeader), row, 4);
    h->addLayout(pair(cmbSYUDR, bbtnSrcSyudr), row, 5);
    ++row;
    h->addWidget(CaptionLabel(QStringLiteral("担当医"), pnlHeader), row, 0);
    auto* tan = new QHBoxLayout;
    tan->addLayout(pair(cmbTANDR1, bbtnSrcTandr1));
    tan->addLayout(pair(cmbTANDR2, bbtnSrcTandr2));
    tan->addLayout(pair(cmbTANDR3, bbtnSrcTandr3));
    // The three doctors in charge share columns 1 to 3, which leaves 4 and 5 for the recording
    // doctor.
    h->addLayout(tan, row, 1, 1, 3);
    h->addWidget(CaptionLabel(QStringLiteral("記載医"), pnlHeader), row, 4);
    h->addLayout(pair(cmbWDR, bbtnSrcWdr), row, 5);
    ++row;
    h->addWidget(CaptionLabel(QStringLiteral("主訴または入院理由"), pnlHeader), row, 0);
    h->addWidget(edtNYURIYU, row, 1, 1, 4);
    h->addWidget(bbtnBase, row, 5);
    // Spare width goes to column 3. The patient's details, the doctors in charge and the admission
    // reason all span it, so they widen with the window too.
    h->setColumnStretch(3, 1);

    // Index: number, version and the patient's record windows.
    auto* index = new QHBoxLayout;
    index->addWidget(CaptionLabel(QStringLiteral("管理№"), this));
    lblKNO = ValueLabel(this, "lblKNO", 70);
    lblKNO->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    index->addWidget(lblKNO);
    index->addWidget(CaptionLabel(QStringLiteral("Version"), this));
    lblVERNO = ValueLabel(this, "lblVERNO", 40);
    lblVERNO->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    index->addWidget(lblVERNO);
    index->addWidget(new QLabel(QStringLiteral("版"), this));
    index->addStretch(1);
    index->addWidget(CaptionLabel(QStringLiteral("患者各情報画面起動"), this));
    // These four belong to the patient and not to this version; withPatient connects them below
    // and hands over the ID.
    bbtnMntAl = CommandButton(this, "bbtnMntAl", QStringLiteral("アレルギー情報"));
    bbtnMntDev = CommandButton(this, "bbtnMntDev", QStringLiteral("デバイス情報"));
    bbtnMntByo = CommandButton(this, "bbtnMntByo", QStringLiteral("病名登録"));
    bbtnMntOpe = CommandButton(this, "bbtnMntOpe", QStringLiteral("手術・手技登録"));
    for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe})
        index->addWidget(b);

    // Left: the five texts on two tabs.
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto* lv = new QVBoxLayout(pnlLeft);
    lv->setContentsMargins(0, 0, 0, 0);
    pgcText = new QTabWidget(pnlLeft);
    pgcText->setObjectName(QStringLiteral("pgcText"));
    lv->addWidget(pgcText);
    // The memos and the three tool buttons start as children of the tab widget and move into their
    // blocks when memoBlock lays them out.
    memNYUBEFKEIKA = NewSummaryMemo(pgcText, "memNYUBEFKEIKA");
    memNYUKEIKA = NewSummaryMemo(pgcText, "memNYUKEIKA");
    memTAIJOUHO = NewSummaryMemo(pgcText, "memTAIJOUHO");
    memTAIYAKU = NewSummaryMemo(pgcText, "memTAIYAKU");
    memTAIHOU = NewSummaryMemo(pgcText, "memTAIHOU");
    bbtnSTpl = CommandButton(pgcText, "bbtnSTpl", QStringLiteral("標準テンプレート"));
    bbtnKTpl = CommandButton(pgcText, "bbtnKTpl", QStringLiteral("個人テンプレート"));
    bbtnCopy = CommandButton(pgcText, "bbtnCopy", QStringLiteral("過去サマリ情報複写"));
    {
        auto* tab = new QSplitter(Qt::Vertical, pgcText);
        // The tools stand above the first memo because both templates are written into it; the
        // copy button can fill all five texts.
        auto* tools = new QHBoxLayout;
        tools->addWidget(bbtnSTpl);
        tools->addWidget(bbtnKTpl);
        tools->addWidget(bbtnCopy);
        tab->addWidget(memoBlock(tab, QStringLiteral("入院までの経過（現病歴・既往歴・入院時現象等）"), memNYUBEFKEIKA, tools));
        tab->addWidget(memoBlock(tab, QStringLiteral("入院経過"), memNYUKEIKA));
        pgcText->addTab(tab, QStringLiteral("入院までの経過/入院経過"));
    }
    {
        auto* tab = new QSplitter(Qt::Vertical, pgcText);
        // A horizontal splitter inside the vertical one puts two memos side by side above the
        // third, and the user can drag both borders.
        auto* upper = new QSplitter(Qt::Horizontal, tab);
        upper->addWidget(memoBlock(upper, QStringLiteral("退院時状況"), memTAIJOUHO));
        upper->addWidget(memoBlock(upper, QStringLiteral("退院時投薬"), memTAIYAKU));
        tab->addWidget(upper);
        tab->addWidget(memoBlock(tab, QStringLiteral("退院時方針"), memTAIHOU));
        pgcText->addTab(tab, QStringLiteral("退院時状況/退院時投薬/退院時方針"));
    }

    // Right: diagnoses and procedures of this version.
    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    auto* rv = new QVBoxLayout(pnlRight);
    rv->setContentsMargins(0, 0, 0, 0);
    dbgTAIBYO = new TKoruGrid(pnlRight);
    dbgTAIBYO->setObjectName(QStringLiteral("dbgTAIBYO"));
    SetupDiagnosisGrid(dbgTAIBYO);
    bbtnTAIBYOADD = CommandButton(pnlRight, "bbtnTAIBYOADD", QStringLiteral("登録"));
    bbtnTAIBYODEL = CommandButton(pnlRight, "bbtnTAIBYODEL", QStringLiteral("削除"));
    pmTAIBYO = new QMenu(dbgTAIBYO);
    pmTAIBYO->setObjectName(QStringLiteral("pmTAIBYO"));
    TBchg = pmTAIBYO->addAction(QStringLiteral("#上位移動"));
    TBchg->setObjectName(QStringLiteral("TBchg"));
    // With this policy a right click does not open a menu by itself but sends
    // customContextMenuRequested, which is handled below.
    dbgTAIBYO->setContextMenuPolicy(Qt::CustomContextMenu);
    // "#上位移動" is offered only for a row below "#1" of a list of several.
    auto updateMoveItem = [this] {
        // The row is tested first, since without a current row there is no SNO to judge.
        TBchg->setEnabled(dbgTAIBYO->CurrentRow() >= 0
            && CanMoveDiagnosisUp(dbgTAIBYO->RowCount(), dbgTAIBYO->CurrentValue(QStringLiteral("SNO")).toInt()));
    };
    // The entry's state depends on the row and on the length of the list, so it is worked out
    // after a reload and after a move. The check at aboutToShow covers changes that sent neither
    // signal.
    connect(dbgTAIBYO->Model(), &QAbstractItemModel::modelReset, this, updateMoveItem);
    // This connects the selection model that the grid has now. Giving the view another model would
    // bring a new selection model, and this connection would no longer follow the current row.
    connect(dbgTAIBYO->selectionModel(), &QItemSelectionModel::currentRowChanged, this, updateMoveItem);
    connect(pmTAIBYO, &QMenu::aboutToShow, this, updateMoveItem);
    // No signal has been sent yet, so the starting state is set by hand.
    updateMoveItem();
    connect(dbgTAIBYO, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // TBchg is the menu's only entry, so hiding it must keep the menu from opening at all; a
        // merely disabled entry still shows in grey. The position counts from the grid's viewport,
        // not from its outer frame, and is converted from there.
        if (TBchg->isVisible())
            pmTAIBYO->popup(dbgTAIBYO->viewport()->mapToGlobal(p));
    });
    auto* byoTop = new QHBoxLayout;
    byoTop->addWidget(CaptionLabel(QStringLiteral("退院時診断一覧"), pnlRight), 1);
    byoTop->addWidget(bbtnTAIBYOADD);
    byoTop->addWidget(bbtnTAIBYODEL);
    rv->addLayout(byoTop);
    rv->addWidget(dbgTAIBYO, 1);
    dbgOPE = new TKoruGrid(pnlRight);
    dbgOPE->setObjectName(QStringLiteral("dbgOPE"));
    SetupProcedureGrid(dbgOPE);
    bbtnOPEADD = CommandButton(pnlRight, "bbtnOPEADD", QStringLiteral("登録"));
    bbtnOPEDEL = CommandButton(pnlRight, "bbtnOPEDEL", QStringLiteral("削除"));
    auto* opeTop = new QHBoxLayout;
    opeTop->addWidget(CaptionLabel(QStringLiteral("記載対象手術・手技一覧"), pnlRight), 1);
    opeTop->addWidget(bbtnOPEADD);
    opeTop->addWidget(bbtnOPEDEL);
    rv->addLayout(opeTop);
    rv->addWidget(dbgOPE, 1);

    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->addWidget(pnlLeft);
    splMain->addWidget(pnlRight);
    // Neither side can be dragged down to nothing, so the texts and the grids cannot vanish by
    // accident.
    splMain->setChildrenCollapsible(false);

    // Bottom strip: the marks, the old-version label and the commands.
    auto* bottom = new QHBoxLayout;
    // Builds one mark: state above button on the left, user above time on the right. The last four
    // parameters are references to the member pointers, so the call itself assigns members such as
    // spbWFLG and lblWSTS.
    auto markColumn = [this](const char* btn, const QString& caption, const char* sts, const char* user, const char* dtm,
                          QPushButton*& b, QLabel*& s, QLabel*& u, QLabel*& t) {
        auto* g = new QGridLayout;
        s = ValueLabel(this, sts, 40);
        s->setAlignment(Qt::AlignCenter);
        // Each mark starts as 未, matching its unchecked button.
        SetStatusLabel(s, false);
        b = CommandButton(this, btn, caption);
        // Has to be set before the button can hold a state; the pressed look and the tick of
        // useMarkLook depend on it.
        b->setCheckable(true);
        b->setMinimumHeight(30);
        useMarkLook(b, caption);
        u = ValueLabel(this, user, 120);
        t = ValueLabel(this, dtm, 130);
        g->addWidget(s, 0, 0);
        g->addWidget(u, 0, 1);
        g->addWidget(b, 1, 0);
        g->addWidget(t, 1, 1);
        return g;
    };
    bottom->addLayout(
        markColumn("spbWFLG", QStringLiteral("記載完了"), "lblWSTS", "lblWUSER", "lblWDTM", spbWFLG, lblWSTS, lblWUSER, lblWDTM));
    bottom->addLayout(
        markColumn("spbSFLG", QStringLiteral("承　認"), "lblSSTS", "lblSUSER", "lblSDTM", spbSFLG, lblSSTS, lblSUSER, lblSDTM));
    bottom->addLayout(
        markColumn("spbKFLG", QStringLiteral("完成確認"), "lblKSTS", "lblKUSER", "lblKDTM", spbKFLG, lblKSTS, lblKUSER, lblKDTM));
    lblDelOld = new QLabel(this);
    lblDelOld->setObjectName(QStringLiteral("lblDelOld"));
    {
        QFont f = lblDelOld->font();
        f.setPointSize(18);
        f.setBold(true);
        lblDelOld->setFont(f);
        QPalette p = lblDelOld->palette();
        p.setColor(QPalette::WindowText, Qt::yellow);
        p.setColor(QPalette::Window, KoruColor::Navy());
        lblDelOld->setPalette(p);
        // Without this the navy set in the palette would not be painted, and the yellow text would
        // stand on the window's own background.
        lblDelOld->setAutoFillBackground(true);
        lblDelOld->setAlignment(Qt::AlignCenter);
        lblDelOld->setMinimumWidth(140);
    }
    bottom->addWidget(lblDelOld);
    bottom->addStretch(1);
    bbtnAftUpd
        = CommandButton(this, "bbtnAftUpd", QStringLiteral("完成後修正"), QStringLiteral("完成後Versionを上げて修正します。"));
    bbtnUpdate = CommandButton(this, "bbtnUpdate", QStringLiteral("　登　録"), QStringLiteral("登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    for (auto* b : {bbtnAftUpd, bbtnUpdate, bbtnClose}) {
        b->setMinimumHeight(30);
        b->setMinimumWidth(100);
        bottom->addWidget(b);
    }
    // Hidden explicitly, so showing the window does not bring the button up; it needs a
    // setVisible(true) of its own.
    bbtnAftUpd->setVisible(false);

    Body()->addWidget(pnlHeader);
    Body()->addLayout(index);
    // The splitter alone has a stretch factor, so extra window height goes to the texts and grids
    // while the header and the bottom strip keep theirs.
    Body()->addWidget(splMain, 1);
    Body()->addLayout(bottom);

    connect(bbtnBase, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnBaseClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnUpdateClick);
    connect(bbtnClose, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnCloseClick);
    connect(bbtnAftUpd, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnAftUpdClick);
    connect(bbtnIdSrc, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnIdSrcClick);
    connect(bbtnSTpl, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnSTplClick);
    connect(bbtnKTpl, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnKTplClick);
    // clicked is sent for the user's clicks but not for setChecked, so showing a stored mark does
    // not run MarkClicked. A checkable button has already flipped when clicked arrives, so
    // MarkClicked finds the new state and not the old one.
    connect(spbWFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::W); });
    connect(spbSFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::S); });
    connect(spbKFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::K); });

    // Buttons that open another part's window call its registered link.
    auto withPatient = [this](QPushButton* b, std::function<void(QWidget*, qint64)> TEditorLinks::*link) {
        // The link is looked up at the click and not here, so it may be registered after this
        // window was built; one that is not registered makes the click do nothing. The patient's
        // ID is likewise read at the click.
        connect(b, &QPushButton::clicked, this, [this, link] {
            if (Links().*link)
                (Links().*link)(this, nedtID->Value());
        });
    };
    withPatient(bbtnMntAl, &TEditorLinks::openAllergies);
    withPatient(bbtnMntDev, &TEditorLinks::openDevices);
    withPatient(bbtnMntByo, &TEditorLinks::openDiseases);
    withPatient(bbtnMntOpe, &TEditorLinks::openOperations);
    connect(bbtnCopy, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnCopyClick);
    connect(bbtnSrcNyu, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnSrcNyuClick);
    // The grid commands work on this window's version at once.
    connect(bbtnTAIBYOADD, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnTAIBYOADDClick);
    connect(bbtnTAIBYODEL, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnTAIBYODELClick);
    connect(TBchg, &QAction::triggered, this, &TFrmUpdTaiyou::TBchgClick);
    connect(bbtnOPEADD, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnOPEADDClick);
    connect(bbtnOPEDEL, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnOPEDELClick);
    // A double click does the same as the 登録 button above the grid; the lambda is there to drop
    // the row number, which the handler does not take.
    connect(dbgTAIBYO, &TKoruGrid::rowDoubleClicked, this, [this](int) { bbtnTAIBYOADDClick(); });
}
