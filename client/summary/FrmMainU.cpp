/*
 * Main window of the discharge summary client: it logs the user in, lists summaries by the chosen
 * filter and opens the windows for editing, printing, export and maintenance. The constructor only
 * builds widgets; the first showEvent queues FormSetup, which runs the login, starts the message
 * poll, fills the pick lists and loads the list. CurrentFilter turns the filter widgets into a
 * SummaryFilter, RunListQuery fills the grid from it, and the row commands take KNO and VERNO of
 * the current row as their key. After set-up, activating the window queues a check for input left
 * by an interrupted entry.
 */
#include "FrmMainU.h"
#include "AdminUi.h"
#include "AutosaveFiles.h"
#include "CommonU.h"
#include "CompletionStore.h"
#include "DbError.h"
#include "FrmBackUpU.h"
#include "FrmCompletionReportU.h"
#include "FrmDlgTyPrnSetU.h"
#include "FrmLoginU.h"
#include "FrmMailMainU.h"
#include "FrmMntMenuU.h"
#include "FrmOutCsvRecordU.h"
#include "FrmOutCsvU.h"
#include "FrmOutFhirU.h"
#include "FrmRestoreU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdTaiyouU.h"
#include "FrmVerU.h"
#include "HelpU.h"
#include "HospitalMaster.h"
#include "KoruWidgets.h"
#include "MessageStore.h"
#include "MsgU.h"
#include "PatientLink.h"
#include "PatientLinkU.h"
#include "PatientRecord.h"
#include "Schema.h"
#include "Session.h"
#include "SummaryListColoursU.h"
#include "SummaryPickListsU.h"
#include "SummaryPrintU.h"
#include "SummaryRules.h"
#include "SummaryStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>

// Returns the static function by reference, so that a caller can put another one in place of the
// dialog; FormSetup runs whichever is set at that moment. True means that the login was accepted.
std::function<bool(QWidget*)>& TFrmMain::LoginRunner()
{
    static std::function<bool(QWidget*)> runner = [](QWidget* parent) {
        TFrmLogin login(parent);
        return login.exec() == QDialog::Accepted;
    };
    return runner;
}

// Hands out the editor's own runner instead of keeping a second one, so a function set through
// here is also the one TFrmUpdTaiyou::Runner() returns.
std::function<int(TFrmUpdTaiyou&)>& TFrmMain::EditorRunner() { return TFrmUpdTaiyou::Runner(); }

TFrmMain::TFrmMain(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    // Qt::Window keeps this a window of its own even when a parent is given.
    setWindowFlags(Qt::Window);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KoruColor::Cream());
    setPalette(pal);
    BuildUi();
}

TFrmMain::~TFrmMain() = default;

namespace {
// The shared minimum width keeps the captions of the filter rows evenly aligned.
TShadowLabel* filterCaption(QWidget* parent, const QString& text)
{
    auto* l = CaptionLabel(text, parent);
    l->setMinimumWidth(80);
    return l;
}
}

