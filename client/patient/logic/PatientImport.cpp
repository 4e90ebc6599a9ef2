#include "PatientImport.h"
#include "CommonU.h"
#include "Cp932.h"
#include "CsvReadU.h"
#include "KoruQuery.h"
#include "StoredText.h"
#include "TextLiteral.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("IMPKANJA");

// One statement carries this many records; a file of a few tens of
// thousands of patients goes in one round trip.
constexpr int kRecordsPerStatement = 50000;

QString trimmed(const QString& text)
{
    return TrimLeading(TrimTrailing(text));
}

// The checks of one row, in their order; the first failure is the row's log line.
class RowChecker {
public:
    RowChecker(const TImportMapping& m, int row, const QStringList& fields) : m_map(m), m_row(row), m_fields(fields) {}

    QString Value(ImportField f) const
    {
        const int c = m_map[f];
        return c > 0 && c <= m_fields.size() ? trimmed(m_fields[c - 1]) : QString();
    }
    QString Line(const char* what) const { return QString::number(m_row) + S(what); }
    QString Line(const char* what, const QString& value) const
    {
        return Line(what) + value + QStringLiteral("）");
    }
    // An optional field longer than its column: the log line, else empty.
    QString TooLong(ImportField f, int maxChars, const char* what) const
    {
        if (m_map[f] == 0)
            return QString();
        const QString v = Value(f);
        return CharacterCount(v) > maxChars ? Line(what, v) : QString();
    }

private:
    const TImportMapping& m_map;
    int m_row;
    const QStringList& m_fields;
};

// Checks one row; fills `p` and returns an empty text when it passes.
QString CheckRow(const RowChecker& r, const TImportMapping& m, int fieldCount, TPatient* p)
{
    if (fieldCount < m.HighestColumn())
        return r.Line("件目の項目数が足りません。（", QString::number(fieldCount));
    const QString id = r.Value(ImportField::Id);
    if (!IsNumeric(id))
        return r.Line("件目の患者番号が数値ではありません。（", id);
    p->id = id.toInt();
    if (p->id < 1)
        return r.Line("件目の患者番号が1未満です。（", id);
    p->kana = r.Value(ImportField::Kana);
    if (m[ImportField::Kana] > 0 && CharacterCount(p->kana) > 50)
        return r.Line("件目のかなが長すぎます。（", p->kana);
    p->name = r.Value(ImportField::Name);
    if (p->name.isEmpty())
        return r.Line("件目の氏名が未入力です。");
    if (CharacterCount(p->name) > 50)
        return r.Line("件目の氏名名が長すぎます。（", p->name);
    const QString sex = r.Value(ImportField::Sex);
    if (sex != QLatin1String("0") && sex != QLatin1String("1"))
        return r.Line("件目の性別が0又は1ではありません。（", sex);
    p->sex = sex.toInt();
    const QString birth = r.Value(ImportField::Birth);
    if (birth.isEmpty())
        return r.Line("件目の生年月日が未入力です。");
    p->birth = ParseImportDate(birth);
    if (!p->birth.isValid())
        return r.Line("件目の生年月日が不正です。（", birth);
    struct Optional {
        ImportField field;
        int maxChars;
        int maxBytes;
        const char* log;
        QString TPatient::*text;
    };
    static const Optional optionals[] = {
        {ImportField::Post, 10, 10, "件目の郵便番号が長すぎます。（", &TPatient::post},
        {ImportField::Adr1, 60, 120, "件目の住所１が長すぎます。（", &TPatient::adr1},
        {ImportField::Adr2, 60, 120, "件目の住所２が長すぎます。（", &TPatient::adr2},
        {ImportField::Tel, 20, 20, "件目のTELが長すぎます。（", &TPatient::tel},
        {ImportField::Keitai, 20, 20, "件目の携帯番号が長すぎます。（", &TPatient::keitai},
        {ImportField::Fax, 20, 20, "件目のFAXが長すぎます。（", &TPatient::fax},
        {ImportField::Mail, 50, 50, "件目のMAILが長すぎます。（", &TPatient::mail},
        {ImportField::Biko, 128, 255, "件目の備考が長すぎます。（", &TPatient::biko},
    };
    for (const Optional& o : optionals) {
        const QString fault = r.TooLong(o.field, o.maxChars, o.log);
        if (!fault.isEmpty())
            return fault;
        // The file format keeps these texts to a byte length in code page
        // 932; the cut falls between characters, never inside one.
        p->*o.text = Cp932::LeftBytes(r.Value(o.field), o.maxBytes);
    }
    return QString();
}

QString key(int list)
{
    return QStringLiteral("FLD%1").arg(list);
}
}

