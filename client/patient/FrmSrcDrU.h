/*
 * Searches doctors by name, kana and department.
 */
#pragma once
#include "SearchDialogBase.h"

class QComboBox;
class QLineEdit;

// Doctor search of the operation edit window.
class TFrmSrcDr : public TSearchDialogBase {
    Q_OBJECT
public:
    explicit TFrmSrcDr(QWidget* parent = nullptr);

    // Filled by TakeSelected from the current row; empty until then.
    QString FUSERID;

    QLineEdit* edtName;
    QLineEdit* edtKana;
    QComboBox* cmbKA;

    void bbtnSrcClick() override;

protected:
    void TakeSelected() override;
    void FirstShow() override;
};
