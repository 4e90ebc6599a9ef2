#pragma once
#include "SearchDialogBase.h"

class QLineEdit;

// Disease-name master search: the server narrows the master to the rows the
// conditions can match, the workstation's rules decide.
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

    void bbtnSrcClick() override;

protected:
    void TakeSelected() override;
    void FirstShow() override;
};
