#pragma once
#include "KoruQuery.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TKoruGrid;

// Disease-name master search: loads the whole master on every search and
// narrows it on the workstation.
class TFrmSrcByo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSrcByo(QWidget* parent = nullptr);

    QString FstrByo;
    QString FstrICD10; // also the initial ICD-10 condition
    QString FstrBKNO;

    QLineEdit* edtName;
    QLineEdit* edtKana;
    QLineEdit* edtICD10;
    QPushButton* bbtnSrc;
    TKoruGrid* dbgMei;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;

    void LoadMaster();
    void ApplyFilter();
    void bbtnSrcClick();
    void bbtnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TRowSet m_master;
    bool m_shown = false;
};
