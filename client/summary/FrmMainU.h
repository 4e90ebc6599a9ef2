#pragma once
#include "FrmOBaseU.h"
#include "SummaryList.h"
#include "SummaryRules.h"

#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;
class TDateEdit;
class TKoruGrid;
class TNumberEdit;
class TFrmUpdTaiyou;

// The client's home: filter panel, the list of discharge summaries and the
// commands that start everything else.
class TFrmMain : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Shows the login window; true when a user logged in. Replaceable so
    // tests can start the window with a login state of their own.
    static std::function<bool(QWidget*)>& LoginRunner();
    // The editor's runner (TFrmUpdTaiyou::Runner), by the name the main
    // window's callers know it.
    static std::function<int(TFrmUpdTaiyou&)>& EditorRunner();

    // Everything the window does when first shown: login, lists, first query.
    void FormSetup();
    bool SetupDone() const { return m_setupDone; }
    SummaryFilter CurrentFilter() const;
    void RunListQuery();
    void PollMessages();
    // Prints the selected summary through the print dialog and the preview.
    void bbtnPrintClick();
    // Shows the print dialog for the selected row; replaceable in tests.
    static std::function<bool(TFrmMain*, bool& withFacility, bool& withTime)>& PrintDialogRunner();

    // Commands of the bottom strip.
    void bbtnInsertClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();
    // The delete check for the selected row: its message or question. The
    // state it allowed (marks re-read from the database), or none.
    std::optional<SummaryRowState> CanDeleteSelected();
    // Marks the selected version deleted, while it still is in the allowed
    // state, and re-reads the list.
    void MarkSelectedDeleted(const SummaryRowState& allowed);
    // Re-queries the list and selects the row of this summary version.
    void RequeryAndLocate(int kno, int verno);
    // Offers the texts an editor left in the per-user folder when it did not
    // end with a save or 閉じる, but only those the logged-in user typed
    // against this database; runs at every activation of the window.
    void CheckAutosaveRecovery();
    // A doctor sees in the status bar how many of his summaries are past the
    // completion limit; nothing shows for others or for none.
    void ShowOverdueCount();
    // The FHIR export is offered only for a current, live, completed summary.
    void UpdateFhirMenu();

    // Filter panel
    QComboBox* cmbKA;
    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QLineEdit* edtByonm;
    QLineEdit* edtICD10;
    QCheckBox* cbOnlySyu;
    TDateEdit* dtpNdteF;
    TDateEdit* dtpNdteT;
    TDateEdit* dtpTdteF;
    TDateEdit* dtpTdteT;
    QCheckBox* cb14Over;
    QComboBox* cmbSYUDR;
    QComboBox* cmbTANDR;
    QComboBox* cmbSts;
    QCheckBox* cbDispDel;
    QPushButton* bbtnFilter;
    QLabel* lblKENSU;
    // Top row
    QLabel* lblJTyp;
    QLabel* lblUserNm;
    QPushButton* bbtnMail;
    QLabel* lblNoRead;
    QLabel* lblSIKYU;
    // In the status bar: the login's overdue summaries.
    QLabel* lblOverdue;
    // List and commands
    TKoruGrid* dbgMei;
    QPushButton* bbtnPrint;
    QPushButton* bbtnDelete;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;
    QTimer* Timer2;
    // Main menu
    QMenuBar* MainMenu;
    QAction* mnuMaint;
    QAction* mnuPavo;
    QAction* mnuCsvSummary;
    QAction* mnuCsvAllergy;
    QAction* mnuCsvDevice;
    QAction* mnuFhir;
    QAction* mnuCompletion;
    QAction* mnuBackup;
    QAction* mnuRestore;
    QAction* mnuHelp;
    QAction* mnuVersion;

    QStringList FslDR;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildUi();
    void FillPickLists();
    void ScheduleAutosaveCheck();
    bool m_autosaveCheckQueued = false;
    bool m_inAutosaveRecovery = false;
    bool m_unreadableAutosaveShown = false;
    bool m_autosaveFolderWarningShown = false;
    // The connected database's identity, asked once: the process keeps its
    // connection to one database.
    QString m_autosaveDatabase;
    bool m_setupStarted = false;
    bool m_setupDone = false;
    // The message poll found the server gone and said so; it stays quiet
    // until a poll succeeds again.
    bool m_outageTold = false;
};
