#pragma once
#include "PgToolFormU.h"
#include "SafeRestore.h"

// Loads a backup file back with PostgreSQL's restore program, replacing the
// system's data only once the whole file has loaded. Before anything runs it
// says which database the file was taken of and when, and asks once more
// when that is not the database being replaced.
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
    void Report(const SafeRestore::Outcome& o);
};