// Creates the widgets and connects them without reading the database, since nobody has logged in
// yet: the department and doctor lists stay empty until FillPickLists. The menu handlers may name
// dbgMei before it is created below, because they use it only when triggered.
void TFrmMain::BuildUi()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout()->setMenuBar(MainMenu);
    auto addItem = [this](QMenu* m, const char* name, const QString& text) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu* mSet = MainMenu->addMenu(QStringLiteral("設定"));
    mnuMaint = addItem(mSet, "mnuMaint", QStringLiteral("マスタメンテナンス"));
    mnuPavo = addItem(mSet, "mnuPavo", QStringLiteral("PAVO患者連携"));
    mnuPavo->setCheckable(true);
    // Stays hidden until FormSetup has found the PAVO patient table.
    mnuPavo->setVisible(false);
    QMenu* mOut = MainMenu->addMenu(QStringLiteral("出力"));
    mnuCsvSummary = addItem(mOut, "mnuCsvSummary", QStringLiteral("退院サマリCSV出力"));
    mnuCsvAllergy = addItem(mOut, "mnuCsvAllergy", QStringLiteral("患者アレルギー情報CSV出力"));
    mnuCsvDevice = addItem(mOut, "mnuCsvDevice", QStringLiteral("患者デバイス情報CSV出力"));
    mnuFhir = addItem(mOut, "mnuFhir", QStringLiteral("退院時サマリー (FHIR) 出力"));
    mnuFhir->setEnabled(false);
    mOut->addSeparator();
    mnuCompletion = addItem(mOut, "mnuCompletion", QStringLiteral("退院サマリ作成状況"));
    // The entry is worked out again as the menu opens, in addition to the row changes and model
    // resets connected further down.
    connect(mOut, &QMenu::aboutToShow, this, &TFrmMain::UpdateFhirMenu);
    QMenu* mDb = MainMenu->addMenu(QStringLiteral("データベース"));
    mnuBackup = addItem(mDb, "mnuBackup", QStringLiteral("データベース退避"));
    mnuRestore = addItem(mDb, "mnuRestore", QStringLiteral("データベース復元"));
    QMenu* mHelp = MainMenu->addMenu(QStringLiteral("ヘルプ"));
    mnuHelp = addItem(mHelp, "mnuHelp", QStringLiteral("ヘルプを開く"));
    mnuHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mHelp->addSeparator();
    mnuVersion = addItem(mHelp, "mnuVersion", QStringLiteral("バージョン情報"));
    // Backup and restore wait for the login to know a maintenance user.
    mnuBackup->setEnabled(false);
    mnuRestore->setEnabled(false);
    connect(mnuBackup, &QAction::triggered, this, [this] { AdminUi::OpenModal<TFrmBackUp>(this); });
    connect(mnuRestore, &QAction::triggered, this, [this] { AdminUi::OpenModal<TFrmRestore>(this); });
    connect(mnuHelp, &QAction::triggered, this, [this] { Help::ShowFor(this); });
    connect(mnuVersion, &QAction::triggered, this, [this] {
        TFrmVer ver(this);
        ver.SetName(QStringLiteral("退院サマリー作成支援システム「ＫＯＲＵ」"));
        ver.exec();
    });
    connect(mnuMaint, &QAction::triggered, this, [this] {
        TFrmMntMenu menu(this);
        menu.exec();
    });
    connect(mnuCsvSummary, &QAction::triggered, this, [this] {
        TFrmOutCsv w(this);
        w.exec();
    });
    connect(mnuCsvAllergy, &QAction::triggered, this, [this] {
        TFrmOutCsvAle w(this);
        w.exec();
    });
    connect(mnuCsvDevice, &QAction::triggered, this, [this] {
        TFrmOutCsvDev w(this);
        w.exec();
    });
    connect(mnuCompletion, &QAction::triggered, this, [this] {
        TFrmCompletionReport w(this);
        w.exec();
    });
    connect(mnuFhir, &QAction::triggered, this, [this] {
        // Decided once more at the moment of use, so that the export opens only for a row that
        // meets the conditions now.
        UpdateFhirMenu();
        if (mnuFhir->isEnabled())
            TFrmOutFhir::Open(
                this, dbgMei->CurrentValue(QStringLiteral("KNO")).toInt(), dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt());
    });

    // Top row: user and message counts.
    auto* top = new QHBoxLayout;
    auto* capUser = new TShadowLabel(QStringLiteral("利用者"), KoruColor::MediumGrey(), QColor(90, 90, 90), this);
    capUser->setMinimumWidth(60);
    lblJTyp = ValueLabel(this, "lblJTyp");
    lblJTyp->setMinimumWidth(60);
    lblUserNm = ValueLabel(this, "lblUserNm");
    lblUserNm->setMinimumWidth(160);
    bbtnMail = CommandButton(this, "bbtnMail", QStringLiteral("✉"), QStringLiteral("メッセージ"));
    auto* capNoRead = new TShadowLabel(QStringLiteral("未読"), KoruColor::Green(), QColor(0, 90, 0), this);
    lblNoRead = ValueLabel(this, "lblNoRead");
    lblNoRead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNoRead->setMinimumWidth(40);
    auto* capSikyu = new TShadowLabel(QStringLiteral("至急"), KoruColor::Maroon(), QColor(90, 0, 0), this);
    lblSIKYU = ValueLabel(this, "lblSIKYU");
    lblSIKYU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSIKYU->setMinimumWidth(40);
    {
        QPalette p = lblSIKYU->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lblSIKYU->setPalette(p);
    }
    for (auto* c : {capNoRead, capSikyu})
        c->setMinimumWidth(50);
    top->addWidget(capUser);
    top->addWidget(lblJTyp);
    top->addWidget(lblUserNm);
    top->addStretch(1);
    top->addWidget(bbtnMail);
    top->addWidget(capNoRead);
    top->addWidget(lblNoRead);
    top->addWidget(new QLabel(QStringLiteral("件"), this));
    top->addWidget(capSikyu);
    top->addWidget(lblSIKYU);
    top->addWidget(new QLabel(QStringLiteral("件"), this));
    Body()->addLayout(top);

    // Filter panel.
    auto* f = new QGridLayout;
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(QStringLiteral("cmbKA"));
    cmbKA->setToolTip(QStringLiteral("診療科を指定します。"));
    cmbKA->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    nedtID = new TNumberEdit(this);
    nedtID->setObjectName(QStringLiteral("nedtID"));
    nedtID->setToolTip(QStringLiteral("患者IDを指定します。"));
    nedtID->SetMaximum(kMaxPatientId);
    bbtnIdSrc = CommandButton(this, "bbtnIdSrc", QStringLiteral("検索"), QString());
    // ClickFocus takes the button out of the Tab order: Tab goes from the patient ID straight on
    // to the next filter field.
    bbtnIdSrc->setFocusPolicy(Qt::ClickFocus);
    edtByonm = new QLineEdit(this);
    edtByonm->setObjectName(QStringLiteral("edtByonm"));
    LimitCharacters(edtByonm, 200);
    edtICD10 = new QLineEdit(this);
    edtICD10->setObjectName(QStringLiteral("edtICD10"));
    LimitCharacters(edtICD10, 10);
    // ICD10 codes consist of plain letters and digits, so the Japanese input method is switched
    // off for this field.
    edtICD10->setAttribute(Qt::WA_InputMethodEnabled, false);
    cbOnlySyu = new QCheckBox(QStringLiteral("主病名のみ対象"), this);
    cbOnlySyu->setObjectName(QStringLiteral("cbOnlySyu"));
    auto makeDate = [this](const char* name, const QDate& d) {
        auto* e = new TDateEdit(false, this);
        e->setObjectName(QLatin1String(name));
        e->SetDate(d);
        return e;
    };
    // CurrentFilter passes the dates on as they stand, so an untouched range is still a range: it
    // runs from 2000/01/01 to 2099/12/31, and a date of 1999/12/31 lies outside it.
    dtpNdteF = makeDate("dtpNdteF", QDate(2000, 1, 1));
    dtpNdteT = makeDate("dtpNdteT", QDate(2099, 12, 31));
    dtpTdteF = makeDate("dtpTdteF", QDate(2000, 1, 1));
    dtpTdteT = makeDate("dtpTdteT", QDate(2099, 12, 31));
    cb14Over = new QCheckBox(QStringLiteral("退院後14日超過のみ対象"), this);
    cb14Over->setObjectName(QStringLiteral("cb14Over"));
    cmbSYUDR = new QComboBox(this);
    cmbSYUDR->setObjectName(QStringLiteral("cmbSYUDR"));
    cmbSYUDR->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbTANDR = new QComboBox(this);
    cmbTANDR->setObjectName(QStringLiteral("cmbTANDR"));
    cmbTANDR->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbSts = new QComboBox(this);
    cmbSts->setObjectName(QStringLiteral("cmbSts"));
    // The position of an entry is its value: CurrentFilter passes the index on as `progress`, from
    // 0 for 全て to 4 for 完成確認済. Inserting or moving an entry changes what the query is asked for.
    cmbSts->addItems({QStringLiteral("全て"), QStringLiteral("記載完了前"), QStringLiteral("承認前"),
        QStringLiteral("完成確認前"), QStringLiteral("完成確認済")});
    cbDispDel = new QCheckBox(QStringLiteral("削除済/旧Versionも表示"), this);
    cbDispDel->setObjectName(QStringLiteral("cbDispDel"));
    bbtnFilter = CommandButton(this, "bbtnFilter", QStringLiteral("　抽出"), QString());
    lblKENSU = ValueLabel(this, "lblKENSU");
    lblKENSU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblKENSU->setMinimumWidth(70);

    f->addWidget(filterCaption(this, QStringLiteral("診療科")), 0, 0);
    f->addWidget(cmbKA, 0, 1);
    f->addWidget(filterCaption(this, QStringLiteral("患者ＩＤ")), 0, 2);
    auto* idBox = new QHBoxLayout;
    idBox->addWidget(nedtID, 1);
    idBox->addWidget(bbtnIdSrc);
    f->addLayout(idBox, 0, 3);
    f->addWidget(filterCaption(this, QStringLiteral("病名")), 0, 4);
    f->addWidget(edtByonm, 0, 5);
    f->addWidget(filterCaption(this, QStringLiteral("ICD10")), 0, 6);
    f->addWidget(edtICD10, 0, 7);
    f->addWidget(cbOnlySyu, 0, 8);

    f->addWidget(filterCaption(this, QStringLiteral("入院日")), 1, 0);
    auto* nd = new QHBoxLayout;
    nd->addWidget(dtpNdteF);
    nd->addWidget(new QLabel(QStringLiteral("～"), this));
    nd->addWidget(dtpNdteT);
    f->addLayout(nd, 1, 1, 1, 3);
    f->addWidget(filterCaption(this, QStringLiteral("退院日")), 1, 4);
    auto* td = new QHBoxLayout;
    td->addWidget(dtpTdteF);
    td->addWidget(new QLabel(QStringLiteral("～"), this));
    td->addWidget(dtpTdteT);
    f->addLayout(td, 1, 5, 1, 3);
    f->addWidget(cb14Over, 1, 8);

    f->addWidget(filterCaption(this, QStringLiteral("主治医")), 2, 0);
    f->addWidget(cmbSYUDR, 2, 1);
    f->addWidget(filterCaption(this, QStringLiteral("担当医")), 2, 2);
    f->addWidget(cmbTANDR, 2, 3);
    f->addWidget(filterCaption(this, QStringLiteral("進捗状況")), 2, 4);
    f->addWidget(cmbSts, 2, 5);
    f->addWidget(cbDispDel, 2, 6, 1, 2);
    auto* fb = new QVBoxLayout;
    fb->addWidget(bbtnFilter);
    auto* cnt = new QHBoxLayout;
    cnt->addWidget(filterCaption(this, QStringLiteral("件数")));
    cnt->addWidget(lblKENSU);
    fb->addLayout(cnt);
    // The button and the count span the three filter rows at the right edge; column 5, with the
    // diagnosis name, takes the width left over.
    f->addLayout(fb, 0, 9, 3, 1);
    f->setColumnStretch(5, 1);
    Body()->addLayout(f);

    dbgMei = new TKoruGrid(this);
    // The first entry of a column is the field name by which the commands read the current row, so
    // renaming KNO or VERNO here must be matched there. ACTKBN, DELKBN, KFLG and SKEY are read
    // from the rows as well, although they have no column.
    dbgMei->SetColumns({
        {QStringLiteral("KNO"), QStringLiteral("№"), 50, Qt::AlignRight},
        {QStringLiteral("VERNO"), QStringLiteral("Ver"), 32, Qt::AlignRight},
        {QStringLiteral("ID"), QStringLiteral("患者ID"), 90, Qt::AlignLeft},
        {QStringLiteral("KNJNAME"), QStringLiteral("氏名"), 180, Qt::AlignLeft},
        {QStringLiteral("KNJKANA"), QStringLiteral("かな"), 100, Qt::AlignLeft},
        {QStringLiteral("NDTE"), QStringLiteral("入院日"), 100, Qt::AlignLeft},
        {QStringLiteral("TDTEN"), QStringLiteral("退院日"), 100, Qt::AlignLeft},
        {QStringLiteral("TAFT"), QStringLiteral("退院後日数"), 64, Qt::AlignRight},
        {QStringLiteral("KANM"), QStringLiteral("診療科"), 80, Qt::AlignLeft},
        {QStringLiteral("NSYUNM"), QStringLiteral("入院種別"), 70, Qt::AlignLeft},
        {QStringLiteral("NYURIYU"), QStringLiteral("主訴・入院理由"), 100, Qt::AlignLeft},
        {QStringLiteral("SYUDRNM"), QStringLiteral("主治医"), 160, Qt::AlignLeft},
        {QStringLiteral("WMK"), QStringLiteral("記載"), 32, Qt::AlignHCenter},
        {QStringLiteral("SMK"), QStringLiteral("承認"), 32, Qt::AlignHCenter},
        {QStringLiteral("KMK"), QStringLiteral("完了"), 32, Qt::AlignHCenter},
    });
    dbgMei->FitFixed(10, 46, 100);
    SetSummaryRowColours(dbgMei);
    Body()->addWidget(dbgMei, 1);

    auto* cmd = new QHBoxLayout;
    bbtnPrint = CommandButton(this, "bbtnPrint", QStringLiteral("　印　刷"), QStringLiteral("印刷します。"));
    bbtnDelete = CommandButton(this, "bbtnDelete", QStringLiteral("　削　除"), QStringLiteral("削除します。"));
    bbtnUpdate = CommandButton(this, "bbtnUpdate", QStringLiteral("　修　正"), QStringLiteral("修正登録します。"));
    bbtnInsert = CommandButton(this, "bbtnInsert", QStringLiteral("　登　録"), QStringLiteral("新規登録します。"));
    bbtnClose = CommandButton(this, "bbtnClose", QStringLiteral("閉じる"), QStringLiteral("処理を終了します。"));
    QFont commandFont(QStringLiteral("ＭＳ Ｐゴシック"));
    commandFont.setPixelSize(15);
    for (QPushButton* b : {bbtnPrint, bbtnDelete, bbtnUpdate, bbtnInsert, bbtnClose})
        b->setFont(commandFont);
    cmd->addWidget(bbtnPrint);
    cmd->addStretch(1);
    cmd->addWidget(bbtnDelete);
    cmd->addWidget(bbtnUpdate);
    cmd->addWidget(bbtnInsert);
    cmd->addSpacing(30);
    cmd->addWidget(bbtnClose);
    Body()->addLayout(cmd);

    lblOverdue = new QLabel(this);
    lblOverdue->setObjectName(QStringLiteral("lblOverdue"));
    {
        QPalette p = lblOverdue->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lblOverdue->setPalette(p);
    }
    // Shown only once ShowOverdueCount has found something to report.
    lblOverdue->hide();
    stb()->addPermanentWidget(lblOverdue);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // One poll every 30 seconds. The timer is started in FormSetup after the login, because the
    // count needs the user ID.
    Timer2->setInterval(30000);
    connect(Timer2, &QTimer::timeout, this, &TFrmMain::PollMessages);
    connect(bbtnFilter, &QPushButton::clicked, this, &TFrmMain::RunListQuery);
    // The patient found only goes into the filter field; the list stays as it is until 抽出 is
    // pressed.
    connect(bbtnIdSrc, &QPushButton::clicked, this, [this] { nedtID->SetValue(TFrmSrcKanja::Choose(this)); });
    connect(mnuPavo, &QAction::triggered, this, &PAVOLinkClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    // The inner block destroys the message window before the counts are read again. Polling here
    // shows the new counts at once instead of up to 30 seconds later.
    connect(bbtnMail, &QPushButton::clicked, this, [this] {
        {
            TFrmMailMain w(this);
            w.exec();
        }
        PollMessages();
    });
    connect(bbtnPrint, &QPushButton::clicked, this, &TFrmMain::bbtnPrintClick);
    connect(bbtnInsert, &QPushButton::clicked, this, &TFrmMain::bbtnInsertClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TFrmMain::bbtnUpdateClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFrmMain::bbtnDeleteClick);
    connect(dbgMei, &TKoruGrid::rowDoubleClicked, this, &TFrmMain::bbtnUpdateClick);
    // Both signals are needed: a model reset clears the current row without the selection model
    // emitting currentRowChanged. The selection model belongs to the model set now, so giving the
    // grid another model would cut this connection.
    connect(dbgMei->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmMain::UpdateFhirMenu);
    connect(dbgMei->Model(), &QAbstractItemModel::modelReset, this, &TFrmMain::UpdateFhirMenu);
    resize(1200, 760);
}

