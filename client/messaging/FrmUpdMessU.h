#pragma once
#include "FrmOBaseU.h"
#include "MessageStore.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TKoruGrid;

// Writing a message: subject, body, urgent mark and the recipients picked
// from the users valid today.
class TFrmUpdMess : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmUpdMess(QWidget* parent = nullptr);

    QStringList FslSUSER; // chosen recipient IDs, in the order chosen
    int FMESSNO = 0; // number of the message sent

    void LoadRecipients();
    void bbtnAddClick();
    void bbtnDelClick();
    void bbtnInsertClick();
    // Sends the message in one transaction; false (and a message shown) when
    // nothing was sent.
    bool SendMessage();

    QLineEdit* edtKENMEI;
    QListWidget* lstbSUSER;
    QPushButton* bbtnAdd;
    QPushButton* bbtnDel;
    QPlainTextEdit* memNaiyo;
    QCheckBox* cbLBLKBN;
    QComboBox* cmbJTYP;
    QLineEdit* edtKANA;
    QPushButton* bbtnSrc;
    TKoruGrid* dbgMei;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    bool m_shown = false;
};
