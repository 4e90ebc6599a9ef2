/*
 * Builds the lines of the allergy and device CSV files and reads the rows behind them. Read
 * queries one of the two tables and returns the rows as records, and Line turns one record into
 * fields. HeaderLines gives the title, the conditions and the column names. Both kinds share the
 * code, which branches only where the table or the middle columns differ.
 */
#include "RecordCsv.h"
#include "CommonU.h"
#include "CsvU.h"
#include "KoruQuery.h"
#include "Onset.h"
#include "TextLiteral.h"

namespace {
// Must keep the order in which Line adds its fields: four for the patient and the number, seven
// for the allergy, then eight for comment, deletion and registration, 19 in all.
const char* const kAllergyColumns[] = {"患者番号", "患者フリガナ", "患者氏名", "管理連番", "アレルギー不適応反応", "登録日",
    "対象食品・薬品", "反応", "発生時期", "本人・家族確認", "医療従事者確認", "コメント", "削除", "登録日時", "登録者ID",
    "登録者名", "削除日時", "削除者ID", "削除者名"};
// Same first four and last eight names as the allergy table with two in between, so 14 fields.
const char* const kDeviceColumns[] = {"患者番号", "患者フリガナ", "患者氏名", "管理連番", "装着日", "デバイス", "コメント",
    "削除", "登録日時", "登録者ID", "登録者名", "削除日時", "削除者ID", "削除者名"};

// Dates before 1900 stand for no time and give an empty field, as an invalid time does.
QString TimeField(const QDateTime& t)
{
    return t.isValid() && t.date().year() >= 1900 ? t.toString(S("yyyy/MM/dd hh:mm:ss")) : QString();
}

// Codes outside 0 to 2 give an empty text. Read relies on this when it sets -1 for a NULL column,
// so that NULL is not shown as なし.
QString ReactionText(int hkbn)
{
    switch (hkbn) {
    case 0:
        return S("なし");
    case 1:
        return S("あり");
    case 2:
        return S("不詳");
    default:
        return QString();
    }
}

QString Confirmed(int flag) { return CsvQuoted(flag != 0 ? S("〇") : QString()); }
}

