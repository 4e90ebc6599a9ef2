#pragma once
#include "FrmOBaseU.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// Shows the error lines a run produced and saves them as a text file.
class TFrmDspErrLog : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmDspErrLog(QWidget* parent = nullptr);

    void bbtnLogSaveClick();

    // The lines to show; set by the caller before the window is shown.
    QStringList FslErrLog;

    QPlainTextEdit* memErrLog;
    QPushButton* bbtnLogSave;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;
};
