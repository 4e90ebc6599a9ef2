#pragma once
#include "FrmOBaseU.h"
#include "PatientRecord.h"
#include "RecordChecks.h"

#include <functional>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TNumberEdit;

// The patient maintenance window: registers, changes and deletes a patient.
// Every change is a new version of the patient; nothing is overwritten.
class TFrmMntKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmMntKanja(QWidget* parent = nullptr);

    void LoadPatient(qint64 id);
    // Runs one of the patient checks and shows what it found; false when the
    // input stops there.
    bool Confirm(const std::function<InputFindings<RecordChecks::PatientField>()>& check);
    bool CheckInput();
    bool IsChanged() const;
    bool SavePatient();
    bool CheckDelete();
    bool DeletePatient();
    void ShowAge();
    // The patient as typed, texts without trailing blanks.
    TPatient Input() const;
    bool Existing() const { return m_exists; }

    void bbtnInsertClick();
    void bbtnDeleteClick();
    void sbSrcClick();

    TNumberEdit* nedtID;
    QPushButton* sbSrc;
    QFrame* shpSts;
    QLabel* lblSts;
    QLineEdit* edtKana;
    QLineEdit* edtName;
    QGroupBox* rgSex;
    QButtonGroup* rgSexItems;
    TDateEdit* pdeBirth;
    QLabel* lblBIRTH;
    QLabel* lblAGE;
    QLineEdit* edtPost;
    QLineEdit* edtAdr1;
    QLineEdit* edtAdr2;
    QLineEdit* edtTEL;
    QLineEdit* edtFAX;
    QLineEdit* edtKeitai;
    QLineEdit* edtEMail;
    QLineEdit* edtBiko;
    QPushButton* bbtnInsert;
    QPushButton* bbtnDelete;
    QPushButton* bbtnRe;
    QPushButton* bbtnOut;
    QPushButton* bbtnClose;
    QLabel* lblKLinkMes;

private:
    void BuildUi();
    void ShowStatus(bool existing);
    void Fill(const TPatient& p);

    bool m_exists = false;
    int m_rno = 0; // version loaded, 0 for a new patient
    qint64 m_loadedId = 0;
    qint64 m_recordedId = 0; // the patient last logged as seen
    // Set when a save was refused because the patient changed elsewhere: the
    // message asks for the number again, so leaving it reloads even unchanged.
    bool m_reloadOnLeave = false;
    TPatient m_loaded;
};
