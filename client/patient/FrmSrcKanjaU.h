#pragma once
#include "PatientSearch.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TKoruGrid;

// The patient search dialog every window opens to find a patient number.
//
// Contract: create, show modally, read FintID (0 = nothing chosen), release.
// The dialog closes with the OK result only when a patient was chosen.
class TFrmSrcKanja : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSrcKanja(QWidget* parent = nullptr);

    // Shows the dialog modally and returns the chosen number, 0 when the
    // dialog was cancelled. Callers that keep their number on cancel test
    // for 0; callers that take the result whatever it is assign it as it is.
    static qint64 Choose(QWidget* parent);

    qint64 FintID = 0;

    PatientSearchCondition Condition() const;
    void RunSearch();
    // Stores the selected row's number and closes with OK (nothing without rows).
    void ChooseSelected();
    int SexIndex() const;

    QLineEdit* edtName;
    QLineEdit* edtTel;
    QLineEdit* edtAdr;
    QCheckBox* cbBirth;
    TDateEdit* dtpBirth;
    QGroupBox* rdgSex;
    QButtonGroup* rdgSexItems;
    QPushButton* bbtnSrc;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;
    TKoruGrid* dbgMei;
};
