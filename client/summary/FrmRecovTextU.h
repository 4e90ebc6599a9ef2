#pragma once
#include "AutosaveFiles.h"
#include "FrmOBaseU.h"
#include "SummaryVersion.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The texts an abnormal end left behind, beside the texts stored since, for a
// summary that changed after they were written: nothing is put into the
// summary, the user reads both and copies what is still wanted. The files stay
// until the user deletes them here.
//
// Contract: built with both sets of texts and shown beside the editor;
// `discarded` is emitted once the user confirmed deleting the recovered texts
// (the opener deletes the files).
class TFrmRecovText : public TFrmOBase {
    Q_OBJECT
public:
    TFrmRecovText(const SummaryTexts& saved, const AutosaveSet& recovered, QWidget* parent = nullptr);

    void bbtnDiscardClick();

    QTabWidget* pgcText;
    // Per text, in the editor's order: the stored text and the recovered one.
    QPlainTextEdit* memSaved[5];
    QPlainTextEdit* memRecovered[5];
    QPushButton* bbtnDiscard;
    QPushButton* bbtnClose;

signals:
    void discarded();
};