// A window gets a show event each time it is shown again, so the flag lets the set-up start only
// once. It is raised before the timer is queued, and the zero timeout lets this event finish
// before the login dialog opens.
void TFrmMain::showEvent(QShowEvent* e)
{
    TFrmOBase::showEvent(e);
    if (!m_setupStarted) {
        m_setupStarted = true;
        QTimer::singleShot(0, this, &TFrmMain::FormSetup);
    }
}

// Runs once after the first show. The login comes first because the steps after it read G().login:
// the user's name, the maintenance right, and the user ID for the message and overdue counts.
void TFrmMain::FormSetup()
{
    dbgMei->ResetSort();
    // A refused login closes the window with m_setupDone still false, so neither the message poll
    // nor the autosave check ever starts.
    if (!LoginRunner()(this)) {
        close();
        return;
    }
    lblUserNm->setText(G().login.userName);
    lblJTyp->setText(JobTypeText(G().login.jtyp));
    // Started before the reads below, so the poll goes on even when one of them fails.
    Timer2->start();
    mnuBackup->setEnabled(G().login.mntflg);
    mnuRestore->setEnabled(G().login.mntflg);
    // The first DbError skips the remaining steps of this block. If the overdue count fails, for
    // instance, the PAVO entry stays hidden and the pick lists stay empty; CurrentFilter takes an
    // empty list as no restriction, so the list query after the block can still run. PollMessages
    // handles its own errors and does not end the block.
    try {
        PollMessages();
        ShowOverdueCount();
        G().pavoExists = Schema::TableExists(QStringLiteral("PAVO"), QStringLiteral("M_KANJA"));
        // Cleared first, so that the link counts as off when the table does not exist or reading
        // the flag fails.
        G().pavoLink = false;
        if (G().pavoExists) {
            G().pavoLink = ReadPatientLinkFlag();
        }
        mnuPavo->setVisible(G().pavoExists);
        // setChecked does not emit triggered, so showing the stored state does not run
        // PAVOLinkClick.
        mnuPavo->setChecked(G().pavoLink);
        FillPickLists();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    RunListQuery();
    dbgMei->ResetSort();
    nedtID->setFocus();
    // From here on, window activations may queue the autosave check. Earlier ones, such as the one
    // after the login dialog closes, are ignored by event().
    m_setupDone = true;
    // The activation that followed the login came before the window was
    // ready for the restore check.
    if (isActiveWindow())
        ScheduleAutosaveCheck();
}

bool TFrmMain::event(QEvent* e)
{
    // The event is only observed here; it goes on to the base class in either case.
    if (e->type() == QEvent::WindowActivate && m_setupDone)
        ScheduleAutosaveCheck();
    return TFrmOBase::event(e);
}

void TFrmMain::ScheduleAutosaveCheck()
{
    // Asked outside the activation event, once however many activations
    // arrive before it runs.
    if (m_autosaveCheckQueued)
        return;
    m_autosaveCheckQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so an activation during the check can queue another one.
        // m_inAutosaveRecovery turns that one away while a question or the editor is open.
        m_autosaveCheckQueued = false;
        CheckAutosaveRecovery();
    });
}

