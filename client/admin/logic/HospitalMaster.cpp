/*
 * Reads and writes the hospital's record in M_HOSP and its single settings in M_SYSTEM. The
 * namespaces for the institution code, the zone, the code system and the completion report are
 * thin layers over SystemSetting, each with its own codes and captions. Storing deletes the old
 * row and inserts a new one, and a missing row stands for an empty or default value. The Write
 * functions do not validate, so callers test the input beforehand.
 */
#include "HospitalMaster.h"
#include "KoruQuery.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace HospitalStore {

std::optional<HospitalValues> Read()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"HOSPNO\", \"HOSPNM\", \"HOSPKANA\", \"POSTCD\", \"HOSPADR\", \"TEL\", \"FAX\", \"BIKO\""));
    // The lowest number wins, so the choice does not depend on the order of storage if the table
    // holds several rows.
    q.Add(QStringLiteral("FROM \"KORU\".\"M_HOSP\" ORDER BY \"HOSPNO\" LIMIT 1"));
    q.Open();
    if (q.Eof())
        return std::nullopt;
    HospitalValues v;
    v.number = q.AsInteger(QStringLiteral("HOSPNO"));
    v.name = q.AsString(QStringLiteral("HOSPNM"));
    v.kana = q.AsString(QStringLiteral("HOSPKANA"));
    v.postCode = q.AsString(QStringLiteral("POSTCD"));
    v.address = q.AsString(QStringLiteral("HOSPADR"));
    v.tel = q.AsString(QStringLiteral("TEL"));
    v.fax = q.AsString(QStringLiteral("FAX"));
    v.note = q.AsString(QStringLiteral("BIKO"));
    return v;
}

void Replace(const HospitalValues& v)
{
    TKoruQuery d;
    // There is no condition on HOSPNO, so a record saved under a changed number leaves no old row
    // behind.
    d.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_HOSP\""));
    d.ExecSQL();
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" (\"HOSPNO\", \"HOSPNM\", \"HOSPKANA\", \"POSTCD\", \"HOSPADR\","));
    q.Add(QStringLiteral(" \"TEL\", \"FAX\", \"BIKO\")"));
    q.Add(QStringLiteral("VALUES (:HOSPNO, :HOSPNM, :HOSPKANA, :POSTCD, :HOSPADR, :TEL, :FAX, :BIKO)"));
    q.ParamInt(QStringLiteral("HOSPNO"), v.number);
    q.ParamStr(QStringLiteral("HOSPNM"), v.name, 128);
    q.ParamStr(QStringLiteral("HOSPKANA"), v.kana, 128);
    q.ParamStr(QStringLiteral("POSTCD"), v.postCode, 12);
    q.ParamStr(QStringLiteral("HOSPADR"), v.address, 128);
    q.ParamStr(QStringLiteral("TEL"), v.tel, 48);
    q.ParamStr(QStringLiteral("FAX"), v.fax, 48);
    q.ParamStr(QStringLiteral("BIKO"), v.note, 128);
    q.ExecSQL();
}

}

namespace SystemSetting {

QString Read(int code)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"STR1\" FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = :CODE"));
    q.ParamInt(QStringLiteral("CODE"), code);
    q.Open();
    return q.Eof() ? QString() : q.AsString(QStringLiteral("STR1"));
}

void Write(int code, const QString& value, const QString& caption)
{
    TKoruQuery d;
    d.Add(QStringLiteral("DELETE FROM \"KORU\".\"M_SYSTEM\" WHERE \"CODE\" = :CODE"));
    d.ParamInt(QStringLiteral("CODE"), code);
    d.ExecSQL();
    // The old row is already gone at this point, so an empty value ends with no row, which Read
    // gives back as an empty text.
    if (value.isEmpty())
        return;
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_SYSTEM\" (\"CODE\", \"STR1\", \"STR2\") VALUES (:CODE, :STR1, :STR2)"));
    q.ParamInt(QStringLiteral("CODE"), code);
    q.ParamStr(QStringLiteral("STR1"), value, 255);
    q.ParamStr(QStringLiteral("STR2"), caption, 255);
    q.ExecSQL();
}

}

