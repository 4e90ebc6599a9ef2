#pragma once
#include "SetupObserver.h"
#include "SetupUpdate.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The one window of KoruSetup: the data source to update, the password of the
// first administrator, the database user and password the client workstations
// connect as, the step under way and the progress of a master load.
// The work itself is SetupUpdate's; the window only shows it.
class TFrmFstMain : public QDialog, public SetupObserver {
    Q_OBJECT
public:
    explicit TFrmFstMain(QWidget* parent = nullptr);

    QLabel* slblTitle;
    QLabel* Label2;
    QLabel* ShadowLabel1;
    QLineEdit* edtOdbc;
    QLabel* Label1;
    QLabel* ShadowLabel2;
    QLineEdit* edtAdminPass;
    QLabel* Label3;
    QLabel* ShadowLabel3;
    QLineEdit* edtAppUser;
    QLabel* ShadowLabel4;
    QLineEdit* edtAppPass;
    QLabel* Label4;
    QLabel* lblMsg;
    QProgressBar* pbCnt;
    QPushButton* bbtnAppPass;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnClose;

    void FormShow();
    void bbtnUpdateClick();
    void bbtnAppPassClick();

    // SetupObserver
    void Step(const QString& text) override;
    void ProgressStart(int maximum) override;
    void Progress(int position) override;
    bool Confirm(const QString& question) override;
    void Notice(const QString& text) override;
    void Failure(const QString& message, const QString& detail) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Repaint();
    // Connects and runs `work`, the close button disabled meanwhile; a
    // failure enables it again and puts the focus on the field to correct.
    // True when it succeeded (the caller decides about the close button).
    bool RunStep(const std::function<SetupUpdate::Outcome()>& work);
    bool m_running = false;
    QString m_standby;
    bool m_shown = false;
};
