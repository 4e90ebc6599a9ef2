#include "MasterFilter.h"
#include "LikePattern.h"
#include "ListLoader.h"
#include "StoredText.h"

namespace MasterFilter {

TRowSet Apply(const TRowSet& rows, const QVector<Condition>& conditions)
{
    struct Test {
        int column;
        QString text;
        bool prefix;
    };
    QVector<Test> tests;
    for (const Condition& c : conditions) {
        const QString t = c.text.trimmed();
        if (!t.isEmpty())
            tests.append({rows.fieldIndex(c.field), t, c.prefix});
    }
    TRowSet out;
    out.fields = rows.fields;
    if (tests.isEmpty()) {
        out.rows = rows.rows;
        return out;
    }
    for (const auto& row : rows.rows) {
        bool keep = true;
        for (const Test& t : tests) {
            const QString v = t.column < 0 ? QString() : row[t.column].toString();
            if (t.prefix ? !v.startsWith(t.text, Qt::CaseInsensitive) : !v.contains(t.text, Qt::CaseInsensitive)) {
                keep = false;
                break;
            }
        }
        if (keep)
            out.rows.append(row);
    }
    return out;
}

namespace {
const QStringList& DiseaseFields()
{
    static const QStringList fields = {QStringLiteral("BKNO"), QStringLiteral("BYONM"), QStringLiteral("BYOKANA"),
        QStringLiteral("ICD102013"), QStringLiteral("BCHGCD")};
    return fields;
}

// The master's rows meeting the conditions as the server reads them. The
// driver's cost is per field, not per byte: the five columns travel joined
// by a unit separator as one field per row and are split here. As VARCHAR
// the driver hands a row over in one piece of its own size; as TEXT it went
// through a buffer of 8,190 characters cleared for every row.
TRowSet ReadDiseases(const QString& name, const QString& kana, const QString& icd10)
{
    const QStringList& fields = DiseaseFields();
    QStringList parts;
    for (const QString& f : fields)
        parts << QStringLiteral("COALESCE(\"%1\", '')").arg(f);
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT CAST(%1 AS VARCHAR) AS \"ROWTEXT\"").arg(parts.join(QStringLiteral(" || CHR(31) || "))));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_NMAIN\" WHERE 1 = 1"));
    // ILIKE folds case on the server as the workstation does; the rows are
    // checked again by the workstation's rules, which have the last word.
    const struct {
        const char* column;
        QString text;
        bool prefix;
    } conditions[] = {{"BYOKANA", kana.trimmed(), false}, {"BYONM", name.trimmed(), false}, {"ICD102013", icd10.trimmed(), true}};
    for (const auto& c : conditions) {
        if (c.text.isEmpty())
            continue;
        const QString column = QLatin1String(c.column);
        q.Add(QStringLiteral(" AND \"%1\" ILIKE :%1").arg(column));
        q.ParamStr(
            column, c.prefix ? LikeBeginsWith(c.text) : LikeContains(c.text), LikePatternSize(int(CharacterCount(c.text))));
    }
    q.Open();
    const TRowSet joined = q.FetchAll();
    TRowSet out;
    out.fields = fields;
    out.rows.reserve(joined.rowCount());
    for (const auto& row : joined.rows) {
        const QStringList values = row[0].toString().split(QChar(31));
        QVector<QVariant> r(fields.size());
        for (int c = 0; c < fields.size() && c < values.size(); ++c)
            r[c] = values[c];
        out.rows.append(std::move(r));
    }
    return out;
}
}

TRowSet LoadDiseaseMaster() { return ReadDiseases(QString(), QString(), QString()); }

TRowSet SearchDiseases(const QString& name, const QString& kana, const QString& icd10)
{
    return FilterDiseases(ReadDiseases(name, kana, icd10), name, kana, icd10);
}

TRowSet FilterDiseases(const TRowSet& master, const QString& name, const QString& kana, const QString& icd10)
{
    return Apply(master,
        {{QStringLiteral("BYOKANA"), kana, false}, {QStringLiteral("BYONM"), name, false},
            {QStringLiteral("ICD102013"), icd10, true}});
}

// The query of every row of the operation-code master.
static void OperationMasterQuery(TKoruQuery& q)
{
    q.Add(QStringLiteral("SELECT \"KCODE\", \"SNM\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_KCODE\""));
}

TRowSet FilterOperations(const TRowSet& master, const QString& name, const QString& kcode)
{
    return Apply(master, {{QStringLiteral("SNM"), name, false}, {QStringLiteral("KCODE"), kcode, true}});
}

TRowSet LoadOperationMaster()
{
    TKoruQuery q;
    OperationMasterQuery(q);
    return ListLoader::ReadAll(q);
}

TRowSet SearchDoctors(int kacd, const QString& name, const QString& kana)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\", \"USERKANA\", \"YSTRDTE\", \"YENDDTE\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"JTYP\" = 0"));
    if (kacd >= 0) {
        q.Add(QStringLiteral("AND \"USERID\" IN (SELECT \"USERID\" FROM \"KORU\".\"M_DRKA\" WHERE \"KACD\" = :KACD)"));
        q.ParamInt(QStringLiteral("KACD"), kacd);
    }
    // Each text travels as a pattern parameter; its own % and _ are
    // escaped so that it matches literally.
    auto pattern = [](const QString& text) {
        QString t = text.trimmed();
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return QLatin1Char('%') + t + QLatin1Char('%');
    };
    if (!name.trimmed().isEmpty()) {
        q.Add(QStringLiteral("AND \"USERNM\" LIKE :USERNM"));
        q.ParamStr(QStringLiteral("USERNM"), pattern(name), 200);
    }
    if (!kana.trimmed().isEmpty()) {
        q.Add(QStringLiteral("AND \"USERKANA\" LIKE :USERKANA"));
        q.ParamStr(QStringLiteral("USERKANA"), pattern(kana), 200);
    }
    return ListLoader::ReadAll(q);
}
}
