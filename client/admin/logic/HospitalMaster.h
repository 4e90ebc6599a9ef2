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

// The facility lines of the summary printout: the first record's texts,
// trimmed; all empty when there is none.
HospitalValues PrintoutHospital();
