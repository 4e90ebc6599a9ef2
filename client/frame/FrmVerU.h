#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The version window: the system's name given by the caller and the product
// version the build records.
class TFrmVer : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVer(QWidget* parent = nullptr);
    void SetName(const QString& name);

    QLabel* lblName;
    QLabel* lblVer;
    QPushButton* btnOK;

    // The product version, such as 1.1.0.
    static QString ProductVersion();

protected:
    void showEvent(QShowEvent* e) override;
};
