#include "MasterLoad.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "SetupObserver.h"
#include "UntDM.h"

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
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Inside a column's parameter a line feed ends a value and a lone carriage
// return stands for null; neither can occur in a value, since a master text
// is cut into lines at both.
const QChar kEnd = QLatin1Char('\n');
const QChar kNull = QLatin1Char('\r');

// One statement per batch of rows instead of one per row. Each column travels
// as one text parameter holding that column's values of the batch; the
// server cuts it into an array and zips the arrays into rows, so every value
// still meets its column's type and width on the way in. The last element of
// every column is a null that only keeps a one-row batch of an empty text
// from becoming an empty array; the row count leaves it out.
void InsertBatch(const MasterCsv::MasterTable& table, const QVector<QVariantList>& rows, int from, int to)
{
    QStringList select, arrays, aliases;
    TKoruQuery q;
    for (int c = 0; c < table.columns.size(); ++c) {
        const MasterCsv::MasterColumn& col = table.columns[c];
        QString values;
        for (int r = from; r < to; ++r) {
            const QVariant& v = rows[r][c];
            if (v.isNull()) {
                values += kNull;
            } else {
                const QString text = v.toString();
                if (text.contains(kEnd) || text.contains(kNull))
                    throw DbError(QStringLiteral("EConvertError"),
                                  QStringLiteral("line %1, column %2: line break in a field").arg(r + 1).arg(col.name));
                values += text;
            }
            values += kEnd;
        }
        values += kNull;
        const QString param = QStringLiteral("C%1").arg(c);
        q.ParamStr(param, values, int(values.size()));
        const QString array = QStringLiteral("STRING_TO_ARRAY(:%1, CHR(10), CHR(13))").arg(param);
        arrays << (col.kind == MasterCsv::ColumnKind::Integer ? QStringLiteral("CAST(%1 AS integer[])").arg(array) : array);
        select << quoted(col.name);
    }
    q.Add(QStringLiteral("INSERT INTO \"KORU\".%1 (%2)").arg(quoted(table.name), select.join(QStringLiteral(", "))));
    q.Add(QStringLiteral("SELECT %1 FROM UNNEST(").arg(select.join(QStringLiteral(", "))));
    q.Add(arrays.join(QStringLiteral(",\n")));
    q.Add(QStringLiteral(") WITH ORDINALITY AS \"BATCH\"(%1, \"ROWNO\")").arg(select.join(QStringLiteral(", "))));
    q.Add(QStringLiteral("WHERE \"ROWNO\" <= :ROWCOUNT"));
    q.ParamInt(QStringLiteral("ROWCOUNT"), to - from);
    q.ExecSQL();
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
    QVector<QVariantList> rows;
    rows.reserve(lines.size());
    ui.ProgressStart(int(lines.size()) - 1);
    dmMAIN->begin();
    try {
        for (int i = 0; i < lines.size(); ++i) {
            MasterCsv::MasterRow row = MasterCsv::convertMasterLine(table, lines[i], i + 1);
            if (!row.ok())
                throw DbError(QStringLiteral("EConvertError"), row.error);
            rows << std::move(row.values);
        }
        TKoruQuery del;
        del.Add(QStringLiteral("DELETE FROM \"KORU\".") + quoted(table.name));
        del.ExecSQL();
        for (int from = 0; from < rows.size(); from += kBatchRows) {
            const int to = std::min(int(rows.size()), from + kBatchRows);
            InsertBatch(table, rows, from, to);
            ui.Progress(to - 1);
        }
        dmMAIN->commit();
    } catch (...) {
        dmMAIN->rollback();
        throw;
    }
}
