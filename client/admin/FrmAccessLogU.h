#pragma once
#include "AccessLogStore.h"
#include "FrmOBaseU.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TKoruGrid;
class TNumberEdit;
class TplPrev;

// アクセスログ照会: who accessed which patient's data, and when, by period,
// user, patient and kind, in time order; printed through the preview and
// written as CSV like the other lists.
class TFrmAccessLog : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmAccessLog(QWidget* parent = nullptr);

    TDateEdit* dtpFrom;
    TDateEdit* dtpTo;
    QLineEdit* edtUSERID;
    TNumberEdit* nedtID;
    QComboBox* cmbKind;
    QPushButton* bbtnSearch;
    QLabel* lblKENSU;
    TKoruGrid* dbgMei;
    QPushButton* bbtnPrint;
    QPushButton* bbtnCSV;
    QPushButton* bbtnClose;

    AccessLogFilter Filter() const;
    void bbtnSearchClick();
    // The rows shown, on A4 through the preview (or left in `target`).
    bool PrintList(TplPrev* target = nullptr);
    void bbtnCSVClick();

private:
    // The conditions of the list shown, for its printout and CSV file.
    AccessLogFilter m_shown;
    int m_count = 0;
};
