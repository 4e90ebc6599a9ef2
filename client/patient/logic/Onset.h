#pragma once
#include <QString>

// Onset time of a disease or an allergy (HJIKI): eight characters yyyymmdd
// with "00" for an unknown month or day, "00000000" when the onset is not
// known at all, and empty when none was given.
struct OnsetInput {
    bool unknown = false; // 発生時期不詳
    int year = 0; // 0 when empty
    int month = -1; // -1 nothing chosen, 0 "頃", 1..12
    int day = -1; // -1 nothing chosen, 0 "頃", 1..31
    bool operator==(const OnsetInput&) const = default;
};

namespace Onset {
inline constexpr const char* kUnknown = "00000000";

// The stored text of the inputs.
QString Encode(const OnsetInput& in);
// The inputs of a stored text. An unknown onset leaves year, month and day as
// given in `current`, as the window leaves its inputs untouched then.
OnsetInput Decode(const QString& stored, const OnsetInput& current = {});
// The list text: 不明, 2020年頃, 2020年05月頃, 2020年05月03日, or empty.
QString Text(const QString& stored);
// The same text computed by the server for a column of a list query.
QString TextSql(const QString& qualifiedColumn);
// The stored text read as a number, for comparing with an end date
// (unknown parts count as zeros; empty and unknown are 0).
qint64 Number(const QString& stored);

enum class Fault { None, Year, Month, Day, NotADate };
// The input checks in their order; skipped entirely for an unknown onset.
Fault Check(const OnsetInput& in);
QString FaultMessage(Fault f);
}