// Looks for input left behind by an interrupted entry and offers to continue it. The path is:
// identify the database, find the folder for this user and database, read the set, test whose it
// is, ask, then either delete it or open the editor with RECOV set. It runs again at later
// activations, so the exits with nothing to offer are silent and the warnings about the folder and
// an unreadable set appear once a session.
void TFrmMain::CheckAutosaveRecovery()
{
    // The question and the editor it opens activate this window again when
    // they close; the check does not run inside itself.
    if (m_inAutosaveRecovery)
        return;
    // The identity is kept once it has been read, so later activations do not ask the server
    // again.
    if (m_autosaveDatabase.isEmpty()) {
        // Without an answer from the server no set can be told to be this
        // session's. Nothing is shown: a message box here would activate
        // the window again and again; the next activation asks once more,
        // and the lost connection shows at the user's next action.
        try {
            m_autosaveDatabase = SummaryStore::DatabaseIdentity();
        } catch (const DbError&) {
        }
        if (m_autosaveDatabase.isEmpty())
            return;
    }
    // User and database together make the owner. The same user connected to another database is a
    // different owner, and so is another user on the same database.
    const AutosaveOwner owner{G().login.userId, m_autosaveDatabase};
    const QString base = AppDataFolder();
    // An empty text means that the folder can be used; otherwise it describes the problem and goes
    // into the warning.
    const QString problem = AutosaveFiles::FolderProblem(base, owner);
    if (!problem.isEmpty()) {
        // Said once a session, not at every activation.
        if (!m_autosaveFolderWarningShown) {
            m_autosaveFolderWarningShown = true;
            Msg::Warning(AutosaveFiles::FolderWarning(problem));
        }
        return;
    }
    QString folder = AutosaveFiles::FolderOf(base, owner);
    // A set the client wrote before sets had owners lies in the per-user
    // folder itself and names nobody: it may have been typed by another
    // login of this workstation account or against another database.
    const bool earlier = !AutosaveFiles::MarkerExists(folder);
    // The owner's own folder has priority: the shared base folder is looked at only while the
    // owner's holds no marker.
    if (earlier)
        folder = base;
    // A KNO of 0 means there is nothing to offer. The owner expected depends on the folder: a set
    // from the base folder must have an empty owner, one from the owner's folder exactly this user
    // and database.
    const AutosaveSet set = AutosaveFiles::Read(folder);
    // Another login's set, or one typed against another database, is not
    // this session's to offer or to delete: it stays as it is.
    if (set.kno == 0 || set.owner != (earlier ? AutosaveOwner() : owner))
        return;
    // Set before the first message box below, since closing that box activates this window again.
    // The scope guard clears it on every return from here on.
    m_inAutosaveRecovery = true;
    const auto done = qScopeGuard([this] { m_inAutosaveRecovery = false; });
    if (AutosaveFiles::Unreadable(set)) {
        // Without its version the set cannot be put back where it was typed;
        // the files may still hold text the user wants, so they stay. Said
        // once a session, not at every activation.
        if (!m_unreadableAutosaveShown) {
            m_unreadableAutosaveShown = true;
            Msg::Warning(QStringLiteral("前回入力中の内容を読み込めないため、復元できません。\r\n"
                                        "入力内容のファイルは次のフォルダに残してあります。\r\n")
                + QDir::toNativeSeparators(folder));
        }
        return;
    }
    const QString offer = QStringLiteral("本端末で前回入力中に異常終了しています。復元し入力継続しますか？");
    // The user decides on a set that names nobody knowing that it may not be
    // his: the summary it belongs to is named, and the editor shows whose it is.
    const QString question = earlier ? QStringLiteral("以前の版で一時保存された入力内容（管理番号 %1、Version %2）のため、"
                                                      "入力したユーザーと接続先のデータベースを確認できません。\r\n")
                                           .arg(set.kno)
                                           .arg(set.verno)
            + offer
                                     : offer;
    // いいえ deletes the recovered texts for good: はい is the default.
    if (!Msg::Question(question, Msg::Harmless::Yes)) {
        AutosaveFiles::Delete(folder);
        return;
    }
    if (earlier) {
        // Taken over as this session's set, so that the editor and its
        // later ticks find it where they keep their own.
        AutosaveSet adopted = set;
        // Only the owner changes; the texts, KNO and VERNO are taken over as read.
        adopted.owner = owner;
        QString error;
        // Written to the new place before the old one is deleted. If writing fails, the set in the
        // base folder is still there and is offered again at a later activation.
        if (!AutosaveFiles::Write(AutosaveFiles::FolderOf(base, owner), adopted, &error)) {
            Msg::Warning(QStringLiteral("前回入力中の内容を復元できません。\r\n") + error);
            return;
        }
        AutosaveFiles::Delete(base);
    }
    TFrmUpdTaiyou editor(this);
    editor.KNO = set.kno;
    editor.VERNO = set.verno;
    // Tells the editor to start from the saved input. The insert and update commands set it to
    // false.
    editor.RECOV = true;
    // The key is taken from the editor, not from the set, so the list goes to the summary the
    // editor ended on.
    if (EditorRunner()(editor) == QDialog::Accepted)
        RequeryAndLocate(editor.KNO, editor.VERNO);
}

