#include "FrmUpdTaiyouU.h"
#include "AutosaveFiles.h"
#include "CommonU.h"
#include "DbError.h"
#include "FrmMyTempleU.h"
#include "FrmRecovTextU.h"
#include "FrmSelNyuU.h"
#include "FrmSelOldCopyU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "PatientRecord.h"
#include "PersonalTemplates.h"
#include "Schema.h"
#include "Session.h"
#include "StatementPlans.h"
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

namespace {
const int kTextLimit = 2000;
const QString kDuplicateAdmission = QStringLiteral("同一入院日・診療科で既に登録されています。");
// The fields a refused text is named by (see SaveFailureText).
const FieldLabels kSummaryLabels = {{"NYURIYU", "主訴または入院理由"}, {"NYUBEFKEIKA", "入院までの経過"},
    {"NYUKEIKA", "入院経過"}, {"TAIJOUHO", "退院時状況"}, {"TAIYAKU", "退院時投薬"}, {"TAIHOU", "退院時方針"}};

// A list whose width is the form's, not its longest item's: measuring every
// one of a hundred doctors' names in five lists, each time a summary is
// loaded, took longer than laying out the rest of the window. Its size is
// the one QComboBox gives for AdjustToMinimumContentsLengthWithIcon with no
// minimum length; it is worked out here because setting that policy builds
// the list's popup at once, for every list of every editor opened.
class FormWidthList : public QComboBox {
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override { return FormSize(); }
    QSize minimumSizeHint() const override { return FormSize(); }

private:
    QSize FormSize() const
    {
        QSize contents(-1, qMax(qCeil(QFontMetricsF(fontMetrics()).height()), 14) + 2);
        contents.setHeight(qMax(contents.height(), iconSize().height() + 2));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, this);
    }
};

QComboBox* fixedList(QWidget* parent, const char* name, const QString& hint = QString())
{
    auto* c = new FormWidthList(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->setToolTip(hint);
    c->setMinimumWidth(140);
    return c;
}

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

void setStatusLabel(QLabel* l, bool set)
{
    l->setText(set ? QStringLiteral("済") : QStringLiteral("未"));
    QPalette p = l->palette();
    p.setColor(QPalette::Window, set ? KoruColor::Navy() : KoruColor::SkyBlue());
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
}

// A mark button's state must read at a glance: a pressed one is navy with
// white text and a tick before its caption, as the status label's 済 is navy;
// the style's own pressed look barely differs from the raised one.
void useMarkLook(QPushButton* b, const QString& caption)
{
    b->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: rgb(0, 0, 128); color: white;"
                                    " border: 2px solid rgb(0, 0, 64); font-weight: bold; }"));
    const auto show = [b, caption](bool down) { b->setText(down ? QStringLiteral("✓ ") + caption : caption); };
    QObject::connect(b, &QPushButton::toggled, b, show);
    show(b->isChecked());
}

// The empty date shows as nothing in the mark's time label.
QString markTimeText(const QDateTime& t)
{
    if (!t.isValid() || IsEmptyDate(t.date()))
        return QString();
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

const char* const kDoctorLeadIns[kDoctorCount]
    = {"主治医(ユーザーID:", "担当医1(ユーザーID:", "担当医2(ユーザーID:", "担当医3(ユーザーID:", "記載医(ユーザーID:"};
}

TEditorLinks& TFrmUpdTaiyou::Links() { return EditorServices(); }

TFrmUpdTaiyou::TFrmUpdTaiyou(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmUpdTaiyou"));
    setWindowFlags(Qt::Window);
    setWindowState(Qt::WindowMaximized);
    BuildUi();
    timWrite = new QTimer(this);
    timWrite->setObjectName(QStringLiteral("timWrite"));
    timWrite->setInterval(15000);
    connect(timWrite, &QTimer::timeout, this, &TFrmUpdTaiyou::WriteThreadProc);
    m_built = true;
}

