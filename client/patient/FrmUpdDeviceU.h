#pragma once
#include "RecordEditBase.h"
#include "RecordStore.h"

class QLineEdit;
class TDateEdit;

// Edit window of one device a patient carries.
class TFrmUpdDevice : public TRecordEditBase {
    Q_OBJECT
public:
    explicit TFrmUpdDevice(QWidget* parent = nullptr);

    TDateEdit* dtpADDDTE;
    QLineEdit* edtDEVICE;
    QLineEdit* edtCOMM;

    bool CheckInput() override;

protected:
    bool ReadRecord() override;
    void FillDefaults() override;
    QWidget* FirstInput() const override;
    FieldLabels Labels() const override;
    void InsertRow(qint64 id, const RecordKey& key) override;

private:
    // The record as the inputs show it.
    DeviceRecord Shown() const;
};