// The export entry is enabled only for a current row with ACTKBN 1, DELKBN 0 and KFLG 1; the same
// row with KFLG 0 leaves it disabled. The row test comes first because a missing value converts to
// 0 and would pass as DELKBN 0.
void TFrmMain::UpdateFhirMenu()
{
    const auto is = [this](const char* field, int value) { return dbgMei->CurrentValue(QLatin1String(field)).toInt() == value; };
    mnuFhir->setEnabled(dbgMei->CurrentRow() >= 0 && is("ACTKBN", 1) && is("DELKBN", 0) && is("KFLG", 1));
}

// FslDR is filled together with the doctor lists and runs parallel to them: CurrentFilter uses the
// index chosen in cmbSYUDR or cmbTANDR as the index into FslDR. Changing the order of one without
// the other would filter by the wrong doctor.
void TFrmMain::FillPickLists()
{
    FillSummaryPickLists(cmbKA, cmbSYUDR, cmbTANDR, FslDR);
    cmbSts->setCurrentIndex(0);
    // A narrow window must not cut the names: the lists keep the width of
    // their longest entry and the window grows instead.
    for (QComboBox* c : {cmbKA, cmbSYUDR, cmbTANDR})
        c->setMinimumWidth(c->sizeHint().width());
}

// Takes a copy of the filter widgets' state. In the department and doctor lists index 0 stands for
// no restriction, and so does -1, the index of an empty list.
SummaryFilter TFrmMain::CurrentFilter() const
{
    SummaryFilter f;
    // With the first entry or none chosen, the department becomes -1; otherwise it is the code
    // stored as the entry's data, not its index.
    f.kacd = cmbKA->currentIndex() > 0 ? cmbKA->currentData().toInt() : -1;
    f.id = nedtID->Value();
    f.byonm = edtByonm->text();
    f.icd10 = edtICD10->text();
    f.onlySyu = cbOnlySyu->isChecked();
    f.ndteFrom = dtpNdteF->Date();
    f.ndteTo = dtpNdteT->Date();
    f.tdteFrom = dtpTdteF->Date();
    f.tdteTo = dtpTdteT->Date();
    f.over14 = cb14Over->isChecked();
    const int s = cmbSYUDR->currentIndex();
    // With five entries in FslDR, the indexes 1 to 4 give a doctor, while 0, -1 and anything from
    // 5 up give an empty string. The upper bound also covers an FslDR that was never filled.
    f.syudr = s > 0 && s < FslDR.size() ? FslDR[s] : QString();
    const int t = cmbTANDR->currentIndex();
    f.tandr = t > 0 && t < FslDR.size() ? FslDR[t] : QString();
    f.progress = cmbSts->currentIndex();
    f.dispDel = cbDispDel->isChecked();
    return f;
}