TFrmUpdTaiyou::~TFrmUpdTaiyou() = default;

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
    bbtnSrcNyu->setFixedWidth(24);
    edtNYURIYU = new QLineEdit(pnlHeader);
    edtNYURIYU->setObjectName(QStringLiteral("edtNYURIYU"));
    // The column holds 128 characters; the edit takes no more.
    LimitCharacters(edtNYURIYU, 128);
    UseFocusColour(edtNYURIYU);
    bbtnBase = CommandButton(pnlHeader, "bbtnBase", QStringLiteral("基本情報登録"));
    bbtnBase->setMinimumHeight(30);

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
    h->addLayout(tan, row, 1, 1, 3);
    h->addWidget(CaptionLabel(QStringLiteral("記載医"), pnlHeader), row, 4);
    h->addLayout(pair(cmbWDR, bbtnSrcWdr), row, 5);
    ++row;
    h->addWidget(CaptionLabel(QStringLiteral("主訴または入院理由"), pnlHeader), row, 0);
    h->addWidget(edtNYURIYU, row, 1, 1, 4);
    h->addWidget(bbtnBase, row, 5);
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
    dbgTAIBYO->setContextMenuPolicy(Qt::CustomContextMenu);
    // "#上位移動" is offered only for a row below "#1" of a list of several.
    auto updateMoveItem = [this] {
        TBchg->setEnabled(dbgTAIBYO->CurrentRow() >= 0
            && CanMoveDiagnosisUp(dbgTAIBYO->RowCount(), dbgTAIBYO->CurrentValue(QStringLiteral("SNO")).toInt()));
    };
    connect(dbgTAIBYO->Model(), &QAbstractItemModel::modelReset, this, updateMoveItem);
    connect(dbgTAIBYO->selectionModel(), &QItemSelectionModel::currentRowChanged, this, updateMoveItem);
    connect(pmTAIBYO, &QMenu::aboutToShow, this, updateMoveItem);
    updateMoveItem();
    connect(dbgTAIBYO, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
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
    splMain->setChildrenCollapsible(false);

    // Bottom strip: the marks, the old-version label and the commands.
    auto* bottom = new QHBoxLayout;
    auto markColumn = [this](const char* btn, const QString& caption, const char* sts, const char* user, const char* dtm,
                          QPushButton*& b, QLabel*& s, QLabel*& u, QLabel*& t) {
        auto* g = new QGridLayout;
        s = ValueLabel(this, sts, 40);
        s->setAlignment(Qt::AlignCenter);
        setStatusLabel(s, false);
        b = CommandButton(this, btn, caption);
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
    bbtnAftUpd->setVisible(false);

    Body()->addWidget(pnlHeader);
    Body()->addLayout(index);
    Body()->addWidget(splMain, 1);
    Body()->addLayout(bottom);

    connect(bbtnBase, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnBaseClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnUpdateClick);
    connect(bbtnClose, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnCloseClick);
    connect(bbtnAftUpd, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnAftUpdClick);
    connect(bbtnIdSrc, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnIdSrcClick);
    connect(bbtnSTpl, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnSTplClick);
    connect(bbtnKTpl, &QPushButton::clicked, this, &TFrmUpdTaiyou::bbtnKTplClick);
    connect(spbWFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::W); });
    connect(spbSFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::S); });
    connect(spbKFLG, &QPushButton::clicked, this, [this] { MarkClicked(MarkKind::K); });

    // Buttons that open another part's window call its registered link.
    auto withPatient = [this](QPushButton* b, std::function<void(QWidget*, qint64)> TEditorLinks::*link) {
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
    connect(dbgTAIBYO, &TKoruGrid::rowDoubleClicked, this, [this](int) { bbtnTAIBYOADDClick(); });
}

void TFrmUpdTaiyou::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (!m_initDone) {
        m_initDone = true;
        InitEditor();
    }
}

QComboBox* TFrmUpdTaiyou::DoctorList(int i) const
{
    QComboBox* lists[5] = {cmbSYUDR, cmbTANDR1, cmbTANDR2, cmbTANDR3, cmbWDR};
    return lists[i];
}

QPushButton* TFrmUpdTaiyou::MarkButton(MarkKind kind) const
{
    switch (kind) {
    case MarkKind::W:
        return spbWFLG;
    case MarkKind::S:
        return spbSFLG;
    case MarkKind::K:
        return spbKFLG;
    }
    return nullptr;
}

