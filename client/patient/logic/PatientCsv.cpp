/*
 * Reads the patients to export and lays them out as a CSV file. ReadExportRows turns query rows
 * into records, PatientCsvLine turns a record into fields, and PatientCsvFile sets the header
 * above the lines. Titles and fields are matched by position alone, so a column added to header()
 * needs the same place in PatientCsvLine.
 */
#include "PatientCsv.h"
#include "CommonU.h"
#include "Cp932.h"
#include "CsvU.h"
#include "KoruQuery.h"
#include "PatientSearch.h"
#include "TextLiteral.h"

#include <QStringList>

namespace {

QString sexText(int sex)
{
    switch (sex) {
    case 0:
        return S("男性");
    case 1:
        return S("女性");
    default:
        return S("不明");
    }
}

QStringList header()
{
    const QStringList titles = {S("患者ID"), S("かな"), S("氏名"), S("生年月日"), S("性別"), S("郵便番号"), S("住所１"),
        S("住所２"), S("電話番号"), S("携帯番号"), S("FAX"), S("MAIL"), S("備考")};
    QStringList out;
    for (const QString& t : titles)
        out << CsvQuoted(t);
    return out;
}
}

QVector<TPatient> ReadExportRows(const PatientExportCondition& c)
{
    TKoruQuery q;
    BuildPatientExportQuery(q, c);
    QVector<TPatient> rows;
    // The limits count bytes of code page 932, where a kanji takes two: a name of 50 bytes holds
    // 25 kanji.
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

// Every stored text is escaped: a quote or line break written as stored in
// a telephone number would break the record for every reader of the file.
QStringList PatientCsvLine(const TPatient& p)
{
    // Thirteen fields in the order of the thirteen titles in header().
    return {
        QString::number(p.id),
        CsvEscaped(p.kana),
        CsvEscaped(p.name),
        DateText(p.birth),
        CsvQuoted(sexText(p.sex)),
        CsvEscaped(p.post),
        CsvEscaped(p.adr1),
        CsvEscaped(p.adr2),
        CsvEscaped(p.tel),
        CsvEscaped(p.keitai),
        CsvEscaped(p.fax),
        CsvEscaped(p.mail),
        CsvEscaped(p.biko),
    };
}

TCsvFile PatientCsvFile(const QVector<TPatient>& rows, const std::function<bool(qint64 done)>& going)
{
    // How many records between two reports to `going`.
    constexpr qint64 kReportEvery = 1000;
    TCsvFile csv;
    csv.AddRow(header());
    qint64 done = 0;
    for (const TPatient& p : rows) {
        csv.AddRow(PatientCsvLine(p), S("患者ID ") + QString::number(p.id));
        // Counting first puts the reports after rows 1000, 2000 and so on; 2500 rows give two
        // reports, and fewer than 1000 give none, so such a run cannot be stopped. The row just
        // counted is already in the file when the loop breaks.
        if (++done % kReportEvery == 0 && going && !going(done))
            break;
    }
    return csv;
}
