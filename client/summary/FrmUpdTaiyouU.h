#pragma once
#include "AutosaveFiles.h"
#include "EditorServicesU.h"
#include "FrmOBaseU.h"
#include "SummaryChecks.h"
#include "SummaryCopy.h"
#include "SummaryLinks.h"
#include "SummaryMemoU.h"
#include "SummaryStore.h"
#include "SummaryVersion.h"

#include <QDate>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QAction;
class TDateEdit;
class TKoruGrid;
class TNumberEdit;
class TFrmUpdTaiyou;
class TFrmRecovText;

// The window in which a discharge summary is created, written, marked and
// given its next version.
class TFrmUpdTaiyou : public TFrmOBase {
    Q_OBJECT
    Q_PROPERTY(int KNO MEMBER KNO)
    Q_PROPERTY(int VERNO MEMBER VERNO)
    Q_PROPERTY(bool RECOV MEMBER RECOV)
public:
    explicit TFrmUpdTaiyou(QWidget* parent = nullptr);
    ~TFrmUpdTaiyou() override;

    // The editor's services (EditorServices()), by the name its callers know.
    static TEditorLinks& Links();
    // Shows an editor modally and returns its result, for every window that
    // opens one. Replaceable so tests can drive the real editor without a
    // nested event loop.
    static std::function<int(TFrmUpdTaiyou&)>& Runner();

    // Set by the opener before showing; read back after the window closed.
    int KNO = 0;
    int VERNO = 1;
    bool RECOV = false;

    // Operations of the window.
    void InitEditor();
    void LoadDoctorLists();
    void ShowPatientHeader();
    void ShowSummaryPanels();
    void SetEditable(bool on);
    bool IsModified() const;
    // True when the window may close: nothing unsaved, or the user lets it go.
    bool MayLeaveInput();
    // Record operations.
    // What the input checks take from the window.
    SummaryChecks::Input CheckInput() const;
    // Runs one of SummaryChecks and shows what it found; false when the
    // input stops there.
    bool Confirm(const std::function<InputFindings<SummaryChecks::Field>(const SummaryChecks::Input&)>& check);
    bool CreateSummary();
    bool SaveSummary();
    bool CreateNextVersion();
    bool LoadSummary();
    void DeriveAdmissionCount();
    // Replaces each text ticked in `flags` with that of version (kno, verno).
    bool CopyFromEarlierSummary(int kno, int verno, const SummaryTextFlags& flags);

    // Autosave: every tick copies the five texts and the key to the per-user
    // folder, so that a crash loses at most one interval of typing. False
    // when the set could not be written.
    bool WriteThreadProc();
    // Removes this login's autosave set of this database; a missing file is
    // no error.
    void DeleteAutosaveFiles();

    bool BasicRegistrationPending() const { return m_pending; }
    // True while the texts may be changed (autosave runs only then).
    bool TextsEditable() const { return m_editable; }
    // Recovered texts of a summary that changed since they were written,
    // shown beside it; null when there are none.
    TFrmRecovText* frmRecovText = nullptr;

    // Handlers.
    void bbtnBaseClick();
    void bbtnUpdateClick();
    void bbtnCloseClick();
    void bbtnAftUpdClick();
    void bbtnIdSrcClick();
    void bbtnCopyClick();
    void bbtnSrcNyuClick();
    // Commands of the diagnosis and procedure grids; each works only while
    // its control is offered.
    void bbtnTAIBYOADDClick();
    void bbtnTAIBYODELClick();
    void TBchgClick();
    void bbtnOPEADDClick();
    void bbtnOPEDELClick();
    void nedtIDEnter();
    void nedtIDExit();
    void dtpNDTEExit();
    // Templates of 入院までの経過: the standard one and the user's own.
    void bbtnSTplClick();
    void bbtnKTplClick();
    void InsertPersonalTemplate(int mtno);