namespace RecordCsv {

QString Title(RecordCsvKind kind)
{
    return kind == RecordCsvKind::Allergy ? S("患者アレルギー情報CSV") : S("患者デバイス情報CSV");
}

QString FileName(RecordCsvKind kind) { return Title(kind) + S(".csv"); }

QVector<QStringList> HeaderLines(RecordCsvKind kind, const RecordCsvFilter& f)
{
    QVector<QStringList> lines;
    lines << QStringList{CsvQuoted(Title(kind))};
    lines << QStringList{CsvQuoted(S("患者ID")), f.id > 0 ? QString::number(f.id) : CsvQuoted(S("全て"))};
    lines << QStringList{CsvQuoted(S("削除済")), CsvQuoted(f.withDeleted ? S("対象") : S("除外"))};
    QStringList columns;
    if (kind == RecordCsvKind::Allergy) {
        for (const char* c : kAllergyColumns)
            columns << CsvQuoted(S(c));
    } else {
        for (const char* c : kDeviceColumns)
            columns << CsvQuoted(S(c));
    }
    lines << columns;
    return lines;
}

QStringList Line(RecordCsvKind kind, const TrecCsvRecord& r)
{
    QStringList out;
    // Numbers and dates go in bare and texts quoted.
    out << QString::number(r.ID) << CsvQuoted(r.KNJKANA) << CsvQuoted(r.KNJNM) << QString::number(r.RNO);
    if (kind == RecordCsvKind::Allergy) {
        out << CsvQuoted(ReactionText(r.HKBN)) << DateText(r.ADDDTE) << CsvQuoted(r.ALLEHIN) << CsvQuoted(r.HANNOU)
            << CsvQuoted(Onset::Text(r.HJIKI)) << Confirmed(r.KAFAMY) << Confirmed(r.KAHOSP);
    } else {
        out << DateText(r.ADDDTE) << CsvQuoted(r.DEVICE);
    }
    out << CsvQuoted(CsvField(r.COMM, S("\\n"))) << CsvQuoted(r.DELKBN != 0 ? S("削除済") : QString()) << TimeField(r.INSDTM)
        << CsvQuoted(r.INSUSERID) << CsvQuoted(r.INSUSERNM);
    // The deletion fields are shown only for a deleted row, whatever the record holds in them. The
    // other branch adds three empty fields so that the line keeps its length.
    if (r.DELKBN != 0)
        out << TimeField(r.DELDTM) << CsvQuoted(r.DELUSERID) << CsvQuoted(r.DELUSERNM);
    else
        out << QString() << S("\"\"") << S("\"\"");
    return out;
}

QVector<TrecCsvRecord> Read(RecordCsvKind kind, const RecordCsvFilter& f)
{
    const bool allergy = kind == RecordCsvKind::Allergy;
    TKoruQuery q;
    q.Add(S("SELECT R.*, K.\"KNJKANA\", K.\"KNJNAME\", UI.\"USERNM\" AS \"INSUSERNM\", UD.\"USERNM\" AS \"DELUSERNM\""));
    q.Add(allergy ? S("FROM \"KORU\".\"M_ALLERGY\" R") : S("FROM \"KORU\".\"M_DEVICE\" R"));
    // The tests on K belong in the join. In the WHERE clause they would drop the records of
    // patients without a current row, which now stay with an empty name.
    q.Add(S("LEFT JOIN \"KORU\".\"M_KANJA\" K ON K.\"ID\" = R.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
    q.Add(S("LEFT JOIN \"KORU\".\"M_USER\" UI ON UI.\"USERID\" = R.\"INSUSERID\""));
    q.Add(S("LEFT JOIN \"KORU\".\"M_USER\" UD ON UD.\"USERID\" = R.\"DELUSERID\""));
    q.Add(S("WHERE R.\"ID\" > 0"));
    if (!f.withDeleted)
        q.Add(S(" AND R.\"DELKBN\" = 0"));
    // The condition and its parameter are added together, so the SQL never names an :ID that is
    // not bound.
    if (f.id > 0) {
        q.Add(S(" AND R.\"ID\" = :ID"));
        q.ParamInt64(S("ID"), f.id);
    }
    q.Add(S("ORDER BY R.\"ID\", R.\"RNO\""));
    QVector<TrecCsvRecord> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        TrecCsvRecord r;
        r.ID = q.AsInt64(S("ID"));
        r.RNO = q.AsInteger(S("RNO"));
        r.KNJKANA = q.AsString(S("KNJKANA"));
        r.KNJNM = q.AsString(S("KNJNAME"));
        r.ADDDTE = q.AsDate(S("ADDDTE"));
        r.COMM = q.AsString(S("COMM"));
        r.DELKBN = q.AsInteger(S("DELKBN"));
        r.INSDTM = q.AsDateTime(S("INSDTM"));
        r.INSUSERID = q.AsString(S("INSUSERID"));
        r.INSUSERNM = q.AsString(S("INSUSERNM"));
        r.DELDTM = q.AsDateTime(S("DELDTM"));
        r.DELUSERID = q.AsString(S("DELUSERID"));
        r.DELUSERNM = q.AsString(S("DELUSERNM"));
        if (allergy) {
            // NULL must stay apart from 0, which Line prints as なし.
            r.HKBN = q.IsNull(S("HKBN")) ? -1 : q.AsInteger(S("HKBN"));
            r.ALLEHIN = q.AsString(S("ALLEHIN"));
            r.HANNOU = q.AsString(S("HANNOU"));
            r.HJIKI = q.AsString(S("HJIKI"));
            r.KAFAMY = q.AsInteger(S("KAFAMY"));
            r.KAHOSP = q.AsInteger(S("KAHOSP"));
        } else {
            r.DEVICE = q.AsString(S("DEVICE"));
        }
        rows << r;
    }
    return rows;
}
}
