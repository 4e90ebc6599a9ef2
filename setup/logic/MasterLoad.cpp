#include "MasterLoad.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "SetupObserver.h"
#include "UntDM.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

QString columnList(const MasterCsv::MasterTable& table)
{
    QStringList names;
    for (const MasterCsv::MasterColumn& c : table.columns)
        names << quoted(c.name);
    return names.join(QStringLiteral(", "));
}

QJsonValue jsonValue(const QVariant& v)
{
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    if (v.typeId() == QMetaType::Int)
        return QJsonValue(v.toInt());
    return QJsonValue(v.toString());
}

// One statement per batch instead of one per row: the rows travel as one JSON
// text that the server turns into records of the table's own row type, so
// every value still meets its column's type and width there. The values were
// typed and checked by the column rules before.
void InsertBatch(const MasterCsv::MasterTable& table, const QVector<QVariantList>& rows, int from, int to)
{
    QJsonArray batch;
    for (int r = from; r < to; ++r) {
        QJsonObject o;
        for (int c = 0; c < table.columns.size(); ++c)
            o.insert(table.columns[c].name, jsonValue(rows[r][c]));
        batch.append(o);
    }
    const QString json = QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact));
    const QString target = QStringLiteral("\"KORU\".") + quoted(table.name);
    TKoruQuery q;
    q.Add(QStringLiteral("INSERT INTO %1 (%2)").arg(target, columnList(table)));
    q.Add(QStringLiteral("SELECT %1").arg(columnList(table)));
    q.Add(QStringLiteral("FROM JSON_POPULATE_RECORDSET(CAST(NULL AS %1), CAST(:ROWS AS JSON))").arg(target));
    q.ParamStr(QStringLiteral("ROWS"), json, int(json.size()));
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