int TImportMapping::HighestColumn() const
{
    return *std::max_element(column.begin(), column.end());
}

QDate ParseImportDate(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].isEmpty() || parts[1].size() > 2 || parts[2].isEmpty()
        || parts[2].size() > 2)
        return QDate();
    int ymd[3];
    for (int i = 0; i < 3; ++i) {
        for (const QChar c : parts[i])
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
        ymd[i] = parts[i].toInt();
    }
    return QDate(ymd[0], ymd[1], ymd[2]);
}

TImportRows ReadImportRows(const QStringList& lines, const TImportMapping& mapping, bool header)
{
    TImportRows out;
    out.records.reserve(lines.size());
    int row = 0;
    for (qsizetype i = header ? 1 : 0; i < lines.size(); ++i) {
        ++row;
        const QStringList fields = SplitCsvLine(lines[i]);
        const RowChecker checker(mapping, row, fields);
        TPatient p;
        const QString fault = CheckRow(checker, mapping, int(fields.size()), &p);
        if (fault.isEmpty())
            out.records << p;
        else
            out.log << fault;
    }
    return out;
}

TImportSettings LoadImportSettings()
{
    TImportSettings s;
    ReadIniString(kSection, QStringLiteral("KANJAFILE"), s.file);
    for (int i = 0; i < kImportFieldCount; ++i) {
        int v = 0;
        ReadIniInteger(kSection, key(i + 1), v);
        s.mapping.column[size_t(i)] = std::max(v, 0);
    }
    int v = 0;
    ReadIniInteger(kSection, QStringLiteral("CBHEAD"), v);
    s.header = v == 1;
    v = 0;
    ReadIniInteger(kSection, QStringLiteral("CBUPD"), v);
    s.overwrite = v == 1;
    return s;
}

bool SaveImportSettings(const TImportSettings& s)
{
    bool ok = WriteIniString(kSection, QStringLiteral("KANJAFILE"), s.file);
    for (int i = 0; i < kImportFieldCount; ++i)
        ok = WriteIniInteger(kSection, key(i + 1), s.mapping.column[size_t(i)]) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBHEAD"), s.header ? 1 : 0) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBUPD"), s.overwrite ? 1 : 0) && ok;
    return ok;
}

// ---- writing ---------------------------------------------------------------

ImportConflict::ImportConflict()
    : DbError(QStringLiteral("EDatabaseError"),
              QStringLiteral("他の端末で患者情報が登録されたため、更新に失敗しました。\r\nもう一度取り込んでください。"))
{
}

