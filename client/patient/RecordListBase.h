#pragma once
#include "DbError.h"
#include "FrmOBaseU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "RecordEditBase.h"
#include "RecordHistory.h"

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TplPrev;

// The list window every kind of clinical record shares: the patient number
// and header, the list with or without history rows, and new, change, delete.
// Each kind gives its columns, its list query, its edit window and its own
// check before a deletion.
class TRecordListBase : public TFrmOBase {
    Q_OBJECT
public:
    ~TRecordListBase() override;

    // Patient number handed in by the opener; 0 when opened without one.
    qint64 FID = 0;

    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QLabel* lblKNJKANA;
    QLabel* lblKNJNAME;
    QLabel* lblSEX;
    QLabel* lblBIRTH;
    QLabel* lblAGE;
    QCheckBox* cbRireki;
    TKoruGrid* dbgMei;
    QPushButton* bbtnPrint;
    QPushButton* bbtnDelete;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;

    void SetupList();
    virtual void ShowPatient();
    void LoadList();
    void bbtnInsertClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();
    void bbtnIdSrcClick();

    // The patient search dialog: returns the chosen patient number, 0 when
    // nothing was chosen. The patient subsystem installs it; while none is
    // installed the search button stays disabled.
    using PatientSearchRunner = std::function<qint64(QWidget* parent)>;
    static PatientSearchRunner& PatientSearch();

    // The printout of the patient's current records: LoadPrintData fills the
    // rows to print (a warning when there are none); PrintList composes them
    // and shows the preview, or leaves the document in `target`.
    virtual bool LoadPrintData() = 0;
    virtual bool PrintList(TplPrev* target = nullptr) = 0;

protected:
    TRecordListBase(const RecordKind& kind, const QString& title, QWidget* parent);

    virtual QVector<TGridColumn> Columns() const = 0;
    virtual int FlexColumn() const = 0;
    virtual int FlexMinimum() const = 0;
    // The kind's list for the patient; `all` includes history rows. Throws
    // DbError.
    virtual TRowSet ReadList(qint64 id, bool all) = 0;
    // Shows the kind's edit window for `opened` (zeros for a new record);
    // after a save, `saved` holds the numbers of the row it inserted.
    virtual EditorOutcome RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved) = 0;
    // The kind's own check and question before a deletion of `row`.
    virtual bool ConfirmDelete(int row) = 0;
    // Diseases keep the header as it is after a save or deletion.
    virtual bool ReloadHeaderAfterChange() const { return true; }

    RecordKey KeyOf(int row) const;
    bool PatientShown() const;
    // Room beside the header for a kind's own labels.
    QHBoxLayout* HeaderExtras() const { return m_headerExtras; }
    const RecordKind& Kind() const { return m_kind; }

    void showEvent(QShowEvent* e) override;

private:
    void AfterSave(const RecordKey& saved);
    void OpenEditor(const RecordKey& opened);
    void bbtnPrintClick();

    const RecordKind& m_kind;
    const QString m_title;
    QHBoxLayout* m_headerExtras;
    bool m_setupDone = false;
    qint64 m_listedId = -1;
    qint64 m_recordedId = 0; // the patient whose records were last logged as seen
};

// LoadPrintData of a list window: `rows` = read(); none gives the warning.
// False (and no rows) when there is nothing to print.
template <class T> bool LoadPrintRows(QVector<T>& rows, const std::function<QVector<T>()>& read)
{
    rows.clear();
    try {
        rows = read();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
        return false;
    }
    if (rows.isEmpty()) {
        Msg::Warning(QStringLiteral("登録されたデータがありません。"));
        return false;
    }
    return true;
}

// Shows a list window of kind T modally for the patient `id` (0: none).
template <class T> void ShowRecordList(QWidget* parent, qint64 id)
{
    T w(parent);
    w.FID = id;
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}
