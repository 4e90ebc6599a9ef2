#pragma once
#include "PgToolFormU.h"

// Loads a backup file back with PostgreSQL's restore program, replacing the
// system's data only once the whole file has loaded.
class TFrmRestore : public TFrmPgTool {
    Q_OBJECT
public:
    explicit TFrmRestore(QWidget* parent = nullptr);

    void bbtnBackUpClick();

    QLineEdit* edtBackFile;
    QToolButton* SpeedButton1;

protected:
    QString ProgramPath(const BackupSettings& s) const override { return s.pgRestore; }
    void TakeOwnFields(BackupSettings& s) const override;
    QWidget* FieldWidget(BackupField field) const override;

private:
    void PickFile();
};
