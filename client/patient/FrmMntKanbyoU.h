#pragma once
#include "RecordListBase.h"
#include "SummaryDocument.h"

// A patient's diseases with their history.
class TFrmMntKanbyo : public TRecordListBase {
    Q_OBJECT
public:
    explicit TFrmMntKanbyo(QWidget* parent = nullptr);
    // Opens the list for the patient `id` (0: none) and waits until it closes.
    static void ShowFor(QWidget* parent, qint64 id);

    using TrecData = TrecByo;
    // The rows of the printout, filled by LoadPrintData.
    QVector<TrecData> aryData;
    bool LoadPrintData() override;
    bool PrintList(TplPrev* target = nullptr) override;

    // Whether any summary of the patient, in any state or version, uses
    // disease `bno`; `kno` is then the first such summary's number.
    static bool IsUsedBySummary(qint64 id, int bno, int& kno);

protected:
    QVector<TGridColumn> Columns() const override;
    int FlexColumn() const override { return 9; }
    int FlexMinimum() const override { return 60; }
    TRowSet ReadList(qint64 id, bool all) override;
    EditorOutcome RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved) override;
    bool ConfirmDelete(int row) override;
    bool ReloadHeaderAfterChange() const override { return false; }
};
