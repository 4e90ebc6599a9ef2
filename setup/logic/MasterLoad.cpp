#include "MasterLoad.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "SetupObserver.h"
#include "TransactionGuard.h"

#include <QFile>

static void initMasterResources()
{
    // The masters are compiled into this static library; its resources must
    // be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(koru_masters);
        return true;
    }();
    (void)done;
}

namespace {
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// A text in double quotes with the backslash escapes that both the array
// and the row literal of PostgreSQL read.
void appendQuoted(QString& out, QStringView text)
{
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    out += QLatin1Char('"');
}

// One row as a literal of the table's row type: values in column order, a
// null as nothing between the commas, every other value quoted (an empty
// text stays an empty text).
QString rowLiteral(const QVariantList& values)
{
    QString row = QStringLiteral("(");
    for (int c = 0; c < values.size(); ++c) {
        if (c)
            row += QLatin1Char(',');
        if (!values[c].isNull())
            appendQuoted(row, values[c].toString());
    }
    row += QLatin1Char(')');
    return row;
}

// One statement per batch of rows instead of one per row: the batch travels
// as one parameter, an array of the table's own row type, which the server
// reads as COPY reads a file, each value through its column's type and width.
// The values were typed and checked by the column rules before.
void InsertBatch(const MasterCsv::MasterTable& table, const QVector<QVariantList>& rows, int from, int to)
{
    QString batch = QStringLiteral("{");
    for (int r = from; r < to; ++r) {
        if (r > from)
            batch += QLatin1Char(',');
        appendQuoted(batch, rowLiteral(rows[r]));
    }
    batch += QLatin1Char('}');

    QStringList columns;
    for (const MasterCsv::MasterColumn& c : table.columns)
        columns << quoted(c.name);
    const QString target = QStringLiteral("\"KORU\".") + quoted(table.name);
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO %1 (%2)").arg(target, columns.join(QStringLiteral(", "))));
    q.Add(QStringLiteral("SELECT %1 FROM UNNEST(CAST(:ROWS AS %2[]))").arg(columns.join(QStringLiteral(", ")), target));
    q.ParamStr(QStringLiteral("ROWS"), batch, int(batch.size()));
    q.ExecSQL();
}

// A row literal is read by position, so the table's columns must stand in the
// order the master's rules give them.
void CheckColumnOrder(const MasterCsv::MasterTable& table)
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT COLUMN_NAME AS CNAME FROM INFORMATION_SCHEMA.COLUMNS"));
    q.Add(QStringLiteral("WHERE TABLE_SCHEMA = :SCHEMA AND TABLE_NAME = :TNAME ORDER BY ORDINAL_POSITION"));
    q.ParamStr(QStringLiteral("SCHEMA"), QStringLiteral("KORU"), 63);
    q.ParamStr(QStringLiteral("TNAME"), table.name, 63);
    q.Open();
    QStringList actual, expected;
    for (; !q.Eof(); q.Next())
        actual << q.AsString(QStringLiteral("CNAME"));
    for (const MasterCsv::MasterColumn& c : table.columns)
        expected << c.name;
    if (actual != expected)
        throw DbError(QStringLiteral("EDatabaseError"),
            QStringLiteral("%1 の列 (%2) がマスタの列 (%3) と一致しません。")
                .arg(table.name, actual.join(QLatin1Char(',')), expected.join(QLatin1Char(','))));
}
}

QStringList MasterLoad::EmbeddedLines(const QString& resourceName)
{
    initMasterResources();
    QFile f(QStringLiteral(":/masters/") + resourceName);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("EResNotFound"), QStringLiteral("リソース %1 がありません。").arg(resourceName));
    const MasterCsv::DecodedText text = MasterCsv::decodeMasterText(f.readAll());
    if (!text.ok())
        throw DbError(QStringLiteral("EConvertError"), resourceName + QStringLiteral(": ") + text.error);
    return text.lines;
}

void MasterLoad::Load(const MasterCsv::MasterTable& table, const QStringList& lines, SetupObserver& ui)
{
    // A master without a row is a broken build, never an empty master.
    if (lines.isEmpty())
        throw DbError(QStringLiteral("EConvertError"), QStringLiteral("%1: the master text has no lines").arg(table.name));
    QVector<QVariantList> rows;
    rows.reserve(lines.size());
    ui.ProgressStart(int(lines.size()) - 1);
    TransactionGuard tx;
    for (int i = 0; i < lines.size(); ++i) {
        MasterCsv::MasterRow row = MasterCsv::convertMasterLine(table, lines[i], i + 1);
        if (!row.ok())
            throw DbError(QStringLiteral("EConvertError"), row.error);
        rows << std::move(row.values);
    }
    CheckColumnOrder(table);
    TKoruQuery del;
    del.Add(QStringLiteral("DELETE FROM \"KORU\".") + quoted(table.name));
    del.ExecSQL();
    for (int from = 0; from < rows.size(); from += kBatchRows) {
        const int to = std::min(int(rows.size()), from + kBatchRows);
        InsertBatch(table, rows, from, to);
        ui.Progress(to - 1);
    }
    tx.commit();
}
