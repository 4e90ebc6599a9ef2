#pragma once
#include "RecordListBase.h"
#include "SummaryDocument.h"

// A patient's operations and procedures with their history.
class TFrmMntKanope : public TRecordListBase {
    Q_OBJECT
public:
    explicit TFrmMntKanope(QWidget* parent = nullptr);
    // Opens the list for the patient `id` (0: none) and waits until it closes.
    static void ShowFor(QWidget* parent, qint64 id);

    using TrecData = TrecOpe;
    // The rows of the printout, filled by LoadPrintData.
    QVector<TrecData> aryData;
    bool LoadPrintData() override;
    bool PrintList(TplPrev* target = nullptr) override;

protected:
    QVector<TGridColumn> Columns() const override;
    int FlexColumn() const override { return 8; }
    int FlexMinimum() const override { return 200; }
    TRowSet ReadList(qint64 id, bool all) override;
    EditorOutcome RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved) override;
    bool ConfirmDelete(int row) override;
};
