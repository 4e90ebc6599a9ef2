#pragma once
#include "SearchDialogBase.h"

class QLineEdit;

// Operation and procedure master search: the whole master per search,
// narrowed on the workstation.
class TFrmSrcOpe : public TSearchDialogBase {
    Q_OBJECT
public:
    explicit TFrmSrcOpe(QWidget* parent = nullptr);

    QString FstrSNM;
    QString FstrKCODE;

    QLineEdit* edtName;
    QLineEdit* edtKCODE;

    void bbtnSrcClick() override;

protected:
    void TakeSelected() override;
};
