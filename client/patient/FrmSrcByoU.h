#pragma once
#include "SearchDialogBase.h"

class QLineEdit;

// Disease-name master search: loads the whole master on every search and
// narrows it on the workstation.
class TFrmSrcByo : public TSearchDialogBase {
    Q_OBJECT
public:
    explicit TFrmSrcByo(QWidget* parent = nullptr);

    QString FstrByo;
    QString FstrICD10; // also the initial ICD-10 condition
    QString FstrBKNO;

    QLineEdit* edtName;
    QLineEdit* edtKana;
    QLineEdit* edtICD10;

    void LoadMaster();
    void ApplyFilter();
    void bbtnSrcClick() override;

protected:
    void TakeSelected() override;
    void FirstShow() override;

private:
    TRowSet m_master;
};
