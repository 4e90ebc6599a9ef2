/*
 * Declares the edit window for one disease of a patient as a set of inputs plus the overrides the
 * shared record window calls. The base loads, checks and saves; this class supplies the disease's
 * own reading, defaults and row insertion.
 */
#pragma once
#include "RecordEditBase.h"
#include "RecordStore.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class TDateEdit;
class TOnsetEdit;

// Edit window of one disease of a patient.
class TFrmUpdKanbyo : public TRecordEditBase {
    Q_OBJECT
public:
    explicit TFrmUpdKanbyo(QWidget* parent = nullptr);

    int FBNO = 0;

    TDateEdit* dtpADDDTE;
    QToolButton* sbSrcByo;
    QCheckBox* cbFree;
    QCheckBox* cbDist;
    QLineEdit* edtBYONM;
    QLabel* lblICD10;
    QLabel* lblBKNO;
    TOnsetEdit* onset;
    TDateEdit* dtpENDDTE;
    QComboBox* cmbTENKI;
    QLineEdit* edtBIKO;

    bool CheckInput() override;
    void sbSrcByoClick();
    void cbFreeClick();

protected:
    // Hands the base the address of FBNO, so the number set before the window opens is used as the
    // save key and the saved number is written back into it.
    int* NumberField() override { return &FBNO; }
    bool ReadRecord() override;
    void FillDefaults() override;
    QWidget* FirstInput() const override;
    FieldLabels Labels() const override;
    void InsertRow(qint64 id, const RecordKey& key) override;

private:
    // The record as the inputs show it.
    DiseaseRecord Shown() const;
};