void TFrmUpdTaiyou::InitEditor()
{
    // Every read of opening picks its rows by key.
    KeyedReads keyed;
    dbgTAIBYO->ResetSort();
    dbgOPE->ResetSort();
    FslDR.clear();
    try {
        cmbKA->clear();
        const TRowSet depts = SummaryStore::Departments();
        for (int r = 0; r < depts.rowCount(); ++r)
            cmbKA->addItem(depts.value(r, QStringLiteral("KANM")).toString(), depts.value(r, QStringLiteral("KACD")).toInt());
        bbtnSrcNyu->setVisible(Schema::TableExists(QStringLiteral("PAVO"), QStringLiteral("D_NTDATA")));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    lblDelOld->setVisible(false);
    // A new summary shows its texts and lists once its header is saved; a
    // stored one shows them at once, so they stay where the layout put them.
    if (KNO == 0) {
        pnlLeft->setVisible(false);
        pnlRight->setVisible(false);
    }
    // Texts and lists share the window 60 to 40, on whatever screen it is.
    splMain->setSizes({width() * 60 / 100, width() * 40 / 100});

    if (KNO != 0) {
        LoadSummary();
    } else {
        lblVERNO->setText(QStringLiteral("1"));
        nedtID->SetValue(0);
        m_loaded = SummaryVersion();
        QDate today;
        try {
            today = ServerToday();
        } catch (const DbError& e) {
            today = QDate::currentDate();
            Msg::Error(e.displayText());
        }
        dtpNDTE->SetDate(today);
        dtpTDTE->SetDate(today.addDays(3));
        dtpTDTE->SetChecked(false);
        cmbNSYU->setCurrentIndex(0);
        cmbKA->setCurrentIndex(-1);
        LoadDoctorLists();
        edtNYURIYU->clear();
        for (auto* m : {memNYUBEFKEIKA, memNYUKEIKA, memTAIJOUHO, memTAIYAKU, memTAIHOU})
            m->clear();
        nedtNYUCNT->SetValue(1);
        if (G().login.jtyp == 0) {
            const int at = FslDR.indexOf(G().login.userId);
            if (at > 0)
                cmbWDR->setCurrentIndex(at);
        }
        for (MarkKind k : {MarkKind::W, MarkKind::S, MarkKind::K})
            ShowMark(k, MarkValue(), QString());
        m_pending = true;
        m_editable = true;
        for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe, bbtnUpdate, spbWFLG, spbSFLG, spbKFLG})
            b->setEnabled(false);
        UpdateLinkedButtons();
    }
    TakeSnapshot();
    ShowPatientHeader();
    LoadGrids();
    if (KNO == 0) {
        nedtID->setFocus();
    } else {
        // The snapshot was taken before, so restored texts count as unsaved.
        if (RECOV)
            RestoreAutosave();
        // While recovered texts are kept for the user, a tick would write
        // over them.
        if (m_editable && !m_recoveredKept)
            StartAutosave();
    }
}

