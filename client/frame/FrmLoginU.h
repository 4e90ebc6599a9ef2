#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Connects to the database and logs a user in.
class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget* parent = nullptr);
    QLineEdit* edtUser;
    QLineEdit* edtPass;
    QPushButton* Button1;
    QPushButton* Button2;
    int FintCnt = 0;

    // Connects the shared connection when needed; on failure empties the
    // stored data source and password and reports it.
    bool Connect();
    void Button1Click();
    bool ConnectFailed() const { return m_connectFailed; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_connectFailed = false;
    bool m_connected = false;
};
