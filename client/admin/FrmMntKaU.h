/*
 * Declares a window in which list and code field feed one editor; LoadList, ADOQMeiAfterScroll and
 * nedtCDExit keep the two in step.
 */
#pragma once
#include "DeptMaster.h"
#include "FrmOBaseU.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TKoruGrid;
class TNumberEdit;

// Department maintenance: the list of departments, an editor for one, and
// the department CSV file.
class TFrmMntKa : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntKa(QWidget* parent = nullptr);

    void LoadList();
    void ADOQMeiAfterScroll();
    void nedtCDExit();
    void bbtnInsertClick();
    void bbtnDeleteClick();
    void bbtnOutClick();

    TNumberEdit* nedtCD;
    QLineEdit* edtName;
    QLineEdit* edtRName;
    QCheckBox* cbDspFlg;
    TKoruGrid* dbgMei;
    QPushButton* bbtnInsert;
    QPushButton* bbtnDelete;
    QPushButton* bbtnOut;
    QPushButton* bbtnClose;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildUi();
    void ShowValues(const DeptValues& v);
    DeptValues EditorValues() const;
    // True while bbtnInsertClick reloads the list, so that row changes do not overwrite the
    // editor.
    bool m_holdEditor = false;
};
