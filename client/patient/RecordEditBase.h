#pragma once
#include "FrmOBaseU.h"
#include "RecordHistory.h"
#include "SaveFailureText.h"

class QGridLayout;
class QLabel;
class QPushButton;
class TShadowLabel;

// The edit window every kind of clinical record shares: title, patient
// number and header, the kind's inputs, and one save that supersedes the
// opened row and inserts the next version in one guarded transaction.
class TRecordEditBase : public TFrmOBase {
    Q_OBJECT
public:
    qint64 FID = 0;
    int FRNO = 0;

    TShadowLabel* slblTitle;
    QLabel* lblID;
    QLabel* lblKNJKANA;
    QLabel* lblKNJNAME;
    QLabel* lblSEX;
    QLabel* lblBIRTH;
    QLabel* lblAGE;
    QPushButton* bbtnInsert;
    QPushButton* bbtnClose;

    void LoadRecord();
    void ShowPatient();
    virtual bool CheckInput() = 0;
    bool SaveRecord();
    void bbtnInsertClick();
    int* NumberFieldOf() { return NumberField(); }
    // True once a save was refused because the row changed elsewhere.
    bool RefusedAsChanged() const { return m_refusedAsChanged; }

protected:
    TRecordEditBase(const RecordKind& kind, const QString& title, QWidget* parent);

    // The number kept across changes (FBNO, FONO); null for allergies and devices.
    virtual int* NumberField() { return nullptr; }
    // Reads the record opened into the inputs; false when there is none.
    // Throws DbError.
    virtual bool ReadRecord() = 0;
    // The inputs of a new record; dates default to the server's today.
    // Throws DbError.
    virtual void FillDefaults() = 0;
    virtual QWidget* FirstInput() const = 0;
    // The captions of the kind's texts by the parameter each is stored
    // through, for a refused text (see SaveFailureText).
    virtual FieldLabels Labels() const { return {}; }
    // Superseding of the kind beyond the opened row, inside the save.
    virtual void Supersede(qint64 /*id*/) { }
    // Inserts the new row with the given numbers, inside the save.
    virtual void InsertRow(qint64 id, const RecordKey& key) = 0;

    // The kind's inputs go into this grid (caption in column 0).
    QGridLayout* Inputs() const { return m_inputs; }
    // A caption label for an input row.
    QWidget* Caption(const QString& text);
    const RecordKind& Kind() const { return m_kind; }

    void showEvent(QShowEvent* e) override;

private:
    const RecordKind& m_kind;
    QGridLayout* m_inputs;
    bool m_loaded = false;
    bool m_refusedAsChanged = false;
};

// How an edit window ended.
enum class EditorOutcome { Closed, Saved, RefusedAsChanged };

// Creates an edit window of kind T for `opened`, shows it modally and on a
// save gives the numbers of the row it inserted.
template <class T> EditorOutcome RunRecordEditor(QWidget* parent, qint64 id, const RecordKey& opened, RecordKey& saved)
{
    T w(parent);
    w.FID = id;
    if (int* n = w.NumberFieldOf())
        *n = opened.number;
    w.FRNO = opened.rno;
    if (w.exec() != QDialog::Accepted)
        return w.RefusedAsChanged() ? EditorOutcome::RefusedAsChanged : EditorOutcome::Closed;
    saved.number = w.NumberFieldOf() ? *w.NumberFieldOf() : 0;
    saved.rno = w.FRNO;
    return EditorOutcome::Saved;
}
