#include "PatientImport.h"
#include "CommonU.h"
#include "Cp932.h"
#include "CsvReadU.h"
#include "KanaReading.h"
#include "KoruQuery.h"
#include "StoredText.h"
#include "TextLiteral.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <functional>
#include <future>

namespace {
const QString kSection = QStringLiteral("IMPKANJA");

// One statement carries this many records; a file of a few tens of
// thousands of patients goes in one round trip.
constexpr int kRecordsPerStatement = 50000;
constexpr qint64 kLargestPatientId = 9999999999LL;
// A value quoted in the log is cut after this many characters: a field of
// megabytes would make the log unreadable.
constexpr qsizetype kLoggedValueSize = 200;

QString trimmed(const QString& text)
{
    return TrimLeading(TrimTrailing(text));
}

// An optional sign and ASCII digits: IsNumeric's pattern for a text without
// blanks at its ends, checked without a regular expression for every row.
bool isSignedDigits(const QString& text)
{
    qsizetype i = !text.isEmpty() && (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    return true;
}

} // namespace

QString LoggedValue(const QString& value)
{
    if (value.size() <= kLoggedValueSize)
        return value;
    // Cut between characters, never inside a surrogate pair.
    const qsizetype n = value.at(kLoggedValueSize - 1).isHighSurrogate() ? kLoggedValueSize - 1 : kLoggedValueSize;
    return value.left(n) + QStringLiteral("…");
}

namespace {
// The checks of one row, in their order; the first failure is the row's log line.
class RowChecker {
public:
    RowChecker(const TImportMapping& m, int row, const QStringList& fields) : m_map(m), m_row(row), m_fields(fields) {}

    QString Value(ImportField f) const
    {
        const int c = m_map[f];
        return c > 0 && c <= m_fields.size() ? trimmed(m_fields[c - 1]) : QString();
    }
    int Row() const { return m_row; }
    QString Line(const char* what) const { return QString::number(m_row) + S(what); }
    QString Line(const char* what, const QString& value) const
    {
        return Line(what) + LoggedValue(value) + QStringLiteral("）");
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
    bool numeric = false;
    // The column holds 64 bits; the patient windows take ten digits.
    p->id = isSignedDigits(id) ? id.toLongLong(&numeric) : 0;
    if (!numeric)
        return r.Line("件目の患者番号が数値ではありません。（", id);
    if (p->id < 1)
        return r.Line("件目の患者番号が1未満です。（", id);
    if (p->id > kLargestPatientId)
        return r.Line("件目の患者番号が10桁を超えています。（", id);
    // Stored in the normal form; the log quotes the file.
    const QString kana = r.Value(ImportField::Kana);
    p->kana = NormalKana(kana);
    if (m[ImportField::Kana] > 0 && CharacterCount(p->kana) > 50)
        return r.Line("件目のかなが長すぎます。（", kana);
    p->name = r.Value(ImportField::Name);
    if (p->name.isEmpty())
        return r.Line("件目の氏名が未入力です。");
    if (CharacterCount(p->name) > 50)
        return r.Line("件目の氏名名が長すぎます。（", p->name);
    const QString sex = r.Value(ImportField::Sex);
    if (sex == m.sexMale)
        p->sex = 0;
    else if (sex == m.sexFemale)
        p->sex = 1;
    else
        return QString::number(r.Row())
            + QStringLiteral("件目の性別が%1又は%2ではありません。（%3）").arg(m.sexMale, m.sexFemale, LoggedValue(sex));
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
        if (m[o.field] == 0)
            continue;
        const QString v = r.Value(o.field);
        if (CharacterCount(v) > o.maxChars)
            return r.Line(o.log, v);
        // The file format keeps these texts to a byte length in code page
        // 932; the cut falls between characters, never inside one.
        p->*o.text = Cp932::LeftBytes(v, o.maxBytes);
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
    if (text.size() == 8 && isSignedDigits(text) && text.at(0) != u'-' && text.at(0) != u'+')
        return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // Three parts between slashes: four digits, then one or two, then one or two.
    static constexpr int kMinDigits[3] = {4, 1, 1}, kMaxDigits[3] = {4, 2, 2};
    int ymd[3] = {0, 0, 0};
    qsizetype i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i == text.size() || text.at(i) != u'/')
                return QDate();
            ++i;
        }
        int digits = 0;
        for (; i < text.size() && text.at(i) != u'/'; ++i, ++digits) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9' || digits == kMaxDigits[part])
                return QDate();
            ymd[part] = ymd[part] * 10 + (c.unicode() - u'0');
        }
        if (digits < kMinDigits[part])
            return QDate();
    }
    if (i != text.size())
        return QDate();
    return QDate(ymd[0], ymd[1], ymd[2]);
}

