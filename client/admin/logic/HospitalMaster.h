#pragma once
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

// The facility lines of the summary printout: the first record's texts,
// trimmed; all empty when there is none.
HospitalValues PrintoutHospital();
