#pragma once
#include "FrmOBaseU.h"
#include "MessageStore.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TKoruGrid;

// The list of the logged-in user's messages, received or sent, with the
// filters, the delete rules and the doors to reading and writing.
class TFrmMailMain : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMailMain(QWidget* parent = nullptr);

    void LoadMessageList();
    void DeleteMessage();
    void OpenMessage();
    void bbtnInsertClick();
    MessageView View() const;

    QLabel* lblUserNm;
    QLabel* lblJTyp;
    QGroupBox* rgRS;
    QButtonGroup* rgRSItems;
    QCheckBox* cbMidoku;
    QLineEdit* edtKENMEI;
    QLineEdit* edtNAIYO;
    TKoruGrid* dbgMei;
    QPushButton* bbtnSrc;
    QPushButton* bbtnInsert;
    QPushButton* bbtnDelete;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    // Re-queries the list and moves to the row of `key` (SKEY) when it is there.
    void Requery(const QString& key);
    bool m_shown = false;
};
