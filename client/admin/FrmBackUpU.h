/*
 * Declares the backup window, which gives the shared tool form its program path, output field and
 * field lookup, and handles the dump run itself.
 */
#pragma once
#include "PgToolFormU.h"

// Used here only by reference, so the full type is not needed.
struct ChildResult;

// Saves the whole database to a file with PostgreSQL's dump program.
class TFrmBackUp : public TFrmPgTool {
    Q_OBJECT
public:
    explicit TFrmBackUp(QWidget* parent = nullptr);

    void bbtnBackUpClick();

    QLineEdit* edtOutPath;
    QToolButton* spbOutPath;

protected:
    QString ProgramPath(const BackupSettings& s) const override { return s.pgDump; }
    void TakeOwnFields(BackupSettings& s) const override;
    QWidget* FieldWidget(BackupField field) const override;

private:
    void PickFolder();
    void ReportRun(const ChildResult& r, const QString& file);
};