// Loads the list for the current filter in two parts: the first callback replaces the grid's rows
// with up to 100, the second appends the rest. Load is given the reading and the error handling as
// separate functions, so a DbError ends in a message and not in the caller.
void TFrmMain::RunListQuery()
{
    // English digit grouping whatever the system's locale: 12345 rows show as 12,345.
    const QLocale numbers(QLocale::English);
    // Read once, so both parts of the list come from the same conditions.
    const SummaryFilter filter = CurrentFilter();
    // The first rows show at once; the count follows once every row is in
    // (counting a long filter on the server takes longer than the first
    // rows), a place-holder standing for it meanwhile.
    lblKENSU->clear();
    // A screenful comes from a statement planned for it; the rest from one
    // planned for the whole list, which a plan for the first rows would
    // make twice as slow.
    constexpr int kFirstRows = 100;
    dbgMei->Load(
        [&] {
            ReadSummaryList(
                filter, kFirstRows,
                [this](TRowSet head) {
                    dbgMei->SetRowSet(std::move(head));
                    lblKENSU->setText(QStringLiteral("…"));
                    // repaint() draws at once, whereas update() would wait for the event loop,
                    // which does not run while the remaining rows are being read. Without it the
                    // first rows would not show early.
                    lblKENSU->repaint();
                    dbgMei->viewport()->repaint();
                },
                [this](QVector<QVector<QVariant>> rows) { dbgMei->AppendRows(std::move(rows)); });
        },
        [](const DbError& e) {
            Msg::SearchFailure(e, {{"BYONM", "病名"}, {"ICD10", "ICD10"}});
        });
    // Also reached after a failed search, so the place-holder does not stay; the number is the
    // rows the grid holds then.
    lblKENSU->setText(numbers.toString(dbgMei->RowCount()));
}

