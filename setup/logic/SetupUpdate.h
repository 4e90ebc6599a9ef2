#pragma once
#include <QString>

class SetupObserver;

// The database setup and update of KoruSetup, without any window: connect,
// schema and missing tables, the first administrator, both masters, the
// departments of the nursing-care system and the patient-link row.
namespace SetupUpdate {

// The administrator's password must be typeable at the login, which takes at
// most this many characters.
inline constexpr int kAdminPasswordMaxLength = 10;

enum class Outcome {
    Done,
    NoDataSource, // nothing typed as the data source name
    NoAdminPassword, // an administrator must be created and no usable password was given
    NoClientPassword, // the client's role must be created and no usable password was given
    BadClientRole, // the name given for the client's role cannot serve as one
    Failed, // any other failure, already reported to the observer
};

// The database role the client workstations connect as (koru.ini
// "KORUDB"/"DBUSER"). Its password may be empty when the role exists: it then
// keeps the one it has.
struct ClientRole {
    QString name;
    QString password;
};

// Opens ADOCPOST by data source name (trimmed) as the owner "postgres"
// unless it is open already. The password may be empty: the data source's own
// credentials apply then.
Outcome Connect(const QString& dataSource, const QString& password, SetupObserver& ui);

// Runs every step of the update on the open connection. `adminPassword` is
// used only when no maintenance user exists.
Outcome Run(const QString& adminPassword, const ClientRole& client, SetupObserver& ui);

// The steps, each usable on its own (tests, benchmark). Each throws DbError.
void CreateSchema();
bool PavoExists();
// Widens M_USER.PASSW to its defined width when an older database has it
// narrower; the only change ever made to an existing table.
void WidenPasswordColumn();
// Creates or updates the client's role and gives it its rights.
// Whether a standby server streams from this one and commits wait for it
// (synchronous), as one line for the operator. Throws DbError.
QString StandbyState();

Outcome SetUpClientRole(const ClientRole& client, SetupObserver& ui);
// Sets a new password for the existing client's role and changes nothing
// else: what the administrator does when the workstations' password is lost
// or refused. The password is required.
Outcome ResetClientPassword(const ClientRole& client, SetupObserver& ui);
// True when M_USER has a maintenance user.
bool MaintenanceUserExists();
// Replaces any "admin" row by the first administrator, in one transaction.
void CreateFirstAdministrator(const QString& password);
bool DepartmentsEmpty();
// Copies PAVO's departments into M_KA, in one transaction.
void CopyDepartments();
// Brings every patient's kana reading into the form the client stores and
// searches (half-width katakana, spaces normalised), in one transaction;
// returns how many rows changed. A second run changes nothing.
int NormalisePatientKana();
// Records the patient-link setting (M_SYSTEM code 10) when it is missing.
void RecordPatientLink();

// Messages of the tool.
namespace Text {
inline const QString Confirm = QStringLiteral("実行します。よろしいですか？");
inline const QString Success = QStringLiteral("正常に終了しました。");
// The step that says whether a standby server keeps the saves too.
inline const QString StandbyPrefix = QStringLiteral("スタンバイサーバー：");
inline const QString NoDataSource = QStringLiteral("データソース名が入力されていません。");
inline const QString CannotConnect = QStringLiteral("データベースに接続できません。\r\nデータソースを確認してください。");
inline const QString TableFailed = QStringLiteral("テーブル作成に失敗しました。");
inline const QString TableMismatch = QStringLiteral("テーブルの列が定義と一致しません。");
inline const QString NoClientPassword = QStringLiteral("クライアント用DBパスワードが入力されていません。");
inline const QString ClientPasswordUnusable
    = QStringLiteral("クライアント用DBパスワードは半角の英数字・記号128文字以内で入力してください。");
inline const QString BadClientRole = QStringLiteral("クライアント用DBユーザーには使用できない名前です。");
inline const QString DefaultPrivilegesRemoved
    = QStringLiteral("クライアント用DBユーザー %1 が設定していた既定の権限（ALTER DEFAULT PRIVILEGES）を削除しました。");
inline const QString NoClientRole = QStringLiteral("クライアント用DBユーザー %1 がありません。実行で作成してください。");
inline const QString ClientPasswordReset = QStringLiteral("クライアント用DBユーザー %1 のパスワードを再設定しました。\r\n"
                                                          "各端末では次回の起動時に新しいパスワードを入力してください。");
inline const QString ConfirmPasswordReset
    = QStringLiteral("クライアント用DBユーザー %1 のパスワードを再設定します。よろしいですか？");
inline const QString ClientRoleFailed = QStringLiteral("クライアント用DBユーザーの更新に失敗しました。");
inline const QString UserFailed = QStringLiteral("初期利用者更新に失敗しました。");
inline const QString NoAdminPassword = QStringLiteral("初期管理者のパスワードが入力されていません。");
inline const QString AdminPasswordTooLong = QStringLiteral("初期管理者のパスワードは10文字以内で入力してください。");
inline const QString PatientKanaFailed = QStringLiteral("患者マスタ更新に失敗しました。");
inline const QString DiseaseFailed = QStringLiteral("病名マスタ更新に失敗しました。");
inline const QString ProcedureFailed = QStringLiteral("手術・処置名称マスタ更新に失敗しました。");
inline const QString AskDepartments = QStringLiteral("看護必要度システムから診療科情報を取り込みますか？");
inline const QString DepartmentsFailed = QStringLiteral("診療科更新に失敗しました。");
}
}
