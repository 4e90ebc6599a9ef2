#pragma once
#include "FrmOBaseU.h"
#include "PersonalTemplates.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Writes one personal template of the logged-in user.
//
// Contract: set FMTNO (0 for a new template) and show modally; the window
// closes with OK after a successful save, FMTNO then holding the number the
// template was stored under.
class TFrmUpdMyTemp : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmUpdMyTemp(QWidget* parent = nullptr);

    int FMTNO = 0;

    bool CheckInput();
    bool SaveTemplate();
    void bbtnUpdateClick();

    QLineEdit* edtMTTITLE;
    QPlainTextEdit* memMTNAIYO;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnClose;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LoadTemplate();
    PersonalTemplate EditorValues() const;

    bool m_setupDone = false;
};
