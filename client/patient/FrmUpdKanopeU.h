#pragma once
#include "RecordEditBase.h"
#include "RecordStore.h"

#include <QDate>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TDateEdit;

// Edit window of one operation or procedure of a patient.
class TFrmUpdKanope : public TRecordEditBase {
    Q_OBJECT
public:
    explicit TFrmUpdKanope(QWidget* parent = nullptr);

    int FONO = 0;
    // User IDs of the doctors offered, parallel to the items of the four
    // doctor lists; item 0 is no doctor.
    QStringList FslDR;
    // The date the doctor lists were last built for.
    QDate FOPEDTE;

    TDateEdit* dtpOPEDTE = nullptr;
    QToolButton* sbSrcOpe;
    QLineEdit* edtOPENM;
    QLineEdit* edtKCODE;
    QComboBox* cmbOPEDR1;
    QComboBox* cmbOPEDR2;
    QPushButton* bbtnSrcDr1;
    QPushButton* bbtnSrcDr2;
    QComboBox* cmbJYO1;
    QComboBox* cmbJYO2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPlainTextEdit* memCOMM;

    bool CheckInput() override;
    void LoadDoctors(const QDate& date);
    void dtpOPEDTEExit();
    void sbSrcOpeClick();
    void SearchDoctor(QComboBox* list);
    // The user ID chosen in a doctor list, empty for none.
    QString DoctorOf(QComboBox* list) const;

protected:
    int* NumberField() override { return &FONO; }
    bool ReadRecord() override;
    void FillDefaults() override;
    QWidget* FirstInput() const override;
    FieldLabels Labels() const override;
    void InsertRow(qint64 id, const RecordKey& key) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The record as the inputs show it.
    OperationRecord Shown() const;
    QList<QComboBox*> DoctorLists() const;
    // Selects `userId` in `list`; false when that doctor is not offered.
    bool SelectDoctor(QComboBox* list, const QString& userId);
};