namespace {
// PostgreSQL array literals, so that a whole batch travels as one parameter
// per column and one statement writes it.
class ArrayText {
public:
    explicit ArrayText(qsizetype reserve) { m_text.reserve(reserve); m_text += QLatin1Char('{'); }
    void AddNumber(qint64 v)
    {
        Separate();
        m_text += QString::number(v);
    }
    // A text; empty goes as NULL when `emptyIsNull`.
    void AddText(const QString& v, bool emptyIsNull = true)
    {
        Separate();
        if (v.isEmpty() && emptyIsNull) {
            m_text += QLatin1String("NULL");
            return;
        }
        if (!NeedsQuotes(v)) {
            m_text += v;
            return;
        }
        m_text += QLatin1Char('"');
        for (const QChar c : v) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                m_text += QLatin1Char('\\');
            m_text += c;
        }
        m_text += QLatin1Char('"');
    }
    QString Text() const { return m_text + QLatin1Char('}'); }

private:
    // Most texts go bare, which keeps the statement small: those the array
    // syntax would read otherwise are quoted.
    static bool NeedsQuotes(const QString& v)
    {
        if (v.isEmpty() || v.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return true;
        for (const QChar c : v) {
            const char16_t u = c.unicode();
            if (u <= 0x20 || u == '"' || u == '\\' || u == ',' || u == '{' || u == '}' || u == 0x7F)
                return true;
        }
        return false;
    }

    void Separate()
    {
        if (m_text.size() > 1)
            m_text += QLatin1Char(',');
    }
    QString m_text;
};

// An array literal as a parameter: every element was checked against its
// column, the literal's size is its own.
void paramArray(TKoruQuery& q, const QString& name, const ArrayText& a)
{
    const QString text = a.Text();
    q.ParamStr(name, text, int(text.size()));
}

ArrayText idArray(const QVector<qint64>& ids, qsizetype from, qsizetype to)
{
    ArrayText a((to - from) * 11);
    for (qsizetype i = from; i < to; ++i)
        a.AddNumber(ids[i]);
    return a;
}

QString birthText(const QDate& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The current versions of the numbers, locked until the transaction ends so
// that no other workstation supersedes one of them meanwhile.
QHash<qint64, TPatient> readCurrent(const QVector<qint64>& ids)
{
    QHash<qint64, TPatient> current;
    for (qsizetype from = 0; from < ids.size(); from += kRecordsPerStatement) {
        const qsizetype to = std::min(ids.size(), from + kRecordsPerStatement);
        TKoruQuery q;
        q.Add(S("SELECT * FROM \"KORU\".\"M_KANJA\""));
        q.Add(S("WHERE \"ID\" = ANY (CAST(:IDS AS BIGINT[])) AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
        q.Add(S("FOR UPDATE"));
        paramArray(q, S("IDS"), idArray(ids, from, to));
        for (q.Open(); !q.Eof(); q.Next()) {
            const TPatient p = PatientFromRow(q);
            current.insert(p.id, p);
        }
    }
    return current;
}

int supersede(const QVector<qint64>& ids, const QString& userId)
{
    int n = 0;
    for (qsizetype from = 0; from < ids.size(); from += kRecordsPerStatement) {
        const qsizetype to = std::min(ids.size(), from + kRecordsPerStatement);
        TKoruQuery q;
        q.Add(S("UPDATE \"KORU\".\"M_KANJA\" SET \"ACTKBN\" = 0, \"UPDDTM\" = NOW(), \"UPDUSERID\" = :UPDUSERID"));
        q.Add(S("WHERE \"ID\" = ANY (CAST(:IDS AS BIGINT[])) AND \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));
        q.ParamStr(S("UPDUSERID"), userId, 24);
        paramArray(q, S("IDS"), idArray(ids, from, to));
        n += q.ExecSQL();
    }
    return n;
}

// A record to insert; `current` is false for a version that a later record
// of the same file supersedes.
struct NewVersion {
    const TPatient* p;
    bool current;
};

int insertVersions(const QVector<NewVersion>& rows, qsizetype from, qsizetype to, const QString& userId)
{
    const qsizetype n = to - from;
    ArrayText id(n * 11), seq(n * 2), act(n * 2), kana(n * 12), name(n * 12), sex(n * 2), birth(n * 13), post(n * 11),
        adr1(n * 24), adr2(n * 16), tel(n * 16), keitai(n * 16), fax(n * 16), mail(n * 24), biko(n * 8);
    // The statement sees the rows of earlier statements, not its own: each
    // number's versions are counted within the statement.
    QHash<qint64, int> versionsOf;
    for (qsizetype i = from; i < to; ++i) {
        const NewVersion& v = rows[i];
        const TPatient& p = *v.p;
        id.AddNumber(p.id);
        seq.AddNumber(++versionsOf[p.id]);
        act.AddNumber(v.current ? 1 : 0);
        kana.AddText(p.kana);
        name.AddText(p.name, false);
        sex.AddNumber(p.sex);
        birth.AddText(birthText(p.birth), false);
        post.AddText(p.post);
        adr1.AddText(p.adr1);
        adr2.AddText(p.adr2);
        tel.AddText(p.tel);
        keitai.AddText(p.keitai);
        fax.AddText(p.fax);
        mail.AddText(p.mail);
        biko.AddText(p.biko);
    }
    {
        // A plan made for the parameters' values would read the arrays of
        // megabytes once more while planning; the generic plan does not.
        TKoruQuery generic;
        generic.Add(S("SET LOCAL plan_cache_mode = force_generic_plan"));
        generic.ExecSQL();
    }
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJKANA\", \"KNJNAME\", \"SEX\", \"BIRTH\","));
    q.Add(S(" \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\", \"KEITAI\", \"FAX\", \"MAIL\", \"BIKO\", \"DELKBN\","));
    q.Add(S(" \"INSUSERID\", \"INSDTM\", \"UPDUSERID\", \"UPDDTM\")"));
    // RNO: after every stored row of the number, deleted ones included.
    q.Add(S("SELECT R.\"ID\", (SELECT COALESCE(MAX(M.\"RNO\"), 0) FROM \"KORU\".\"M_KANJA\" M WHERE M.\"ID\" = R.\"ID\")"));
    q.Add(S(" + R.\"SEQ\", R.\"ACT\", R.\"KANA\", R.\"NAME\", R.\"SEX\","));
    q.Add(S(" R.\"BIRTH\", R.\"POST\", R.\"ADR1\", R.\"ADR2\", R.\"TEL\", R.\"KEITAI\", R.\"FAX\", R.\"MAIL\", R.\"BIKO\", 0,"));
    q.Add(S(" CAST(:INSUSERID AS VARCHAR), NOW(),"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE CAST(:INSUSERID AS VARCHAR) END,"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE NOW() END"));
    // The arrays are unnested side by side in the select list: as fast as
    // the rows can be inserted, where a function in FROM is many times slower.
    q.Add(S("FROM (SELECT UNNEST(CAST(:ID AS BIGINT[])) AS \"ID\", UNNEST(CAST(:SEQ AS INTEGER[])) AS \"SEQ\","));
    q.Add(S(" UNNEST(CAST(:ACT AS INTEGER[])) AS \"ACT\", UNNEST(CAST(:KANA AS TEXT[])) AS \"KANA\","));
    q.Add(S(" UNNEST(CAST(:NAME AS TEXT[])) AS \"NAME\", UNNEST(CAST(:SEX AS INTEGER[])) AS \"SEX\","));
    // A date becomes midnight of the session's zone, as TO_TIMESTAMP makes it.
    q.Add(S(" UNNEST(CAST(:BIRTH AS DATE[])) AS \"BIRTH\", UNNEST(CAST(:POST AS TEXT[])) AS \"POST\","));
    q.Add(S(" UNNEST(CAST(:ADR1 AS TEXT[])) AS \"ADR1\", UNNEST(CAST(:ADR2 AS TEXT[])) AS \"ADR2\","));
    q.Add(S(" UNNEST(CAST(:TEL AS TEXT[])) AS \"TEL\", UNNEST(CAST(:KEITAI AS TEXT[])) AS \"KEITAI\","));
    q.Add(S(" UNNEST(CAST(:FAX AS TEXT[])) AS \"FAX\", UNNEST(CAST(:MAIL AS TEXT[])) AS \"MAIL\","));
    q.Add(S(" UNNEST(CAST(:BIKO AS TEXT[])) AS \"BIKO\") AS R"));
    // Two current versions of one number must never exist: a patient that
    // another workstation registered since it was read is not inserted again.
    q.Add(S("WHERE NOT EXISTS (SELECT 1 FROM \"KORU\".\"M_KANJA\" K"));
    q.Add(S(" WHERE K.\"ID\" = R.\"ID\" AND K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0)"));
    q.ParamStr(S("INSUSERID"), userId, 24);
    paramArray(q, S("ID"), id);
    paramArray(q, S("SEQ"), seq);
    paramArray(q, S("ACT"), act);
    paramArray(q, S("KANA"), kana);
    paramArray(q, S("NAME"), name);
    paramArray(q, S("SEX"), sex);
    paramArray(q, S("BIRTH"), birth);
    paramArray(q, S("POST"), post);
    paramArray(q, S("ADR1"), adr1);
    paramArray(q, S("ADR2"), adr2);
    paramArray(q, S("TEL"), tel);
    paramArray(q, S("KEITAI"), keitai);
    paramArray(q, S("FAX"), fax);
    paramArray(q, S("MAIL"), mail);
    paramArray(q, S("BIKO"), biko);
    return q.ExecSQL();
}
}

TImportCounts WriteImportRows(const QVector<TPatient>& records, bool overwrite, const QString& userId)
{
    TImportCounts counts;
    if (records.isEmpty())
        return counts;
    RunJoined([&] {
        QVector<qint64> ids;
        QSet<qint64> seen;
        for (const TPatient& p : records)
            if (!seen.contains(p.id)) {
                seen.insert(p.id);
                ids << p.id;
            }
        const QHash<qint64, TPatient> current = readCurrent(ids);

        // The records in file order against what is current at that point:
        // the stored version, or the one an earlier record of the file made.
        QVector<NewVersion> inserts;
        inserts.reserve(records.size());
        QHash<qint64, qsizetype> madeByFile;
        QVector<qint64> storedToSupersede;
        for (const TPatient& p : records) {
            const auto made = madeByFile.constFind(p.id);
            const auto stored = current.constFind(p.id);
            const TPatient* now = made != madeByFile.cend() ? inserts[*made].p
                                  : stored != current.cend() ? &*stored
                                                             : nullptr;
            if (now) {
                if (!overwrite || SamePatient(*now, p, true))
                    continue;
                if (made != madeByFile.cend())
                    inserts[*made].current = false;
                else
                    storedToSupersede << p.id;
                ++counts.superseded;
            }
            madeByFile.insert(p.id, inserts.size());
            inserts << NewVersion{&p, true};
        }

        if (supersede(storedToSupersede, userId) != storedToSupersede.size())
            throw ImportConflict();
        for (qsizetype from = 0; from < inserts.size(); from += kRecordsPerStatement) {
            const qsizetype to = std::min(inserts.size(), from + kRecordsPerStatement);
            if (insertVersions(inserts, from, to, userId) != to - from)
                throw ImportConflict();
        }
        counts.inserted = int(inserts.size());
    });
    return counts;
}