namespace InstitutionCode {

bool IsValid(const QString& code)
{
    // For example, 1312345678 passes as 13, 1 and 2345678, while 5012345678 fails on its first
    // digit and a code with hyphens fails too.
    static const QRegularExpression re(QStringLiteral("^[0-4][0-9][1-3][0-9]{7}$"));
    return re.match(code).hasMatch();
}

QString Read() { return SystemSetting::Read(kSystemCode); }

void Write(const QString& code) { SystemSetting::Write(kSystemCode, code, Caption); }

}

namespace HospitalZone {

bool IsKnown(const QString& id)
{
    // The local test comes first and spares the query when the id is empty or unknown to this
    // machine.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id.toLatin1()))
        return false;
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COUNT(*) AS N FROM PG_TIMEZONE_NAMES WHERE \"name\" = :TZ"));
    q.ParamStr(QStringLiteral("TZ"), id, 64);
    q.Open();
    return q.AsInteger(QStringLiteral("N")) > 0;
}

QString Read()
{
    const QString stored = SystemSetting::Read(kSystemCode).trimmed();
    return stored.isEmpty() ? QString::fromLatin1(HospitalZoneSetting::Default) : stored;
}

void Write(const QString& id)
{
    // The default becomes an empty text, so its row is removed and Read falls back to the
    // constant. A hospital without a row therefore follows the constant if it is ever changed.
    SystemSetting::Write(kSystemCode, id == QLatin1String(HospitalZoneSetting::Default) ? QString() : id, Caption);
}

}

namespace LocalCodeSystem {

bool IsValid(const QString& uri)
{
    // An absolute URL of the hospital's web domain, or an OID it was given.
    static const QRegularExpression re(
        QStringLiteral("^(https?://[A-Za-z0-9.-]+\\.[A-Za-z]{2,}(:[0-9]{1,5})?(/[A-Za-z0-9._~!$&'()*+,;=:@%/-]*)?"
                       "|urn:oid:[0-2](\\.(0|[1-9][0-9]*))+)$"));
    // The length limit equals the 255 that SystemSetting::Write passes for STR1. In the OID form,
    // urn:oid:1.2.392 passes, but urn:oid:1 lacks a second part and urn:oid:1.02 has a leading
    // zero, so both fail.
    return uri.size() <= 255 && re.match(uri).hasMatch();
}

QString Read() { return SystemSetting::Read(kSystemCode).trimmed(); }

void Write(const QString& uri) { SystemSetting::Write(kSystemCode, uri, Caption); }

}

namespace CompletionSetting {

bool IsValidLimit(int days) { return days >= 1 && days <= 365; }

bool IsValidTarget(int percent) { return percent >= 1 && percent <= 100; }

namespace {
// A missing, non-numeric or out-of-range text gives the fallback. For the limit, a stored 30 reads
// as 30, but 400 fails the check and reads as 14.
int ReadNumber(int code, bool (*valid)(int), int fallback)
{
    bool ok = false;
    const int v = SystemSetting::Read(code).trimmed().toInt(&ok);
    return ok && valid(v) ? v : fallback;
}

// The empty text makes SystemSetting::Write remove the row: a limit of 14 leaves none, while 30 is
// stored as "30".
QString StoredNumber(int value, int fallback) { return value == fallback ? QString() : QString::number(value); }
}

int ReadLimit() { return ReadNumber(kLimitCode, IsValidLimit, kDefaultLimit); }

int ReadTarget() { return ReadNumber(kTargetCode, IsValidTarget, kDefaultTarget); }

void Write(int limitDays, int targetPercent)
{
    SystemSetting::Write(kLimitCode, StoredNumber(limitDays, kDefaultLimit), LimitCaption);
    SystemSetting::Write(kTargetCode, StoredNumber(targetPercent, kDefaultTarget), TargetCaption);
}

}

HospitalValues PrintoutHospital()
{
    HospitalValues v = HospitalStore::Read().value_or(HospitalValues());
    // The loop goes over pointers so that trimming changes the members of v themselves.
    // HospitalStore::Read leaves the texts untrimmed.
    for (QString* s : {&v.name, &v.kana, &v.postCode, &v.address, &v.tel, &v.fax, &v.note})
        *s = s->trimmed();
    return v;
}