    // Header
    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QLabel* lblKNJKANA;
    QLabel* lblKNJNAME;
    QLabel* lblSEX;
    QLabel* lblAGE;
    QLabel* lblBIRTH;
    TDateEdit* dtpNDTE;
    QPushButton* bbtnSrcNyu;
    TDateEdit* dtpTDTE;
    QComboBox* cmbNSYU;
    QComboBox* cmbKA;
    TNumberEdit* nedtNYUCNT;
    QComboBox* cmbSYUDR;
    QComboBox* cmbTANDR1;
    QComboBox* cmbTANDR2;
    QComboBox* cmbTANDR3;
    QComboBox* cmbWDR;
    QPushButton* bbtnSrcSyudr;
    QPushButton* bbtnSrcTandr1;
    QPushButton* bbtnSrcTandr2;
    QPushButton* bbtnSrcTandr3;
    QPushButton* bbtnSrcWdr;
    QLineEdit* edtNYURIYU;
    QPushButton* bbtnBase;
    // Index
    QLabel* lblKNO;
    QLabel* lblVERNO;
    QPushButton* bbtnMntAl;
    QPushButton* bbtnMntDev;
    QPushButton* bbtnMntByo;
    QPushButton* bbtnMntOpe;
    // Texts
    QTabWidget* pgcText;
    QPlainTextEdit* memNYUBEFKEIKA;
    QPlainTextEdit* memNYUKEIKA;
    QPlainTextEdit* memTAIJOUHO;
    QPlainTextEdit* memTAIYAKU;
    QPlainTextEdit* memTAIHOU;
    QPushButton* bbtnSTpl;
    QPushButton* bbtnKTpl;
    QPushButton* bbtnCopy;
    // Diagnoses and procedures
    TKoruGrid* dbgTAIBYO;
    QPushButton* bbtnTAIBYOADD;
    QPushButton* bbtnTAIBYODEL;
    QMenu* pmTAIBYO;
    QAction* TBchg;
    TKoruGrid* dbgOPE;
    QPushButton* bbtnOPEADD;
    QPushButton* bbtnOPEDEL;
    // Bottom strip
    QPushButton* spbWFLG;
    QPushButton* spbSFLG;
    QPushButton* spbKFLG;
    QLabel* lblWSTS;
    QLabel* lblSSTS;
    QLabel* lblKSTS;
    QLabel* lblWUSER;
    QLabel* lblWDTM;
    QLabel* lblSUSER;
    QLabel* lblSDTM;
    QLabel* lblKUSER;
    QLabel* lblKDTM;
    QLabel* lblDelOld;
    QPushButton* bbtnAftUpd;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnClose;
    QTimer* timWrite;
    QSplitter* splMain;
    QWidget* pnlLeft;
    QWidget* pnlRight;
    QWidget* pnlHeader;

    QStringList FslDR;

protected:
    void showEvent(QShowEvent* e) override;
    bool CanClose() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The window's values over the version as loaded; a mark newly set gets
    // `markTime`.
    SummaryVersion CurrentValues(const QDateTime& markTime = ZeroDateTime()) const;
    void TakeSnapshot();
    void BuildUi();
    void ShowVersion(const SummaryVersion& v, const SummaryNames& names);
    void MarkClicked(MarkKind kind);
    void ShowMark(MarkKind kind, const MarkValue& value, const QString& userName);
    // A mark's status label: 済 on navy, 未 on sky blue.
    static void SetStatusLabel(QLabel* l, bool set);
    void ApplyAccess(const SummaryAccess& access);
    void UpdateLinkedButtons();
    void ShowTextTab(QPlainTextEdit* memo);
    void LoadGrids();
    void StartAutosave();
    void RestoreAutosave();
    // Learns once whose set this window writes: the login, and the database
    // the summary was read from. False with `error` set when the server
    // cannot say.
    bool KnowAutosaveOwner(QString* error);
    QString AutosaveFolder() const;
    void ShowRecoveredTexts(const AutosaveSet& set);
    SummaryLinkKey GridKey() const;
    QString SelectedDoctor(const QComboBox* list) const;
    QComboBox* DoctorList(int i) const;
    QPushButton* MarkButton(MarkKind kind) const;

    bool m_built = false; // the application's events reach the filter while the window is built
    bool m_initDone = false;
    bool m_pending = true; // basic registration not done yet
    bool m_editable = false;
    qint64 m_idOnEnter = 0;
    bool m_closeBox = false; // the close under way comes from the title bar
    bool m_writeFailureShown = false; // a failed tick is reported once, not every interval
    bool m_recoveredKept = false; // recovered texts shown beside the summary, files kept
    bool m_folderWarningShown = false; // a refused autosave folder is said once per window
    AutosaveOwner m_autosaveOwner; // empty until learned
    // The version as loaded or created: its marks and its row's fingerprint.
    // A save writes only onto the row exactly as this window read it.
    SummaryVersion m_loaded;
    // The window's values when the change snapshot was taken, marks as loaded.
    SummaryVersion m_snapshot;
};
