#pragma once
#include "FrmOBaseU.h"

class QPushButton;
class TKoruGrid;

// The logged-in user's personal templates of 入院までの経過: one is chosen for
// the summary editor, and new ones are written, changed and deleted here.
//
// Contract: show modally; the window closes with OK only when a template was
// chosen, its number in FMTNO.
class TFrmMyTemple : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMyTemple(QWidget* parent = nullptr);

    int FMTNO = 0;

    // Re-reads the list in number order.
    void LoadList();
    void bbtnOkClick();
    void bbtnInsertClick();
    void bbtnUpdateClick();
    void bbtnDeleteClick();

    TKoruGrid* dbgMei;
    QPushButton* bbtnOk;
    QPushButton* bbtnInsert;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnDelete;
    QPushButton* bbtnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Opens the template editor for `mtno` (0: new) and re-reads the list
    // after a save, keeping the saved template selected.
    void OpenEditor(int mtno);
    int CurrentNumber() const;

    bool m_setupDone = false;
};
