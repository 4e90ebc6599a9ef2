#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TKoruGrid;

// Doctor search of the operation edit window.
class TFrmSrcDr : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSrcDr(QWidget* parent = nullptr);

    QString FUSERID;

    QLineEdit* edtName;
    QLineEdit* edtKana;
    QComboBox* cmbKA;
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
