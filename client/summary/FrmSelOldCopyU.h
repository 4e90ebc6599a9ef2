#pragma once
#include "FrmOBaseU.h"
#include "SummaryCopy.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TKoruGrid;
class TNumberEdit;

// The choice of an earlier summary of the patient and of the texts to copy
// from it into the summary being edited.
//
// Contract: set FID and FKNO, show modally; on OK FCopyKNO, FCopyVERNO and
// Flags() say what to copy.
class TFrmSelOldCopy : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmSelOldCopy(QWidget* parent = nullptr);
    ~TFrmSelOldCopy() override;

    qint64 FID = 0; // the patient
    int FKNO = 0; // the summary being edited, never offered as its own source
    int FCopyKNO = 0;
    int FCopyVERNO = 0;
    // The five texts ticked under "複写項目".
    SummaryTextFlags Flags() const;

    void ShowPatient();
    void LoadList();
    void bbtnIdSrcClick();
    void bbtnOkClick();

    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QLabel* lblKNJKANA;
    QLabel* lblKNJNAME;
    QLabel* lblSEX;
    QLabel* lblAGE;
    QLabel* lblBIRTH;
    QCheckBox* cbDispDel;
    TKoruGrid* dbgMei;
    QGroupBox* gbCopy;
    QCheckBox* cbNBEF;
    QCheckBox* cbNKEI;
    QCheckBox* cbTJOU;
    QCheckBox* cbTYAKU;
    QCheckBox* cbTHOU;
    QCheckBox* cbBYO;
    QCheckBox* cbOPE;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
    qint64 m_listedId = -1;
};
