#pragma once
#include "FrmOBaseU.h"
#include "UserMaster.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TKoruGrid;

// User maintenance: the list of every user and an editor for one, with the
// rules that keep at least one maintenance user and never delete a user a
// summary names or the one logged in.
class TFrmMntUser : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntUser(QWidget* parent = nullptr);

    void LoadUserList();
    void ShowUser();
    void LookUpUserId();
    bool CheckInput(bool stored);
    bool IsChanged(const UserValues& stored) const;
    bool SaveUser(bool stored);
    bool CheckDelete();
    bool DeleteUser(const QString& id);
    bool ExportUsers();

    void bbtnInsertClick();
    void bbtnDeleteClick();
    void bbtnOutClick();

    QLineEdit* edtID;
    QLineEdit* edtPass;
    QLineEdit* edtKana;
    QLineEdit* edtName;
    QComboBox* cmbJTYP;
    QCheckBox* cbWOK;
    QCheckBox* cbSOK;
    QCheckBox* cbKOK;
    QCheckBox* cbMntFlg;
    QLineEdit* edtComm;
    TDateEdit* dtpYStrDte;
    TDateEdit* dtpYEndDte;
    TKoruGrid* dbgMei;
    QPushButton* bbtnInsert;
    QPushButton* bbtnDelete;
    QPushButton* bbtnOut;
    QPushButton* bbtnClose;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildUi();
    UserValues EditorValues() const;
    void ShowValues(const UserValues& v);
    void Requery(const QString& moveTo);
    bool m_holdEditor = false;
    // The shown user's row as the list read it; a save or delete writes only
    // onto that row. Empty for a new user.
    QString m_rowSum;
    // After a refused write: the list and the editor show what is stored now.
    void ShowStored(const QString& id);
    // Shows why a save or delete wrote nothing; true when it was written.
    bool WriteAccepted(UserWrite result, const QString& id, const QString& action, const QString& lastMaintenanceText);
};
