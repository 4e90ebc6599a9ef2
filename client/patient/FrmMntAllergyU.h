#pragma once
#include "RecordListBase.h"
#include "SummaryDocument.h"

// A patient's allergy records with their history; the header also tells
// when the patient was found to have no allergy.
class TFrmMntAllergy : public TRecordListBase {
    Q_OBJECT
public:
    explicit TFrmMntAllergy(QWidget* parent = nullptr);
    // Opens the list for the patient `id` (0: none) and waits until it closes.
    static void ShowFor(QWidget* parent, qint64 id);

    using TrecData = TrecAlle;
    // The rows of the printout, filled by LoadPrintData.
    QVector<TrecData> aryData;
    bool LoadPrintData() override;
    bool PrintList(TplPrev* target = nullptr) override;

    QLabel* lblAlle;
    QLabel* lblInsDte;

    void ShowPatient() override;

protected:
    QVector<TGridColumn> Columns() const override;
    int FlexColumn() const override { return 8; }
    int FlexMinimum() const override { return 60; }
    TRowSet ReadList(qint64 id, bool all) override;
    EditorOutcome RunEditor(qint64 id, const RecordKey& opened, RecordKey& saved) override;
    bool ConfirmDelete(int row) override;
};