// Tells a user with jtyp 0 how many of his summaries are past the limit. The label is hidden
// first, so the early returns and a DbError, which goes up to the caller, leave no old number on
// screen.
void TFrmMain::ShowOverdueCount()
{
    lblOverdue->hide();
    if (G().login.jtyp != 0)
        return;
    // The age is counted to the server's date, so a wrong clock on the workstation does not change
    // the number.
    const int n = CompletionStore::CountOverdue(G().login.userId, CompletionSetting::ReadLimit(), ServerToday());
    if (n == 0)
        return;
    lblOverdue->setText(QStringLiteral("作成期限を過ぎた退院サマリ: %1件").arg(n));
    lblOverdue->show();
}

// Reads the unread and urgent counts for the timer, the set-up and the closing of the message
// window. DbError is handled in here, because a timer's slot has no caller that could catch it.
void TFrmMain::PollMessages()
{
    int cnt = 0, sikyu = 0;
    try {
        MessageStore::CountUnread(G().login.userId, &cnt, &sikyu);
    } catch (const DbError& e) {
        // The counts shown stay as they were until a poll succeeds. The
        // poll runs unasked, so an outage it finds is told once, not at
        // every tick until the server is back.
        if (!e.connectionLost() || !m_outageTold)
            Msg::Error(e.displayText());
        // Once an outage has been told, later polls that find the connection lost stay silent; an
        // error of another kind is still shown and leaves the flag as it is.
        m_outageTold = m_outageTold || e.connectionLost();
        return;
    }
    // A successful poll ends the outage, so the next one is told again.
    m_outageTold = false;
    lblNoRead->setText(QString::number(cnt));
    lblSIKYU->setText(QString::number(sikyu));
}

// Replaceable like LoginRunner. The dialog describes the current row, so the caller must make sure
// there is one. The two flags are written only on OK; after a cancel they keep the caller's
// values.
std::function<bool(TFrmMain*, bool&, bool&)>& TFrmMain::PrintDialogRunner()
{
    static std::function<bool(TFrmMain*, bool&, bool&)> runner = [](TFrmMain* w, bool& facility, bool& time) {
        TFrmDlgTyPrnSet dlg(w);
        const TRowSet& s = w->dbgMei->RowSet();
        const int r = w->dbgMei->CurrentRow();
        dlg.lblID->setText(s.value(r, QStringLiteral("ID")).toString());
        dlg.lblKNJNM->setText(s.value(r, QStringLiteral("KNJNAME")).toString());
        dlg.lblKANM->setText(s.value(r, QStringLiteral("KANM")).toString());
        // NDTE arrives as a date and time and has to be formatted, while TDTEN is shown as the
        // text it already is.
        dlg.lblNDTE->setText(DateText(s.value(r, QStringLiteral("NDTE")).toDateTime().date()));
        dlg.lblTDTE->setText(s.value(r, QStringLiteral("TDTEN")).toString());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        facility = dlg.cbPrnHosp->isChecked();
        time = dlg.cbPrnDtm->isChecked();
        return true;
    };
    return runner;
}

