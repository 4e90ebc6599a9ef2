#pragma once
#include "FrmOBaseU.h"
#include "HospitalMaster.h"

class QLineEdit;
class QPushButton;
class TNumberEdit;

// The hospital record printed on every summary.
class TFrmMntHosp : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntHosp(QWidget* parent = nullptr);

    void bbtnInsertClick();

    TNumberEdit* nedtHOSPNO;
    // The ten-digit medical institution code of the documents sent to other
    // institutions (M_SYSTEM code 20); empty when none is kept.
    QLineEdit* edtInstCode;
    // The zone of the hospital's calendar (M_SYSTEM code 21).
    QLineEdit* edtZone;
    // The hospital's own code system of K codes (M_SYSTEM code 22).
    QLineEdit* edtKCodeSystem;
    // The completion report's limit in days (code 23) and target share in
    // percent (code 24); empty shows and stores the default.
    TNumberEdit* nedtLimit;
    TNumberEdit* nedtTarget;
    QLineEdit* edtKana;
    QLineEdit* edtName;
    QLineEdit* edtPost;
    QLineEdit* edtAdr;
    QLineEdit* edtTEL;
    QLineEdit* edtFAX;
    QLineEdit* edtBiko;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;

private:
    void BuildUi();
    HospitalValues EditorValues() const;
};
