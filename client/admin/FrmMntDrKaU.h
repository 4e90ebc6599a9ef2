#pragma once
#include "FrmOBaseU.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QPushButton;
class TKoruGrid;

// The departments each doctor belongs to.
class TFrmMntDrKa : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntDrKa(QWidget* parent = nullptr);

    void cmbDRChange();
    void ADOQMeiAfterScroll();
    void bbtnInsertClick();
    void bbtnDeleteClick();

    QComboBox* cmbDR;
    QComboBox* cmbKA;
    TKoruGrid* dbgMei;
    QPushButton* bbtnInsert;
    QPushButton* bbtnDelete;
    QPushButton* bbtnClose;

    QStringList FslDR; // user IDs beside cmbDR's items
    QList<int> FslKA; // department codes beside cmbKA's items

private:
    void BuildUi();
    void FillChoices();
    void LoadList(int moveToCode);
    QString ChosenDoctor() const;
};
