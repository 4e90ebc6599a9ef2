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
