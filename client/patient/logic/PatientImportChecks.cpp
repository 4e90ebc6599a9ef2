#include "CommonU.h"
#include "Cp932.h"
#include "CsvReadU.h"
#include "KanaReading.h"
#include "PatientImport.h"
#include "PatientImportParts.h"
#include "StoredText.h"
#include "TextLiteral.h"
#include "TextTrim.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <future>

using namespace PatientImportParts;

namespace {
constexpr qint64 kLargestPatientId = 9999999999LL;
// A value quoted in the log is cut after this many characters: a field of
// megabytes would make the log unreadable.
constexpr qsizetype kLoggedValueSize = 200;

QString trimmed(const QString& text) { return TrimLeading(TrimTrailing(text)); }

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
}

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
    RowChecker(const TImportMapping& m, int row, const QStringList& fields) : m_map(m), m_row(row), m_fields(fields) { }

    QString Value(ImportField f) const
    {
        const int c = m_map[f];
        return c > 0 && c <= m_fields.size() ? trimmed(m_fields[c - 1]) : QString();
    }
    int Row() const { return m_row; }
    QString Line(const char* what) const { return QString::number(m_row) + S(what); }
    QString Line(const char* what, const QString& value) const { return Line(what) + LoggedValue(value) + QStringLiteral("）"); }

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

}

int TImportMapping::HighestColumn() const { return *std::max_element(column.begin(), column.end()); }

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

void checkRows(
    const QStringList& lines, const TImportMapping& mapping, qsizetype from, qsizetype to, int firstRow, CheckedRows& out)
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

}

// Checks lines[from..] as the rows from `firstRow` on. Every row is checked
// on its own, so a long part is checked in two halves at once; the records
// and log lines keep the file's order.
PatientImportParts::CheckedRows PatientImportParts::CheckLines(
    const QStringList& lines, const TImportMapping& mapping, qsizetype from, int firstRow)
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

// Runs `first` here and `second` on another core at once; both are done
// when it returns, and an exception of either comes through.
void PatientImportParts::BothAtOnce(const std::function<void()>& first, const std::function<void()>& second)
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

TImportRows ReadImportRows(const QStringList& lines, const TImportMapping& mapping, bool header)
{
    CheckedRows checked = CheckLines(lines, mapping, header ? 1 : 0, 1);
    return TImportRows{std::move(checked.records), std::move(checked.log)};
}
