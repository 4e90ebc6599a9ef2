#pragma once
#include "FrmOBaseU.h"
#include "MessageStore.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TplPrev;

// What the message printout shows.
struct MessagePrintout {
    int messno = 0;
    QString sentAt; // as the window shows it
    bool urgent = false;
    QString senderId, senderName;
    QString recipientId, recipientName;
    QString subject;
    QString body;
};

// Lays the A4 message printout out on the preview component (begin to end).
void ComposeMessage(TplPrev& prev, const MessagePrintout& m);

// One message, read from the inbox or the outbox, with its printout.
class TFrmReadMess : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmReadMess(QWidget* parent = nullptr);

    int FMESSNO = 0;
    QString FRUSERID;
    int FRSKBN = 0; // 0 opened from the inbox, 1 from the outbox
    QString FPRUSERID, FPRUSERNM, FPSUSERID, FPSUSERNM;

    void LoadMessage();
    // Composes the printout into `target` when given, else into a document of
    // its own shown in the preview.
    void PrintMessage(TplPrev* target = nullptr);

    QLabel* lblMESSNO;
    QLabel* lblRSSTS;
    QLabel* lblLBLKBN;
    QLabel* lblKFLG;
    QLabel* lblUSERNM;
    QLabel* lblSDTM;
    QLineEdit* edtKENMEI;
    QPlainTextEdit* memNaiyo;
    QPushButton* bbtnPrint;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    bool m_shown = false;
    bool m_urgent = false;
};
