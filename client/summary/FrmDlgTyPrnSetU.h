#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Asks whether the printout carries the facility and the output time.
class TFrmDlgTyPrnSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDlgTyPrnSet(QWidget* parent = nullptr);
    QLabel* lblID;
    QLabel* lblKNJNM;
    QLabel* lblKANM;
    QLabel* lblNDTE;
    QLabel* lblTDTE;
    QCheckBox* cbPrnHosp;
    QCheckBox* cbPrnDtm;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;
};
