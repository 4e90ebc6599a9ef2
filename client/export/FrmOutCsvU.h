#pragma once
#include "FrmOBaseU.h"
#include "SummaryCsv.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TNumberEdit;

// Exports the discharge summaries chosen by a filter to "退院サマリCSV.csv".
class TFrmOutCsv : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmOutCsv(QWidget* parent = nullptr);

    SummaryCsvFilter Filter() const;
    void bbtnIdSrcClick();
    void bbtnCSVClick();

    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QLineEdit* edtByonm;
    QLineEdit* edtICD10;
    QCheckBox* cbOnlySyu;
    QComboBox* cmbKA;
    TDateEdit* dtpNdteF;
    TDateEdit* dtpNdteT;
    TDateEdit* dtpTdteF;
    TDateEdit* dtpTdteT;
    QComboBox* cmbSYUDR;
    QComboBox* cmbTANDR;
    QComboBox* cmbSts;
    QCheckBox* cbDispDel;
    TDateEdit* dtpDate;
    QPushButton* bbtnCSV;
    QPushButton* bbtnClose;

private:
    void FillLists();
    QStringList FslDR; // user IDs of the doctor lists, "" for 全て
};