void TFrmUpdTaiyou::LoadDoctorLists()
{
    FslDR.clear();
    FslDR << QString();
    QStringList names{QString()};
    try {
        const TRowSet doctors = SummaryStore::DoctorsForStay(dtpNDTE->Date(), dtpTDTE->Checked() ? dtpTDTE->Date() : QDate());
        for (int r = 0; r < doctors.rowCount(); ++r) {
            FslDR << doctors.value(r, QStringLiteral("USERID")).toString();
            names << doctors.value(r, QStringLiteral("USERNM")).toString();
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    static_cast<QStringListModel*>(cmbSYUDR->model())->setStringList(names);
    for (int i = 0; i < kDoctorCount; ++i)
        DoctorList(i)->setCurrentIndex(0);
}

void TFrmUpdTaiyou::ShowPatientHeader()
{
    const qint64 id = nedtID->Value();
    for (auto* l : {lblKNJKANA, lblKNJNAME, lblSEX, lblAGE, lblBIRTH})
        l->clear();
    try {
        if (Links().syncLinkedPatient)
            Links().syncLinkedPatient(id);
        const std::optional<SummaryPatient> p = SummaryDocumentReader::ReadPatient(id);
        if (!p)
            return;
        lblKNJKANA->setText(p->kana);
        lblKNJNAME->setText(p->name);
        lblSEX->setText(SexText(p->sex));
        // An unknown birth date gives neither age nor birth text.
        if (!IsEmptyDate(p->birth)) {
            lblAGE->setText(QString::number(CalcAge(ServerToday(), p->birth)));
            lblBIRTH->setText(BirthDateText(p->birth));
        }
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

void TFrmUpdTaiyou::ShowSummaryPanels()
{
    pnlLeft->setVisible(true);
    pnlRight->setVisible(true);
    for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe, bbtnUpdate})
        b->setEnabled(true);
    const SummaryAccess a = NewSummaryAccess(MarkPermissions{G().login.wok, G().login.sok, G().login.kok});
    spbWFLG->setEnabled(a.wEnabled);
    spbSFLG->setEnabled(a.sEnabled);
    spbKFLG->setEnabled(a.kEnabled);
    nedtID->setEnabled(false);
    bbtnIdSrc->setEnabled(false);
    bbtnBase->setVisible(false);
    m_pending = false;
    lblKNO->setText(QString::number(KNO));
    lblVERNO->setText(QString::number(VERNO));
    UpdateLinkedButtons();
}

void TFrmUpdTaiyou::SetEditable(bool on)
{
    m_editable = on;
    for (auto* b : {bbtnTAIBYOADD, bbtnTAIBYODEL, bbtnOPEADD, bbtnOPEDEL, spbWFLG, spbSFLG, spbKFLG, bbtnUpdate, bbtnSTpl,
             bbtnKTpl, bbtnCopy})
        b->setEnabled(on);
    pnlHeader->setEnabled(on);
    TBchg->setVisible(on);
    for (auto* m : {memNYUBEFKEIKA, memNYUKEIKA, memTAIJOUHO, memTAIYAKU, memTAIHOU})
        m->setReadOnly(!on);
    UpdateLinkedButtons();
}

// A button that opens another part's window is usable only when that part
// registered it and the editor's state allows it.
void TFrmUpdTaiyou::UpdateLinkedButtons()
{
    const TEditorLinks& l = Links();
    auto gate = [](QPushButton* b, bool linked) {
        if (!linked)
            b->setEnabled(false);
    };
    gate(bbtnIdSrc, bool(l.searchPatient));
    gate(bbtnMntAl, bool(l.openAllergies));
    gate(bbtnMntDev, bool(l.openDevices));
    gate(bbtnMntByo, bool(l.openDiseases));
    gate(bbtnMntOpe, bool(l.openOperations));
}

SummaryLinkKey TFrmUpdTaiyou::GridKey() const { return SummaryLinkKey{nedtID->Value(), KNO, VERNO}; }

void TFrmUpdTaiyou::LoadGrids()
{
    LoadDiagnoses(dbgTAIBYO, GridKey());
    LoadProcedures(dbgOPE, GridKey());
}

void TFrmUpdTaiyou::bbtnTAIBYOADDClick()
{
    if (bbtnTAIBYOADD->isEnabled())
        AddDiagnosis(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::bbtnTAIBYODELClick()
{
    if (bbtnTAIBYODEL->isEnabled())
        RemoveDiagnosis(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::TBchgClick()
{
    if (TBchg->isVisible())
        MoveDiagnosisUp(dbgTAIBYO, GridKey());
}

void TFrmUpdTaiyou::bbtnOPEADDClick()
{
    if (bbtnOPEADD->isEnabled())
        AddProcedure(dbgOPE, GridKey());
}

void TFrmUpdTaiyou::bbtnOPEDELClick()
{
    if (bbtnOPEDEL->isEnabled())
        RemoveProcedure(dbgOPE, GridKey());
}

void TFrmUpdTaiyou::ShowMark(MarkKind kind, const MarkValue& value, const QString& userName)
{
    const bool set = value.flag == 1;
    QLabel* sts = kind == MarkKind::W ? lblWSTS : kind == MarkKind::S ? lblSSTS : lblKSTS;
    QLabel* user = kind == MarkKind::W ? lblWUSER : kind == MarkKind::S ? lblSUSER : lblKUSER;
    QLabel* dtm = kind == MarkKind::W ? lblWDTM : kind == MarkKind::S ? lblSDTM : lblKDTM;
    setStatusLabel(sts, set);
    MarkButton(kind)->setChecked(set);
    user->setText(set ? userName : QString());
    dtm->setText(set ? markTimeText(value.time) : QString());
}

void TFrmUpdTaiyou::MarkClicked(MarkKind kind)
{
    const QString refusal = MarkToggleRefusal(kind, spbWFLG->isChecked(), spbSFLG->isChecked(), spbKFLG->isChecked());
    if (refusal.isEmpty())
        return;
    QPushButton* b = MarkButton(kind);
    b->setChecked(!b->isChecked());
    Msg::Warning(refusal);
}

void TFrmUpdTaiyou::ApplyAccess(const SummaryAccess& a)
{
    SetEditable(a.editable);
    if (!a.frozen) {
        spbWFLG->setEnabled(a.wEnabled);
        spbSFLG->setEnabled(a.sEnabled);
        spbKFLG->setEnabled(a.kEnabled);
    }
    bbtnAftUpd->setVisible(a.showNextVersion);
}

QString TFrmUpdTaiyou::SelectedDoctor(const QComboBox* list) const
{
    const int i = list->currentIndex();
    return i > 0 && i < FslDR.size() ? FslDR[i] : QString();
}

SummaryVersion TFrmUpdTaiyou::CurrentValues(const QDateTime& markTime) const
{
    SummaryVersion v = m_loaded;
    v.kno = KNO;
    v.verno = VERNO;
    v.id = nedtID->Value();
    SummaryHeader& h = v.header;
    h.kacd = cmbKA->currentIndex() < 0 ? 0 : cmbKA->currentData().toInt();
    h.ndte = dtpNDTE->Date();
    h.tdte = dtpTDTE->Checked() ? dtpTDTE->Date() : ZeroDateTime().date();
    h.nsyu = cmbNSYU->currentIndex();
    h.nyucnt = int(nedtNYUCNT->Value());
    h.nyuriyu = edtNYURIYU->text();
    for (int i = 0; i < kDoctorCount; ++i)
        h.doctors[i] = SelectedDoctor(DoctorList(i));
    v.texts = SummaryTexts{
        MemoText(memNYUBEFKEIKA), MemoText(memNYUKEIKA), MemoText(memTAIJOUHO), MemoText(memTAIYAKU), MemoText(memTAIHOU)};
    ApplyMarkButtons(v, m_loaded, {spbWFLG->isChecked(), spbSFLG->isChecked(), spbKFLG->isChecked()}, G().login.userId, markTime);
    return v;
}

void TFrmUpdTaiyou::TakeSnapshot()
{
    m_snapshot = CurrentValues();
    // The marks count as loaded, not as the buttons show them.
    m_snapshot.marks = m_loaded.marks;
    m_snapshot.verdte = m_loaded.verdte;
}

bool TFrmUpdTaiyou::IsModified() const { return !SameEdits(m_snapshot, CurrentValues()); }

void TFrmUpdTaiyou::ShowTextTab(QPlainTextEdit* memo)
{
    const bool first = memo == memNYUBEFKEIKA || memo == memNYUKEIKA;
    pgcText->setCurrentIndex(first ? 0 : 1);
    memo->setFocus();
}

bool TFrmUpdTaiyou::CheckBasicInput()
{
    if (nedtID->Value() == 0) {
        Msg::Warning(QStringLiteral("患者IDが入力されていません。"));
        nedtID->setFocus();
        return false;
    }
    if (cmbKA->currentIndex() < 0) {
        Msg::Warning(QStringLiteral("診療科が選択されていません。"));
        cmbKA->setFocus();
        return false;
    }
    if (dtpTDTE->Checked() && dtpTDTE->Date() < dtpNDTE->Date()) {
        Msg::Warning(QStringLiteral("入院日が退院日より後に設定されています。"));
        dtpNDTE->Editor()->setFocus();
        return false;
    }
    bool known = false;
    bool duplicate = false;
    try {
        known = SummaryDocumentReader::ReadPatient(nedtID->Value()).has_value();
        duplicate = known && SummaryStore::DuplicateExists(nedtID->Value(), cmbKA->currentData().toInt(), dtpNDTE->Date(), KNO);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (!known) {
        Msg::Warning(QStringLiteral("未登録患者IDです。"));
        nedtID->setFocus();
        return false;
    }
    if (duplicate) {
        Msg::Warning(kDuplicateAdmission);
        return false;
    }
    return true;
}

bool TFrmUpdTaiyou::CreateSummary()
{
    SummaryVersion v = CurrentValues();
    bool created = false;
    try {
        created = SummaryStore::Create(v, G().login.userId);
    } catch (const DbError& e) {
        KNO = v.kno;
        Msg::DbFailure(e, kSummaryLabels);
        return false;
    }
    if (!created) {
        // Another workstation created it between the check and the insert.
        Msg::Warning(kDuplicateAdmission);
        return false;
    }
    KNO = v.kno;
    m_loaded = v;
    try {
        m_loaded.rowSum = SummaryStore::RowSum(KNO, VERNO);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    return true;
}

bool TFrmUpdTaiyou::SaveSummary()
{
    SaveOutcome outcome = SaveOutcome::Saved;
    try {
        outcome = SummaryStore::Save(CurrentValues(GetServerTime()), G().login.userId);
    } catch (const DbError& e) {
        Msg::DbFailure(e, kSummaryLabels);
        return false;
    }
    switch (outcome) {
    case SaveOutcome::Saved:
        return true;
    case SaveOutcome::Duplicate:
        Msg::Warning(kDuplicateAdmission);
        return false;
    case SaveOutcome::ChangedElsewhere:
        Msg::Warning(QStringLiteral("この退院サマリは画面を開いた後に他の端末で登録されています。\r\n"
                                    "上書きを防ぐため登録できません。入力内容を控えてから開き直してください。"));
        return false;
    case SaveOutcome::NotEditable:
        Msg::Warning(
            QStringLiteral("この退院サマリは他の端末で完成確認・版の更新・削除のいずれかが行われたため登録できません。\r\n"
                           "入力内容を控えてから開き直してください。"));
        return false;
    }
    return false;
}

bool TFrmUpdTaiyou::CreateNextVersion()
{
    bool made = false;
    try {
        made = SummaryStore::MakeNextVersion(KNO, VERNO, G().login.userId);
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return false;
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return false;
    }
    if (!made) {
        Msg::Warning(QStringLiteral("この退院サマリは他の端末で版の更新または削除が行われたため修正できません。"));
        return false;
    }
    VERNO += 1;
    KeyedReads keyed;
    LoadSummary();
    LoadGrids();
    ShowPatientHeader();
    bbtnAftUpd->setVisible(false);
    return true;
}

bool TFrmUpdTaiyou::LoadSummary()
{
    ShowSummaryPanels();
    std::optional<SummaryVersion> v;
    SummaryNames names;
    try {
        v = SummaryStore::Read(KNO, VERNO, &names);
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (!v) {
        Msg::Warning(QStringLiteral("データ矛盾が発生しました。再登録が必要です。"));
        return false;
    }
    m_loaded = *v;
    ShowVersion(m_loaded, names);
    for (auto* b : {bbtnMntAl, bbtnMntDev, bbtnMntByo, bbtnMntOpe})
        b->setEnabled(true);
    ApplyAccess(DecideSummaryAccess(m_loaded.State(), MarkPermissions{G().login.wok, G().login.sok, G().login.kok}));
    TakeSnapshot();
    return true;
}

// Fills the window from a loaded version.
void TFrmUpdTaiyou::ShowVersion(const SummaryVersion& v, const SummaryNames& names)
{
    if (v.delkbn == 1) {
        lblDelOld->setText(QStringLiteral("削除済"));
        lblDelOld->setVisible(true);
    } else if (v.actkbn == 0) {
        lblDelOld->setText(QStringLiteral("旧Version"));
        lblDelOld->setVisible(true);
    } else {
        lblDelOld->setVisible(false);
    }
    const SummaryHeader& h = v.header;
    nedtID->SetValue(v.id);
    dtpNDTE->SetDate(h.ndte);
    if (v.Discharged()) {
        dtpTDTE->SetDate(h.tdte);
        dtpTDTE->SetChecked(true);
    } else {
        dtpTDTE->SetDate(h.ndte.addDays(3));
        dtpTDTE->SetChecked(false);
    }
    cmbNSYU->setCurrentIndex(h.nsyu == 1 ? 1 : 0);
    cmbKA->setCurrentIndex(cmbKA->findData(h.kacd));
    LoadDoctorLists();
    for (int i = 0; i < kDoctorCount; ++i) {
        const QString& id = h.doctors[i];
        if (id.isEmpty())
            continue;
        const int at = FslDR.indexOf(id);
        if (at > 0) {
            DoctorList(i)->setCurrentIndex(at);
        } else {
            Msg::Warning(QString::fromUtf8(kDoctorLeadIns[i]) + id
                + QStringLiteral(")が削除または有効期限変更等の理由により存在しません。"));
            DoctorList(i)->setCurrentIndex(0);
        }
    }
    nedtNYUCNT->SetValue(h.nyucnt);
    edtNYURIYU->setText(h.nyuriyu);
    setMemoText(memNYUBEFKEIKA, v.texts.nyubefkeika);
    setMemoText(memNYUKEIKA, v.texts.nyukeika);
    setMemoText(memTAIJOUHO, v.texts.taijouho);
    setMemoText(memTAIYAKU, v.texts.taiyaku);
    setMemoText(memTAIHOU, v.texts.taihou);
    for (MarkKind k : {MarkKind::W, MarkKind::S, MarkKind::K})
        ShowMark(k, v.Mark(k), names.markUsers[static_cast<size_t>(k)]);
}

void TFrmUpdTaiyou::DeriveAdmissionCount()
{
    try {
        nedtNYUCNT->SetValue(QueryAdmissionCount(nedtID->Value(), dtpNDTE->Date()));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
}

bool TFrmUpdTaiyou::CheckSummaryInput()
{
    if (!CheckBasicInput())
        return false;
    struct Text {
        QPlainTextEdit* memo;
        const char* name;
    };
    const Text texts[5] = {{memNYUBEFKEIKA, "入院までの経過"}, {memNYUKEIKA, "入院経過"}, {memTAIJOUHO, "退院時状況"},
        {memTAIYAKU, "退院時投薬"}, {memTAIHOU, "退院時方針"}};
    for (const Text& t : texts) {
        const int length = int(CharacterCount(MemoText(t.memo)));
        if (length > kTextLimit) {
            Msg::Warning(QString::fromUtf8(t.name) + QStringLiteral("には2000文字までしか入力できません。\r\n（現在")
                + QString::number(length) + QStringLiteral("文字）"));
            ShowTextTab(t.memo);
            return false;
        }
    }
    if (!spbWFLG->isChecked())
        return true;
    if (nedtNYUCNT->Value() == 0) {
        Msg::Warning(QStringLiteral("入院回数が入力されていません。"));
        nedtNYUCNT->setFocus();
        return false;
    }
    if (cmbSYUDR->currentIndex() <= 0) {
        Msg::Warning(QStringLiteral("主治医が選択されていません。"));
        cmbSYUDR->setFocus();
        return false;
    }
    if (cmbWDR->currentIndex() <= 0) {
        Msg::Warning(QStringLiteral("記載医が選択されていません。"));
        cmbWDR->setFocus();
        return false;
    }
    for (const Text& t : texts) {
        if (!IsBlank(t.memo->toPlainText()))
            continue;
        if (!Msg::Question(QString::fromUtf8(t.name) + QStringLiteral("が入力されていません。\r\n登録してよろしいですか？"),
                Msg::Harmless::No)) {
            ShowTextTab(t.memo);
            return false;
        }
    }
    if (dbgTAIBYO->RowCount() == 0
        && !Msg::Question(QStringLiteral("退院時診断が入力されていません。\r\n登録してよろしいですか？"), Msg::Harmless::No))
        return false;
    return true;
}

void TFrmUpdTaiyou::bbtnBaseClick()
{
    if (!CheckBasicInput() || !CreateSummary())
        return;
    ShowSummaryPanels();
    LoadGrids();
    StartAutosave();
}

void TFrmUpdTaiyou::bbtnUpdateClick()
{
    if (!CheckSummaryInput() || !SaveSummary())
        return;
    if (!m_recoveredKept)
        DeleteAutosaveFiles();
    done(QDialog::Accepted);
}

namespace {
const QString kUnsavedQuestion = QStringLiteral(
    "変更された情報がありますが「登録」ボタンが押されていません。\r\nこのままだと更新されずに終了しますがよろしいですか？");
}

void TFrmUpdTaiyou::bbtnCloseClick()
{
    if (!MayLeaveInput())
        return;
    if (!m_recoveredKept)
        DeleteAutosaveFiles();
    done(QDialog::Rejected);
}

void TFrmUpdTaiyou::bbtnAftUpdClick()
{
    if (!Msg::Question(QStringLiteral("既に完成確認済です。\r\n修正する場合はVersionが上がり、\r\n"
                                      "記載完了前の状態となりますがよろしいですか？"),
            Msg::Harmless::No))
        return;
    CreateNextVersion();
}

void TFrmUpdTaiyou::bbtnIdSrcClick()
{
    if (!Links().searchPatient)
        return;
    m_idOnEnter = nedtID->Value();
    nedtID->SetValue(Links().searchPatient(this));
    nedtIDExit();
}

void TFrmUpdTaiyou::bbtnSTplClick()
{
    if (!Msg::Question(QStringLiteral("入院までの経過に標準テンプレートを反映させますか？"), Msg::Harmless::No))
        return;
    // The template's own final line break separates it from the text.
    setMemoText(memNYUBEFKEIKA, StandardTemplate() + MemoText(memNYUBEFKEIKA));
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
        cmbKA->setCurrentIndex(cmbKA->findData(a.KACD));
    } else {
        dtpTDTE->SetChecked(false);
    }
}

void TFrmUpdTaiyou::nedtIDEnter() { m_idOnEnter = nedtID->Value(); }

void TFrmUpdTaiyou::nedtIDExit()
{
    if (nedtID->Value() == m_idOnEnter)
        return;
    m_idOnEnter = nedtID->Value();
    ShowPatientHeader();
    if (m_pending)
        DeriveAdmissionCount();
}

void TFrmUpdTaiyou::dtpNDTEExit()
{
    if (m_pending)
        DeriveAdmissionCount();
}

bool TFrmUpdTaiyou::eventFilter(QObject* o, QEvent* e)
{
    if (!m_built)
        return TFrmOBase::eventFilter(o, e);
    if (o == nedtID && e->type() == QEvent::FocusIn)
        nedtIDEnter();
    else if (o == nedtID && e->type() == QEvent::FocusOut)
        nedtIDExit();
    else if (o == dtpNDTE->Editor() && e->type() == QEvent::FocusOut)
        dtpNDTEExit();
    return TFrmOBase::eventFilter(o, e);
}

void TFrmUpdTaiyou::closeEvent(QCloseEvent* e)
{
    m_closeBox = true;
    TFrmOBase::closeEvent(e);
    m_closeBox = false;
}

bool TFrmUpdTaiyou::CanClose()
{
    // Esc and the title-bar close keep the autosave files, so the main
    // window offers them again at its next activation.
    if (m_closeBox && timWrite->isActive()) {
        // The title-bar close asks nothing: what was typed since the last
        // tick goes to the files now, and the restore offer brings it back.
        // When the files cannot take it, the question decides as it does
        // without autosave.
        if (!IsModified() || WriteThreadProc())
            return true;
        return MayLeaveInput();
    }
    if (!MayLeaveInput())
        return false;
    // Esc let go of unsaved input: the files keep it as it is now, not as
    // it was at the last tick.
    if (timWrite->isActive() && IsModified())
        WriteThreadProc();
    return true;
}

bool TFrmUpdTaiyou::MayLeaveInput()
{
    // 閉じる, Esc and, where no autosave runs, the title-bar close decide
    // here what becomes of unsaved input: nothing may drop typed text
    // without the question.
    return !IsModified() || Msg::Question(kUnsavedQuestion, Msg::Harmless::No);
}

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

std::function<int(TFrmUpdTaiyou&)>& TFrmUpdTaiyou::Runner()
{
    static std::function<int(TFrmUpdTaiyou&)> runner = [](TFrmUpdTaiyou& editor) { return editor.exec(); };
    return runner;
}
