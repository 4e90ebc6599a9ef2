#include "PatientCsv.h"
#include "CommonU.h"
#include "Cp932.h"
#include "KoruQuery.h"
#include "PatientSearch.h"

#include <QStringList>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A free text for a quoted field: every kind of line break counts as one,
// so a stored LF alone cannot break the record either.
QString escaped(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return quoted(CsvEscape(t));
}

QString sexText(int sex)
{
    switch (sex) {
    case 0: return S("男性");
    case 1: return S("女性");
    default: return S("不明");
    }
}
}

QVector<TPatient> ReadExportRows(const PatientExportCondition& c)
{
    TKoruQuery q;
    BuildPatientExportQuery(q, c);
    QVector<TPatient> rows;
    auto cut = [&q](const char* field, int bytes) { return Cp932::LeftBytes(q.AsString(S(field)), bytes); };
    for (q.Open(); !q.Eof(); q.Next()) {
        TPatient p;
        p.id = q.AsInt64(S("ID"));
        p.kana = cut("KNJKANA", 50);
        p.name = cut("KNJNAME", 50);
        p.sex = q.AsInteger(S("SEX"));
        p.birth = q.AsDate(S("BIRTH"));
        p.post = cut("POSTCD", 10);
        p.adr1 = cut("ADR1", 60);
        p.adr2 = cut("ADR2", 60);
        p.tel = cut("TEL", 20);
        p.keitai = cut("KEITAI", 20);
        p.fax = cut("FAX", 20);
        p.mail = cut("MAIL", 50);
        p.biko = cut("BIKO", 100);
        rows << p;
    }
    return rows;
}

QString PatientCsvHeader()
{
    const QStringList titles = {S("患者ID"), S("かな"), S("氏名"), S("生年月日"), S("性別"), S("郵便番号"),
                                S("住所１"), S("住所２"), S("電話番号"), S("携帯番号"), S("FAX"), S("MAIL"),
                                S("備考")};
    QStringList out;
    for (const QString& t : titles)
        out << quoted(t);
    return out.join(QLatin1Char(','));
}

// Every quoted field is escaped: a quote or line break written as stored in
// a telephone number would break the record for every reader of the file.
QString PatientCsvLine(const TPatient& p)
{
    const QStringList fields = {
        QString::number(p.id),
        escaped(p.kana),
        escaped(p.name),
        DateText(p.birth),
        quoted(sexText(p.sex)),
        escaped(p.post),
        escaped(p.adr1),
        escaped(p.adr2),
        escaped(p.tel),
        escaped(p.keitai),
        escaped(p.fax),
        escaped(p.mail),
        escaped(p.biko),
    };
    return fields.join(QLatin1Char(','));
}
