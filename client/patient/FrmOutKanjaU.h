#pragma once
#include "FrmOBaseU.h"
#include "PatientSearch.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TNumberEdit;

// Writes the current patients chosen by a few conditions to a CSV file in
// code page 932.
class TFrmOutKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutKanja(QWidget* parent = nullptr);

    PatientExportCondition Condition() const;
    void bbtnOutClick();

    TNumberEdit* nedtIDFr;
    TNumberEdit* nedtIDTo;
    TDateEdit* dtpBIRTHFr;
    TDateEdit* dtpBIRTHTo;
    QComboBox* cmbSEX;
    QLineEdit* edtPost;
    QLineEdit* edtAdr;
    QPushButton* bbtnOut;
    QPushButton* bbtnClose;
};
