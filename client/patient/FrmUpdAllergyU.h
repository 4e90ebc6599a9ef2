#pragma once
#include "AllergyRules.h"
#include "RecordEditBase.h"
#include "RecordStore.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TDateEdit;
class TOnsetEdit;

// Edit window of one allergy record of a patient: "なし", "あり" or "不詳".
class TFrmUpdAllergy : public TRecordEditBase {
    Q_OBJECT
public:
    explicit TFrmUpdAllergy(QWidget* parent = nullptr);

    TDateEdit* dtpADDDTE;
    QComboBox* cmbHKBN;
    QGroupBox* grpAlle;
    QLineEdit* edtALLEHIN;
    QLineEdit* edtHANNOU;
    TOnsetEdit* onset;
    QCheckBox* cbKAFAMY;
    QCheckBox* cbKAHOSP;
    QLineEdit* edtCOMM;

    bool CheckInput() override;
    void cmbHKBNChange();

protected:
    bool ReadRecord() override;
    void FillDefaults() override;
    QWidget* FirstInput() const override;
    FieldLabels Labels() const override;
    void Supersede(qint64 id) override;
    void InsertRow(qint64 id, const RecordKey& key) override;

private:
    // The record as the inputs show it.
    AllergyRecord Shown() const;
    void ClearGroup();
};
