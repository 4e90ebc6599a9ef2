#pragma once
#include "FrmOBaseU.h"
#include "PatientImport.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Loads patients in bulk from a CSV file another system wrote: each patient
// field is mapped to a column of the file, failing rows are logged and
// skipped, the rest written in one transaction as new patient versions.
class TFrmImpKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmImpKanja(QWidget* parent = nullptr);

    // Fills the thirteen lists from the first line of the file in edtPath;
    // false (with its message) when the file is empty or cannot be read.
    bool LoadMappingLists();
    bool CheckImport();
    // Reads, checks and writes the file (ImportPatientFile), keeps the
    // settings and reports; false when the file cannot be read or nothing
    // was written.
    bool RunImport();
    // The chosen entries of the lists.
    TImportMapping Mapping() const;

    void SpeedButton1Click();
    void edtPathExit();
    void bbtnUpdateClick();

    QString FstrPath;
    QStringList FstrlLog;

    QLineEdit* edtPath;
    QToolButton* SpeedButton1;
    std::array<QComboBox*, kImportFieldCount> cmbFld{};
    // The file's values for 男性 and 女性.
    QLineEdit* edtSexMale;
    QLineEdit* edtSexFemale;
    QCheckBox* cbHead;
    QCheckBox* cbUpd;
    QPushButton* bbtnUpdate;
    QPushButton* bbtnClose;

private:
    void BuildUi();
    void RestoreSettings();
    // Every list back to the single entry "対象項目無し".
    void ResetLists(const QStringList& columns = {});
};
