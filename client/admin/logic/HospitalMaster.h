#pragma once
#include "UntDM.h"

#include <QString>
#include <optional>

// The hospital record printed on every summary.
struct HospitalValues {
    int number = 0;
    QString name;
    QString kana;
    QString postCode;
    QString address;
    QString tel;
    QString fax;
    QString note;
};

namespace HospitalStore {
// The stored record as typed; nullopt when there is none.
std::optional<HospitalValues> Read();
// Replaces the whole table by this one row (run it inside a transaction).
void Replace(const HospitalValues& v);
}

// One value of M_SYSTEM, read and written by code.
namespace SystemSetting {
// The stored text as typed; empty when none is stored.
QString Read(int code);
// Stores the text with its caption, or removes the setting for an empty one
// (run it inside a transaction).
void Write(int code, const QString& value, const QString& caption);
}

// The hospital's ten-digit medical institution code (保険医療機関コード:
// prefecture 2 digits, kind 1-3, number 7), which the documents sent to
// other institutions carry. HOSPNO is too small for it, so it is kept as a
// system setting.
namespace InstitutionCode {
inline constexpr int kSystemCode = 20;
inline const QString Caption = QStringLiteral("保険医療機関コード");
bool IsValid(const QString& code);
// The stored code as typed; empty when none is stored.
QString Read();
// Stores the code, or removes the setting for an empty one (run it inside a
// transaction).
void Write(const QString& code);
}

// The zone the hospital's calendar days belong to (an IANA name such as
// Asia/Tokyo); see TdmMAIN::HospitalZone.
namespace HospitalZone {
inline constexpr int kSystemCode = HospitalZoneSetting::kSystemCode;
inline const QString Caption = QStringLiteral("タイムゾーン");
// Whether both this machine and the server know the zone. Throws DbError.
bool IsKnown(const QString& id);
// The stored zone; the default when none is stored.
QString Read();
// Stores the zone; the default is stored as no setting.
void Write(const QString& id);
}

// The code system URI under which the fee schedule's K codes of the
// hospital's operations travel in documents sent to other institutions: the
// guide has no system for them, so it is one of the hospital's own (a URL
// under its domain or an urn:oid it was given). Empty: none is kept, and the
// documents carry the operations by name only.
namespace LocalCodeSystem {
inline constexpr int kSystemCode = 22;
inline const QString Caption = QStringLiteral("手術Kコード体系URI");
bool IsValid(const QString& uri);
QString Read();
void Write(const QString& uri);
}

// The limit and the target of the summary completion report
// (退院サマリ作成状況): days after discharge within which a summary counts as completed in
// time, and the share in time the hospital aims at.
namespace CompletionSetting {
inline constexpr int kLimitCode = 23;
inline constexpr int kTargetCode = 24;
inline const QString LimitCaption = QStringLiteral("サマリ作成期限日数");
inline const QString TargetCaption = QStringLiteral("サマリ期限内作成目標(%)");
inline constexpr int kDefaultLimit = 14;
inline constexpr int kDefaultTarget = 90;
// 1 to 365 days; 1 to 100 percent.
bool IsValidLimit(int days);
bool IsValidTarget(int percent);
// The stored values; the defaults for a value not stored or not valid.
int ReadLimit();
int ReadTarget();
// Stores both; a default is stored as no setting (run it inside a transaction).
void Write(int limitDays, int targetPercent);
}

// The facility lines of the summary printout: the first record's texts,
// trimmed; all empty when there is none.
HospitalValues PrintoutHospital();
