#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the ODBC data source name, the database user and its password.
class TFrmDBSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDBSetting(QWidget* parent = nullptr);
    QString FSource;
    QString FUser;
    QString FPass;
    QLineEdit* edtSource;
    QLineEdit* edtUser;
    QLineEdit* edtPass;
    QPushButton* Button1;
    QPushButton* Button2;
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The first start: shows the data-source dialog until the database accepts
// a connection with what was typed (the server's reason is shown otherwise,
// and nothing is written); then the process-wide settings and koru.ini take
// the data source, database user and password. False when cancelled.
bool ShowDBSettings();