namespace {
// Runs `first` here and `second` on another core at once; both are done
// when it returns, and an exception of either comes through.
void BothAtOnce(const std::function<void()>& first, const std::function<void()>& second)
{
    auto other = std::async(std::launch::async, second);
    try {
        first();
    } catch (...) {
        other.wait();
        throw;
    }
    other.get();
}

// The rows checked, each record and log line with the number of its row.
struct CheckedRows {
    QVector<TPatient> records;
    QVector<int> recordRows;
    QStringList log;
    QVector<int> logRows;
};

void checkRows(const QStringList& lines, const TImportMapping& mapping, qsizetype from, qsizetype to, int firstRow,
               CheckedRows& out)
{
    out.records.reserve(to - from);
    out.recordRows.reserve(to - from);
    int row = firstRow;
    for (qsizetype i = from; i < to; ++i, ++row) {
        const QStringList fields = SplitCsvLine(lines[i]);
        const RowChecker checker(mapping, row, fields);
        TPatient p;
        const QString fault = CheckRow(checker, mapping, int(fields.size()), &p);
        if (fault.isEmpty()) {
            out.records << std::move(p);
            out.recordRows << row;
        } else {
            out.log << fault;
            out.logRows << row;
        }
    }
}

// Checks lines[from..] as the rows from `firstRow` on. Every row is checked
// on its own, so a long part is checked in two halves at once; the records
// and log lines keep the file's order.
CheckedRows checkLines(const QStringList& lines, const TImportMapping& mapping, qsizetype from, int firstRow)
{
    CheckedRows out;
    const qsizetype count = std::max<qsizetype>(0, lines.size() - from);
    if (count < 5000) {
        checkRows(lines, mapping, from, lines.size(), firstRow, out);
        return out;
    }
    const qsizetype middle = from + count / 2;
    CheckedRows later;
    BothAtOnce([&] { checkRows(lines, mapping, from, middle, firstRow, out); },
               [&] { checkRows(lines, mapping, middle, lines.size(), firstRow + int(middle - from), later); });
    out.records.append(std::move(later.records));
    out.recordRows.append(std::move(later.recordRows));
    out.log.append(std::move(later.log));
    out.logRows.append(std::move(later.logRows));
    return out;
}
}

TImportRows ReadImportRows(const QStringList& lines, const TImportMapping& mapping, bool header)
{
    CheckedRows checked = checkLines(lines, mapping, header ? 1 : 0, 1);
    return TImportRows{std::move(checked.records), std::move(checked.log)};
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
    // Files of earlier versions keep no sex values: 0 and 1, as before.
    QString male, female;
    ReadIniString(kSection, QStringLiteral("SEXMALE"), male);
    ReadIniString(kSection, QStringLiteral("SEXFEMALE"), female);
    if (!male.isEmpty() && !female.isEmpty() && male != female) {
        s.mapping.sexMale = male;
        s.mapping.sexFemale = female;
    }
    return s;
}

