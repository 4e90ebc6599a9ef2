#pragma once
#include "FrmOBaseU.h"
#include "RecordCsv.h"

class QCheckBox;
class QPushButton;
class TNumberEdit;

// Exports the allergy or device records of one patient or of all; the two
// windows differ only in their texts and the file they write.
class TFrmOutCsvRecord : public TFrmOBase {
    Q_OBJECT
public:
    TFrmOutCsvRecord(RecordCsvKind kind, QWidget* parent);

    RecordCsvFilter Filter() const;
    void bbtnIdSrcClick();
    void bbtnCSVClick();

    TNumberEdit* nedtID;
    QPushButton* bbtnIdSrc;
    QCheckBox* cbDispDel;
    QPushButton* bbtnCSV;
    QPushButton* bbtnClose;

private:
    RecordCsvKind m_kind;
};

class TFrmOutCsvAle : public TFrmOutCsvRecord {
    Q_OBJECT
public:
    explicit TFrmOutCsvAle(QWidget* parent = nullptr) : TFrmOutCsvRecord(RecordCsvKind::Allergy, parent) { }
};

class TFrmOutCsvDev : public TFrmOutCsvRecord {
    Q_OBJECT
public:
    explicit TFrmOutCsvDev(QWidget* parent = nullptr) : TFrmOutCsvRecord(RecordCsvKind::Device, parent) { }
};
