#pragma once
#include "BackupChecks.h"
#include "FrmOBaseU.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// What the backup and restore windows share: the connection fields, the
// program path, the server-version box, the button strip, and the output of
// the running program. While a program runs the run button is disabled and
// the window refuses to close.
class TFrmPgTool : public TFrmOBase {
    Q_OBJECT
public:
    QLineEdit* edtServer;
    QLineEdit* edtDb;
    QLineEdit* edtPort;
    QLineEdit* edtUser;
    QLineEdit* edtPass;
    QLineEdit* edtExePath;
    QToolButton* epbExePath;
    QCheckBox* cbPostVer;
    QPushButton* bbtnParamSave;
    QPushButton* bbtnBackUp;
    QPushButton* bbtnClose;
    QPlainTextEdit* memLog;

    bool Running() const { return m_running; }
    void bbtnParamSaveClick();

protected:
    // `program` is "pg_dump" or "pg_restore".
    TFrmPgTool(const QString& title, const QString& program, BackupSettingsStore::Window window, QWidget* parent);
    // The rows of one window go here, between the program path and the box.
    QGridLayout* Form() const { return m_form; }
    void AddPathRow(const QString& note, QLineEdit* edit, QToolButton* button);
    // Ends the layout below the window's own rows, then fills the fields from
    // koru.ini, proposing the program when none is set.
    void FinishForm();
    BackupSettings FieldValues() const;
    virtual QString ProgramPath(const BackupSettings& s) const = 0;
    // Puts the window's own fields (the program, the output folder) into `s`.
    virtual void TakeOwnFields(BackupSettings& s) const = 0;
    // Moves the focus to the field of a failed check and shows its message.
    void ReportFault(const FieldFault& f);
    virtual QWidget* FieldWidget(BackupField field) const;
    // The password file entry of the fields; false (after saying so) when the
    // file cannot be written.
    bool WritePassword(const BackupSettings& s);
    void SetRunning(bool running);
    void AppendOutput(const QString& text);
    bool CanClose() override;

private:
    void PickProgram();
    QString m_program;
    BackupSettingsStore::Window m_window;
    QGridLayout* m_form;
    int m_rows = 0;
    bool m_running = false;
};

// The last lines of a program's output, where it states why it failed.
QString ErrorTail(const QString& output);