bool SaveImportSettings(const TImportSettings& s)
{
    bool ok = WriteIniString(kSection, QStringLiteral("KANJAFILE"), s.file);
    for (int i = 0; i < kImportFieldCount; ++i)
        ok = WriteIniInteger(kSection, key(i + 1), s.mapping.column[size_t(i)]) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBHEAD"), s.header ? 1 : 0) && ok;
    ok = WriteIniInteger(kSection, QStringLiteral("CBUPD"), s.overwrite ? 1 : 0) && ok;
    ok = WriteIniString(kSection, QStringLiteral("SEXMALE"), s.mapping.sexMale) && ok;
    ok = WriteIniString(kSection, QStringLiteral("SEXFEMALE"), s.mapping.sexFemale) && ok;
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
// per column and one statement writes it. Built straight into one text per
// column: a batch holds hundreds of thousands of elements.
class ArrayText {
public:
    explicit ArrayText(qsizetype reserve)
    {
        m_text.reserve(reserve + 2);
        m_text += u'{';
    }
    void AddNumber(qint64 v)
    {
        Separate();
        char digits[24];
        m_text += QLatin1StringView(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    }
    // A date as yyyy-mm-dd.
    void AddDate(const QDate& d)
    {
        Separate();
        AddDigits(d.year(), 4);
        m_text += u'-';
        AddDigits(d.month(), 2);
        m_text += u'-';
        AddDigits(d.day(), 2);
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
        m_text += u'"';
        qsizetype done = 0;
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c != u'"' && c != u'\\')
                continue;
            m_text += QStringView(v).sliced(done, i - done);
            m_text += u'\\';
            done = i;
        }
        m_text += QStringView(v).sliced(done);
        m_text += u'"';
    }
    // The literal, closed; nothing is added after this.
    const QString& Text()
    {
        if (!m_closed) {
            m_text += u'}';
            m_closed = true;
        }
        return m_text;
    }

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

    void AddDigits(int v, int width)
    {
        char16_t digits[10];
        for (int i = width - 1; i >= 0; --i) {
            digits[i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
        m_text += QStringView(digits, width);
    }

    void Separate()
    {
        if (m_text.size() > 1)
            m_text += u',';
    }
    QString m_text;
    bool m_closed = false;
};

// An array literal as a parameter: every element was checked against its
// column, the literal's size is its own.
void paramArray(TKoruQuery& q, const QString& name, ArrayText& a)
{
    const QString& text = a.Text();
    q.ParamStr(name, text, int(text.size()));
}

ArrayText idArray(const QVector<qint64>& ids, qsizetype from, qsizetype to)
{
    ArrayText a((to - from) * 11);
    for (qsizetype i = from; i < to; ++i)
        a.AddNumber(ids[i]);
    return a;
}

// What is stored of the file's numbers when the run starts.
struct StoredState {
    // The current versions, locked until the transaction ends so that no
    // other workstation supersedes one of them meanwhile.
    QHash<qint64, TPatient> current;
    // The highest RNO of each number on file, deleted versions included.
    QHash<qint64, int> lastRno;
};

StoredState readStored(const QVector<qint64>& ids)
{
    StoredState s;
    for (qsizetype from = 0; from < ids.size(); from += kRecordsPerStatement) {
        const qsizetype to = std::min(ids.size(), from + kRecordsPerStatement);
        ArrayText idText = idArray(ids, from, to);
        // Both reads join the numbers as a set: a list of tens of thousands
        // in "= ANY" costs more to plan than to run.
        //
        // The highest RNOs are read before the lock: a patient that another
        // workstation registers after this read takes the very RNO the run
        // would give it, and the primary key keeps the run from writing a
        // second current version (see ImportPatientFile).
        {
            TKoruQuery q;
            q.Add(S("SELECT K.\"ID\", MAX(K.\"RNO\") AS \"RNO\" FROM \"KORU\".\"M_KANJA\" K"));
            q.Add(S("JOIN (SELECT UNNEST(CAST(:IDS AS BIGINT[])) AS \"ID\") AS I ON K.\"ID\" = I.\"ID\""));
            q.Add(S("GROUP BY K.\"ID\""));
            paramArray(q, S("IDS"), idText);
            for (q.Open(); !q.Eof(); q.Next())
                s.lastRno.insert(q.AsInt64(S("ID")), q.AsInteger(S("RNO")));
        }
        TKoruQuery q;
        q.Add(S("SELECT K.* FROM \"KORU\".\"M_KANJA\" K"));
        q.Add(S("JOIN (SELECT UNNEST(CAST(:IDS AS BIGINT[])) AS \"ID\") AS I ON K.\"ID\" = I.\"ID\""));
        q.Add(S("WHERE K.\"ACTKBN\" = 1 AND K.\"DELKBN\" = 0"));
        q.Add(S("FOR UPDATE OF K"));
        paramArray(q, S("IDS"), idText);
        for (q.Open(); !q.Eof(); q.Next()) {
            const TPatient p = PatientFromRow(q);
            s.current.insert(p.id, p);
            // A current version is the newest of its number, and while it is
            // locked no other comes after it; it may have been registered
            // after the highest numbers were read.
            int& last = s.lastRno[p.id];
            last = std::max(last, q.AsInteger(S("RNO")));
        }
    }
    return s;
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
        ArrayText idText = idArray(ids, from, to);
        paramArray(q, S("IDS"), idText);
        n += q.ExecSQL();
    }
    return n;
}

// A record to insert as version `rno` of its number; `current` is false for
// a version that a later record of the same file supersedes.
struct NewVersion {
    const TPatient* p;
    int rno;
    bool current;
};

void insertVersions(const QVector<NewVersion>& rows, qsizetype from, qsizetype to, const QString& userId)
{
    const qsizetype n = to - from;
    ArrayText id(n * 11), rno(n * 2), act(n * 2), kana(n * 12), name(n * 12), sex(n * 2), birth(n * 11), post(n * 11),
        adr1(n * 24), adr2(n * 16), tel(n * 16), keitai(n * 16), fax(n * 16), mail(n * 24), biko(n * 8);
    // The arrays of megabytes are built on two cores at once.
    BothAtOnce(
        [&] {
            for (qsizetype i = from; i < to; ++i) {
                const NewVersion& v = rows[i];
                const TPatient& p = *v.p;
                id.AddNumber(p.id);
                rno.AddNumber(v.rno);
                act.AddNumber(v.current ? 1 : 0);
                kana.AddText(p.kana);
                name.AddText(p.name, false);
                sex.AddNumber(p.sex);
                birth.AddDate(p.birth);
            }
        },
        [&] {
            for (qsizetype i = from; i < to; ++i) {
                const TPatient& p = *rows[i].p;
                post.AddText(p.post);
                adr1.AddText(p.adr1);
                adr2.AddText(p.adr2);
                tel.AddText(p.tel);
                keitai.AddText(p.keitai);
                fax.AddText(p.fax);
                mail.AddText(p.mail);
                biko.AddText(p.biko);
            }
        });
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
    q.Add(S("SELECT R.\"ID\", R.\"RNO\", R.\"ACT\", R.\"KANA\", R.\"NAME\", R.\"SEX\","));
    q.Add(S(" R.\"BIRTH\", R.\"POST\", R.\"ADR1\", R.\"ADR2\", R.\"TEL\", R.\"KEITAI\", R.\"FAX\", R.\"MAIL\", R.\"BIKO\", 0,"));
    q.Add(S(" CAST(:INSUSERID AS VARCHAR), NOW(),"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE CAST(:INSUSERID AS VARCHAR) END,"));
    q.Add(S(" CASE WHEN R.\"ACT\" = 1 THEN NULL ELSE NOW() END"));
    // The arrays are unnested side by side in the select list: as fast as
    // the rows can be inserted, where a function in FROM is many times slower.
    q.Add(S("FROM (SELECT UNNEST(CAST(:ID AS BIGINT[])) AS \"ID\", UNNEST(CAST(:RNO AS INTEGER[])) AS \"RNO\","));
    q.Add(S(" UNNEST(CAST(:ACT AS INTEGER[])) AS \"ACT\", UNNEST(CAST(:KANA AS TEXT[])) AS \"KANA\","));
    q.Add(S(" UNNEST(CAST(:NAME AS TEXT[])) AS \"NAME\", UNNEST(CAST(:SEX AS INTEGER[])) AS \"SEX\","));
    // A date becomes midnight of the session's zone, as TO_TIMESTAMP makes it.
    q.Add(S(" UNNEST(CAST(:BIRTH AS DATE[])) AS \"BIRTH\", UNNEST(CAST(:POST AS TEXT[])) AS \"POST\","));
    q.Add(S(" UNNEST(CAST(:ADR1 AS TEXT[])) AS \"ADR1\", UNNEST(CAST(:ADR2 AS TEXT[])) AS \"ADR2\","));
    q.Add(S(" UNNEST(CAST(:TEL AS TEXT[])) AS \"TEL\", UNNEST(CAST(:KEITAI AS TEXT[])) AS \"KEITAI\","));
    q.Add(S(" UNNEST(CAST(:FAX AS TEXT[])) AS \"FAX\", UNNEST(CAST(:MAIL AS TEXT[])) AS \"MAIL\","));
    q.Add(S(" UNNEST(CAST(:BIKO AS TEXT[])) AS \"BIKO\") AS R"));
    q.ParamStr(S("INSUSERID"), userId, 24);
    paramArray(q, S("ID"), id);
    paramArray(q, S("RNO"), rno);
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
    q.ExecSQL();
}

// After a refused insert: whether another workstation has registered one of
// the versions meanwhile, under the number the locked read gave it.
bool versionTaken(const QVector<NewVersion>& rows, qsizetype from, qsizetype to)
{
    try {
        ArrayText id((to - from) * 11), rno((to - from) * 2);
        for (qsizetype i = from; i < to; ++i) {
            id.AddNumber(rows[i].p->id);
            rno.AddNumber(rows[i].rno);
        }
        TKoruQuery q;
        q.Add(S("SELECT COUNT(*) AS \"N\" FROM \"KORU\".\"M_KANJA\" K"));
        q.Add(S("JOIN (SELECT UNNEST(CAST(:ID AS BIGINT[])) AS \"ID\", UNNEST(CAST(:RNO AS INTEGER[])) AS \"RNO\") AS R"));
        q.Add(S(" ON K.\"ID\" = R.\"ID\" AND K.\"RNO\" = R.\"RNO\""));
        paramArray(q, S("ID"), id);
        paramArray(q, S("RNO"), rno);
        q.Open();
        return q.AsInteger(S("N")) > 0;
    } catch (const DbError&) {
        return false;
    }
}
}

namespace {
// Writes one part of the file's records in file order against what is
// current at that point: the stored version, which is the one an earlier
// part of the same run made when there is one, or the one an earlier record
// of this part made.
void writeRecords(const QVector<TPatient>& records, bool overwrite, const QString& userId, TImportCounts& counts)
{
    if (records.isEmpty())
        return;
    QVector<qint64> ids;
    QSet<qint64> seen;
    for (const TPatient& p : records)
        if (!seen.contains(p.id)) {
            seen.insert(p.id);
            ids << p.id;
        }
    StoredState stored = readStored(ids);

    QVector<NewVersion> inserts;
    inserts.reserve(records.size());
    QHash<qint64, qsizetype> madeByFile;
    QVector<qint64> storedToSupersede;
    for (const TPatient& p : records) {
        const auto made = madeByFile.constFind(p.id);
        const auto current = stored.current.constFind(p.id);
        const TPatient* now = made != madeByFile.cend() ? inserts[*made].p
                              : current != stored.current.cend() ? &*current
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
        // RNO: after every stored row of the number, deleted ones included,
        // and after the versions this file made before.
        int& last = stored.lastRno[p.id];
        madeByFile.insert(p.id, inserts.size());
        inserts << NewVersion{&p, ++last, true};
    }

    if (supersede(storedToSupersede, userId) != storedToSupersede.size())
        throw ImportConflict();
    // The version numbers come from the locked read above. A patient that
    // another workstation registered since then holds the number this run
    // would give it, and the primary key refuses the insert, so that two
    // current versions of one number never exist.
    try {
        insertVersions(inserts, 0, inserts.size(), userId);
    } catch (const DbError&) {
        if (versionTaken(inserts, 0, inserts.size()))
            throw ImportConflict();
        throw;
    }
    counts.inserted += int(inserts.size());
}

}

ImportFileUnreadable::ImportFileUnreadable(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString DuplicateInFileLine(int row, int firstRow, qint64 id)
{
    return QStringLiteral("%1件目の患者番号は同じファイルの%2件目と重複しています。（%3）").arg(row).arg(firstRow).arg(id);
}

ImportStopped::ImportStopped() : std::runtime_error("import stopped") {}

TImportOutcome ImportPatientFile(const QString& path, const TImportMapping& mapping, bool header, bool overwrite,
                                 const QString& userId, TImportTimes* times,
                                 const std::function<bool(int rowsRead)>& going)
{
    CsvLineReader reader;
    QString error;
    QElapsedTimer clock;
    clock.start();
    qint64 mark = 0;
    // Adds the time since the last mark to `spent`.
    const auto lap = [&](qint64 TImportTimes::*spent) {
        const qint64 now = clock.nsecsElapsed();
        if (times)
            times->*spent += now - mark;
        mark = now;
    };
    if (!reader.Open(path, &error))
        throw ImportFileUnreadable(error);
    lap(&TImportTimes::readingNs);
    TImportOutcome out;
    RunJoined([&] {
        // The number of the first row of each patient the file gives; only
        // numbers, so that a file of a million patients stays small here.
        QHash<qint64, int> firstRowOf;
        int nextRow = 1;
        bool first = true;
        for (;;) {
            QStringList lines;
            if (!reader.ReadLines(kRecordsPerStatement, &lines, &error))
                throw ImportFileUnreadable(error);
            if (lines.isEmpty())
                break;
            const qsizetype from = header && first ? 1 : 0;
            first = false;
            lap(&TImportTimes::readingNs);
            CheckedRows checked = checkLines(lines, mapping, from, nextRow);
            nextRow += int(lines.size() - from);
            lines.clear();
            // Without overwriting, a second row of a number in the file is
            // refused and logged: only its first row is taken. The log keeps
            // the file's order.
            QVector<TPatient> records;
            records.reserve(checked.records.size());
            qsizetype logAt = 0;
            for (qsizetype i = 0; i < checked.records.size(); ++i) {
                const int row = checked.recordRows[i];
                for (; logAt < checked.log.size() && checked.logRows[logAt] < row; ++logAt)
                    out.log << checked.log[logAt];
                TPatient& p = checked.records[i];
                if (!overwrite) {
                    const auto earlier = firstRowOf.constFind(p.id);
                    if (earlier != firstRowOf.cend()) {
                        out.log << DuplicateInFileLine(row, *earlier, p.id);
                        continue;
                    }
                    firstRowOf.insert(p.id, row);
                }
                records << std::move(p);
            }
            for (; logAt < checked.log.size(); ++logAt)
                out.log << checked.log[logAt];
            checked = CheckedRows();
            lap(&TImportTimes::checkingNs);
            writeRecords(records, overwrite, userId, out.counts);
            lap(&TImportTimes::writingNs);
            // Leaving here rolls the whole run back.
            if (going && !going(nextRow - 1))
                throw ImportStopped();
        }
    });
    lap(&TImportTimes::writingNs);
    return out;
}
