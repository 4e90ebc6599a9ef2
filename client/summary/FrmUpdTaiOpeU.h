#pragma once
#include "FrmOBaseU.h"

class QCheckBox;
class QPushButton;
class TKoruGrid;

// Links one of the patient's operations or procedures to a summary version,
// so the summary reports on it.
//
// Contract: set FID, FKNO and FVERNO, show modally; the window closes with
// OK only when a link was stored.
class TFrmUpdTaiOpe : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmUpdTaiOpe(QWidget* parent = nullptr);

    qint64 FID = 0;
    int FKNO = 0;
    int FVERNO = 0;

    // Re-reads the operation list for the check box's state.
    void LoadList();
    void bbtnInsertClick();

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
    QString m_admission; // "yyyymmdd"
    QString m_end; // "yyyymmdd"; 23001231 when not discharged
};
