#pragma once
#include "FrmOBaseU.h"
#include "SummaryLinks.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TKoruGrid;
class TNumberEdit;

// Adds a discharge diagnosis to a summary version: the patient's current
// diseases are listed, the user picks one, gives its "#" and sub-marks and
// registers the link.
//
// Contract: set FID, FKNO and FVERNO, show modally; the window closes with
// OK only when a link was stored.
class TFrmUpdTaiByo : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmUpdTaiByo(QWidget* parent = nullptr);

    qint64 FID = 0;
    int FKNO = 0;
    int FVERNO = 0;

    // Re-reads the disease list for the check box's state.
    void LoadList();
    void bbtnInsertClick();

    TNumberEdit* nedtSNO;
    QLineEdit* edtSNO1;
    QLineEdit* edtSNO2;
    QCheckBox* cbAll;
    TKoruGrid* dbgMei;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Setup();
    bool CurrentLinked() const;
    void UpdateInsertButton();

    bool m_setupDone = false;
    StayDays m_stay;
};
