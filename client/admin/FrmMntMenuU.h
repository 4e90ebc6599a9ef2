#pragma once
#include "FrmOBaseU.h"

#include <QSet>
#include <functional>

class QPushButton;

// The master maintenance menu: one button per maintenance window. A button
// stays disabled until its window is wired with Wire().
class TFrmMntMenu : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntMenu(QWidget* parent = nullptr);

    // Makes `button` open a window (`open` receives the menu as parent). The
    // button is enabled when the menu is shown, for maintenance users only
    // where the menu says so.
    void Wire(QPushButton* button, std::function<void(QWidget*)> open);
    // Enables the wired buttons for the logged-in user.
    void ApplyRights();

    QPushButton* bbtn01; // users
    QPushButton* bbtn02; // hospital
    QPushButton* bbtn03; // patients
    QPushButton* bbtn04; // doctors' departments
    QPushButton* bbtn05; // departments
    QPushButton* bbtn06; // patient diseases
    QPushButton* bbtn07; // patient operations
    QPushButton* bbtn08; // allergies
    QPushButton* bbtn09; // devices
    QPushButton* bbtn99; // patient CSV import
    QPushButton* bbtn10; // access log review (maintenance users)
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QSet<QPushButton*> m_wired;
    QSet<QPushButton*> m_maintenanceOnly;
};