void TFrmMain::bbtnPrintClick()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return;
    // The key is read before the dialog opens, so the printout is for the row chosen when the
    // command was given.
    const int kno = dbgMei->CurrentValue(QStringLiteral("KNO")).toInt();
    const int verno = dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt();
    bool facility = true, time = false;
    if (!PrintDialogRunner()(this, facility, time))
        return;
    PrintSummary(kno, verno, facility, time);
}

// Reloads the list and goes back to one summary by SKEY, which SummaryKey builds from both
// numbers, as KNO alone does not tell versions apart. The current filter still applies, so the
// summary may no longer be among the rows.
void TFrmMain::RequeryAndLocate(int kno, int verno)
{
    RunListQuery();
    dbgMei->Locate(QStringLiteral("SKEY"), SummaryKey(kno, verno));
}

// A KNO of 0 with version 1 opens the editor on a new summary. The editor's result is not looked
// at: a KNO above 0 afterwards shows that a summary was created.
void TFrmMain::bbtnInsertClick()
{
    TFrmUpdTaiyou editor(this);
    editor.KNO = 0;
    editor.VERNO = 1;
    editor.RECOV = false;
    EditorRunner()(editor);
    // A summary created and then closed unsaved is listed as well.
    if (editor.KNO > 0)
        RequeryAndLocate(editor.KNO, editor.VERNO);
}

// Serves the 修正 button and a double click on a row. After a cancel the list is not read again, so
// it keeps its rows and position.
void TFrmMain::bbtnUpdateClick()
{
    if (dbgMei->RowCount() == 0)
        return;
    TFrmUpdTaiyou editor(this);
    editor.KNO = dbgMei->CurrentValue(QStringLiteral("KNO")).toInt();
    editor.VERNO = dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt();
    editor.RECOV = false;
    if (EditorRunner()(editor) == QDialog::Accepted)
        RequeryAndLocate(editor.KNO, editor.VERNO);
}

// Works in two steps: CanDeleteSelected reads the state and asks the user, MarkSelectedDeleted
// passes that same state on with the update.
void TFrmMain::bbtnDeleteClick()
{
    if (const std::optional<SummaryRowState> allowed = CanDeleteSelected())
        MarkSelectedDeleted(*allowed);
}

// Returns the state the decision was based on, or nothing when no row is current, reading fails,
// the summary is not found, the rules refuse or the user declines.
std::optional<SummaryRowState> TFrmMain::CanDeleteSelected()
{
    if (dbgMei->RowCount() == 0 || dbgMei->CurrentRow() < 0)
        return std::nullopt;
    // The marks are read again: another workstation may have set one since
    // the list was queried.
    std::optional<SummaryRowState> row;
    try {
        row = SummaryStore::ReadState(
            dbgMei->CurrentValue(QStringLiteral("KNO")).toInt(), dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt());
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return std::nullopt;
    }
    if (!row)
        return std::nullopt;
    // DecideDelete weighs the marks just read against the user's three permissions. A refusal text
    // is shown and ends the command; otherwise its question is asked.
    const DeleteDecision d = DecideDelete(*row, MarkPermissions{G().login.wok, G().login.sok, G().login.kok});
    if (!d.refusal.isEmpty()) {
        Msg::Information(d.refusal);
        return std::nullopt;
    }
    // An empty question counts as no, so nothing is deleted unasked. いいえ is the harmless answer
    // here, unlike in the autosave question, where it discards text.
    if (d.question.isEmpty() || !Msg::Question(d.question, Msg::Harmless::No))
        return std::nullopt;
    return row;
}

// Must follow CanDeleteSelected without a reload of the list between them, since it takes the key
// from the current row again and `allowed` belongs to that row.
void TFrmMain::MarkSelectedDeleted(const SummaryRowState& allowed)
{
    const int kno = dbgMei->CurrentValue(QStringLiteral("KNO")).toInt();
    const int verno = dbgMei->CurrentValue(QStringLiteral("VERNO")).toInt();
    try {
        // The state seen before the question goes along with the key. False is reported as a
        // change made at another workstation, and the list is left for the user to reload.
        if (!SummaryStore::MarkDeleted(kno, verno, allowed)) {
            Msg::Warning(QStringLiteral("他の端末で修正または削除されたため削除できませんでした。\r\n"
                                        "一覧を表示し直してから操作してください。"));
            return;
        }
    } catch (const DbError& e) {
        Msg::DbFailure(e);
        return;
    }
    RunListQuery();
    // Looked up again only when the filter includes deleted summaries; otherwise the row just
    // marked is not expected in the new list.
    if (cbDispDel->isChecked())
        dbgMei->Locate(QStringLiteral("SKEY"), SummaryKey(kno, verno));
}
