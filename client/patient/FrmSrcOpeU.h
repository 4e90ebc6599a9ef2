#pragma once
#include "KoruQuery.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TKoruGrid;

// Operation and procedure master search: the whole master per search,
// narrowed on the workstation.
class TFrmSrcOpe : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSrcOpe(QWidget* parent = nullptr);

    QString FstrSNM;
    QString FstrKCODE;

    QLineEdit* edtName;
    QLineEdit* edtKCODE;
    QPushButton* bbtnSrc;
    TKoruGrid* dbgMei;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;

    void bbtnSrcClick();
    void bbtnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
};
