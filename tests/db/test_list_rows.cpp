// Lists read in rowsets through bound columns come back field for field as a
// plain read gives them, whatever the texts hold and however long they are.
#include "DbError.h"
#include "KoruQuery.h"
#include "TestDb.h"

#include <QtTest>

// The SELECT of `columns`, read as a list (in rowsets) or plainly.
void Select(TKoruQuery& q, const QVector<TListColumn>& columns, bool list)
{
    if (list)
        q.AddListSelect(columns);
    else
        q.Add(TKoruQuery::PlainSelect(columns));
}

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    void valuesComeBackAsAPlainReadGivesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cursor");
        QTest::newRow("empty") << QString(QLatin1String("")) << false;
        QTest::newRow("digits and colons") << QStringLiteral("12:34:~") << false;
        QTest::newRow("separators and line breaks") << QStringLiteral("a\x1f"
                                                                      "b\x1e"
                                                                      "c\r\nd,\"e\"")
                                                    << false;
        QTest::newRow("outside the BMP") << QStringLiteral("𠮷野家🍣と髙橋") << false;
        QTest::newRow("half-width kana") << QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ") << false;
        // Just over the buffer a text of unknown size is bound to, and far
        // longer than any buffer and than the driver's pieces of 8,190
        // characters: read whole on their own.
        QTest::newRow("just over its buffer") << QStringLiteral("ｱ").repeated(257) << false;
        const QString longText = QStringLiteral("経過🍣\r\n").repeated(4000);
        QTest::newRow("long text") << longText << false;
        QTest::newRow("long text through a cursor") << longText << true;
        QTest::newRow("outside the BMP through a cursor") << QStringLiteral("𠮷野家🍣と髙橋~1:") << true;
    }
    void valuesComeBackAsAPlainReadGivesThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, cursor);
        const QString values = QStringLiteral("(CAST(:T AS TEXT), 7, CAST(9000000000 AS BIGINT),"
                                              " TIMESTAMPTZ '2026-12-15 23:59:58', CAST(NULL AS TEXT)),"
                                              " (NULL, NULL, NULL, NULL, :T)");
        const QVector<TListColumn> columns = {{QStringLiteral("T"), QStringLiteral("V.T"), TListColumn::Text},
            {QStringLiteral("I"), QStringLiteral("V.I"), TListColumn::Int},
            {QStringLiteral("L"), QStringLiteral("V.L"), TListColumn::Int64},
            {QStringLiteral("D"), QStringLiteral("V.D"), TListColumn::DateTime},
            {QStringLiteral("U"), QStringLiteral("V.U"), TListColumn::Text}};
        const auto read = [&](bool list) {
            TKoruQuery q;
            Select(q, columns, list);
            if (cursor)
                q.ReadInBatches(1);
            q.Add(QStringLiteral("FROM (VALUES %1) AS V(T, I, L, D, U)").arg(values));
            q.ParamStr(QStringLiteral("T"), text, 30000);
            q.Open();
            return q.FetchAll();
        };
        const TRowSet list = read(true);
        const TRowSet plain = read(false);
        QCOMPARE(list.fields, plain.fields);
        QCOMPARE(list.rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant a = list.rows[r][c], b = plain.rows[r][c];
                QVERIFY2(a.isNull() == b.isNull() && (a.isNull() || a == b),
                    qPrintable(QStringLiteral("row %1 %2: %3 / %4").arg(r).arg(columns[c].name, a.toString(), b.toString())));
            }
        QCOMPARE(list.rows[0][0].toString(), text);
        QCOMPARE(list.rows[0][3].toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58)));
    }

    // A list's dates and times, most of them met many times over, each come
    // back as a plain read gives it.
    void repeatedTimesComeBackAsAPlainReadGivesThem()
    {
        const QVector<TListColumn> columns = {{QStringLiteral("D"), QStringLiteral("G.D"), TListColumn::DateTime}};
        const auto read = [&](bool list) {
            TKoruQuery q;
            Select(q, columns, list);
            q.Add(QStringLiteral("FROM (SELECT TIMESTAMPTZ '1999-12-31 00:00:00' + (N % 97) * INTERVAL '1 day 1 hour 1 second'"
                                 " AS D FROM GENERATE_SERIES(1, 2000) AS S(N)) AS G"));
            q.Open();
            return q.FetchAll();
        };
        const TRowSet list = read(true);
        const TRowSet plain = read(false);
        QCOMPARE(list.rowCount(), 2000);
        for (int r = 0; r < list.rowCount(); ++r)
            QCOMPARE(list.rows[r][0].toDateTime(), plain.rows[r][0].toDateTime());
    }

    // Rows that fill several rowsets, and several FETCHes of a cursor that
    // end inside a rowset, come back in the query's order, read whole or one
    // at a time by name; no rows give none. The same statement, kept
    // prepared, then reads plainly again.
    void manyRowsKeepTheOrder_data()
    {
        QTest::addColumn<int>("batch");
        QTest::newRow("read whole") << 0;
        QTest::newRow("through a cursor") << 700;
    }
    void manyRowsKeepTheOrder()
    {
        QFETCH(int, batch);
        const QVector<TListColumn> columns = {{QStringLiteral("N"), QStringLiteral("G.N"), TListColumn::Int},
            {QStringLiteral("T"), QStringLiteral("G.T"), TListColumn::Text}};
        const auto query = [&](TKoruQuery& q, bool list, int rows) {
            Select(q, columns, list);
            if (batch > 0)
                q.ReadInBatches(batch);
            q.Add(QStringLiteral("FROM (SELECT N, REPEAT('ｱ', N % 7) || N AS T FROM GENERATE_SERIES(1, :ROWS) AS S(N)) AS G"));
            q.Add(QStringLiteral("ORDER BY (G.N * 7919) % 5003 DESC, G.N"));
            q.ParamInt(QStringLiteral("ROWS"), rows);
            q.Open();
        };
        TKoruQuery list, plain;
        query(list, true, 5000);
        const TRowSet a = list.FetchAll();
        query(plain, false, 5000);
        const TRowSet b = plain.FetchAll();
        QCOMPARE(a.fields, b.fields);
        QCOMPARE(a.rowCount(), 5000);
        for (int r = 0; r < a.rowCount(); ++r)
            QVERIFY2(a.rows[r] == b.rows[r], qPrintable(QString::number(r)));

        TKoruQuery byName;
        query(byName, true, 3);
        QStringList read;
        for (; !byName.Eof(); byName.Next())
            read << QString::number(byName.AsInteger(QStringLiteral("N"))) + byName.AsString(QStringLiteral("T"));
        QCOMPARE(read, (QStringList{QStringLiteral("3ｱｱｱ3"), QStringLiteral("1ｱ1"), QStringLiteral("2ｱｱ2")}));

        TKoruQuery none;
        query(none, true, 0);
        QVERIFY(none.Eof());
        QCOMPARE(none.FetchAll().rowCount(), 0);
    }

    // A field read by name from a list, as the commands read the current row.
    void fieldByName()
    {
        TKoruQuery q;
        q.AddListSelect({{QStringLiteral("A"), QStringLiteral("'x:y'"), TListColumn::Text},
            {QStringLiteral("B"), QStringLiteral("42"), TListColumn::Int}});
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("a")), QStringLiteral("x:y"));
        QCOMPARE(q.AsInteger(QStringLiteral("B")), 42);
        QVERIFY_THROWS_EXCEPTION(DbError, q.AsString(QStringLiteral("C")));
    }
};

QTEST_MAIN(TestListRows)
#include "test_list_rows.moc"
