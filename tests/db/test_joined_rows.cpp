// Lists read as one text per row come back field for field as a plain read
// gives them, whatever characters the texts hold.
#include "DbError.h"
#include "KoruQuery.h"
#include "TestDb.h"

#include <QtTest>

// Runs the same SELECT twice, once through AddJoinedSelect and once through PlainSelect, and
// compares the two results by position, with the plain read as the reference. The tests build
// their own rows in SQL from VALUES, GENERATE_SERIES or constants, so they read no stored table.
// The select list has to be added before the FROM text, and parameters are set before Open.
// RowLength is declared as a metatype because QtTest carries it as a data column of the first
// test.
Q_DECLARE_METATYPE(TKoruQuery::RowLength)

class TestJoinedRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Each row pairs a text with the row length to ask for; the test that follows fetches both by
    // these column names.
    void valuesComeBackAsAPlainReadGivesThem_data()
    {
        using L = TKoruQuery::RowLength;
        QTest::addColumn<QString>("text");
        QTest::addColumn<L>("length");
        QTest::newRow("empty") << QString(QLatin1String("")) << L::Short;
        QTest::newRow("digits and colons") << QStringLiteral("12:34:~") << L::Short;
        QTest::newRow("tilde alone") << QStringLiteral("~") << L::Short;
        // The literal is split after each hex escape because \x takes every hex digit that
        // follows: joined up, "\x1fb" would be one character instead of 0x1f and a b.
        QTest::newRow("separators and line breaks") << QStringLiteral("a\x1f"
                                                                      "b\x1e"
                                                                      "c\r\nd,\"e\"")
                                                    << L::Short;
        QTest::newRow("outside the BMP") << QStringLiteral("𠮷野家🍣と髙橋") << L::Short;
        QTest::newRow("half-width kana") << QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ") << L::Short;
        // Longer than the driver's pieces of 8,190 characters, either way.
        const QString longText = QStringLiteral("経過🍣\r\n").repeated(4000);
        // Six UTF-16 units repeated 4000 times give 24,000, still under the 30000 passed to
        // ParamStr below.
        QTest::newRow("long text in a list of short rows") << longText << L::Short;
        QTest::newRow("long text in a list of long rows") << longText << L::Long;
        QTest::newRow("long text, all rows in one text") << longText << L::ShortAllInOne;
        QTest::newRow("outside the BMP, all rows in one text") << QStringLiteral("𠮷野家🍣と髙橋~1:") << L::ShortAllInOne;
    }
    void valuesComeBackAsAPlainReadGivesThem()
    {
        QFETCH(QString, text);
        QFETCH(TKoruQuery::RowLength, length);
        // The first row's casts give the columns their types, which the bare NULLs of the second
        // row then take. The text stands first in one row and last in the other, with NULLs around
        // it, so a field shifted by one place would show. 9000000000 does not fit in 32 bits.
        const QString values = QStringLiteral("(CAST(:T AS TEXT), 7, CAST(9000000000 AS BIGINT),"
                                              " TIMESTAMPTZ '2026-12-15 23:59:58', CAST(NULL AS TEXT)),"
                                              " (NULL, NULL, NULL, NULL, :T)");
        const QVector<TJoinedColumn> columns = {{QStringLiteral("T"), QStringLiteral("V.T"), TJoinedColumn::Text},
            {QStringLiteral("I"), QStringLiteral("V.I"), TJoinedColumn::Int},
            {QStringLiteral("L"), QStringLiteral("V.L"), TJoinedColumn::Int64},
            {QStringLiteral("D"), QStringLiteral("V.D"), TJoinedColumn::DateTime},
            {QStringLiteral("U"), QStringLiteral("V.U"), TJoinedColumn::Text}};
        const auto read = [&](bool joined) {
            TKoruQuery q;
            if (joined)
                q.AddJoinedSelect(columns, length);
            else
                q.Add(TKoruQuery::PlainSelect(columns));
            // Only the placeholder :T goes into the SQL; the text itself is passed as a parameter,
            // so its quotes and line breaks need no escaping here.
            q.Add(QStringLiteral("FROM (VALUES %1) AS V(T, I, L, D, U)").arg(values));
            q.ParamStr(QStringLiteral("T"), text, 30000);
            q.Open();
            return q.FetchAll();
        };
        const TRowSet joined = read(true);
        const TRowSet plain = read(false);
        QCOMPARE(joined.fields, plain.fields);
        QCOMPARE(joined.rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant a = joined.rows[r][c], b = plain.rows[r][c];
                // Nullness is compared first, so a NULL that came back as an empty text or a zero
                // fails.
                QVERIFY2(a.isNull() == b.isNull() && (a.isNull() || a == b),
                    qPrintable(QStringLiteral("row %1 %2: %3 / %4").arg(r).arg(columns[c].name, a.toString(), b.toString())));
            }
        // The two reads could agree and both be wrong, so the first row is also held against the
        // values that went in.
        QCOMPARE(joined.rows[0][0].toString(), text);
        QCOMPARE(joined.rows[0][3].toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58)));
    }

    // A list's dates and times, most of them met many times over, each come
    // back as a plain read gives it.
    void repeatedTimesComeBackAsAPlainReadGivesThem()
    {
        const QVector<TJoinedColumn> columns = {{QStringLiteral("D"), QStringLiteral("G.D"), TJoinedColumn::DateTime}};
        const auto read = [&](bool joined) {
            TKoruQuery q;
            if (joined)
                q.AddJoinedSelect(columns);
            else
                q.Add(TKoruQuery::PlainSelect(columns));
            // N % 97 gives 97 different times over 2000 rows, each met 20 or 21 times. The step
            // moves day, hour and second together: N = 1 gives 2000-01-01 01:00:01.
            q.Add(QStringLiteral("FROM (SELECT TIMESTAMPTZ '1999-12-31 00:00:00' + (N % 97) * INTERVAL '1 day 1 hour 1 second'"
                                 " AS D FROM GENERATE_SERIES(1, 2000) AS S(N)) AS G"));
            q.Open();
            return q.FetchAll();
        };
        const TRowSet joined = read(true);
        const TRowSet plain = read(false);
        QCOMPARE(joined.rowCount(), 2000);
        for (int r = 0; r < joined.rowCount(); ++r)
            QCOMPARE(joined.rows[r][0].toDateTime(), plain.rows[r][0].toDateTime());
    }

    // Rows that travel all in one text come back in the query's order, read
    // whole or one at a time by name; no rows give none.
    void allInOneKeepsTheOrder()
    {
        const QVector<TJoinedColumn> columns = {{QStringLiteral("N"), QStringLiteral("G.N"), TJoinedColumn::Int},
            {QStringLiteral("T"), QStringLiteral("G.T"), TJoinedColumn::Text}};
        // The caller owns the query and passes it in, so that it is still open for reading after
        // this returns.
        const auto query = [&](TKoruQuery& q, bool joined, int rows) {
            if (joined)
                q.AddJoinedSelect(columns, TKoruQuery::RowLength::ShortAllInOne);
            else
                q.Add(TKoruQuery::PlainSelect(columns));
            // The texts vary in length from row to row: N = 7 gives "7" with no kana, N = 13 gives
            // six kana and "13".
            q.Add(QStringLiteral("FROM (SELECT N, REPEAT('ｱ', N % 7) || N AS T FROM GENERATE_SERIES(1, :ROWS) AS S(N)) AS G"));
            // Scatters the rows so that the order differs from the one they are generated in. 5003
            // is prime and N stays below it, so no two rows share a key and the order is fully
            // fixed.
            q.Add(QStringLiteral("ORDER BY (G.N * 7919) % 5003 DESC, G.N"));
            q.ParamInt(QStringLiteral("ROWS"), rows);
            q.Open();
        };
        TKoruQuery joined, plain;
        query(joined, true, 5000);
        query(plain, false, 5000);
        const TRowSet a = joined.FetchAll(), b = plain.FetchAll();
        QCOMPARE(a.fields, b.fields);
        QCOMPARE(a.rowCount(), 5000);
        for (int r = 0; r < a.rowCount(); ++r)
            QVERIFY2(a.rows[r] == b.rows[r], qPrintable(QString::number(r)));

        TKoruQuery byName;
        query(byName, true, 3);
        QStringList read;
        // Open already stands on the first row, so Eof is tested before reading and Next comes
        // last.
        for (; !byName.Eof(); byName.Next())
            read << QString::number(byName.AsInteger(QStringLiteral("N"))) + byName.AsString(QStringLiteral("T"));
        // The sort keys of 1, 2 and 3 are 2916, 829 and 3745, so descending order gives 3, 1, 2.
        QCOMPARE(read, (QStringList{QStringLiteral("3ｱｱｱ3"), QStringLiteral("1ｱ1"), QStringLiteral("2ｱｱ2")}));

        TKoruQuery none;
        // GENERATE_SERIES(1, 0) yields no rows, so Eof must hold straight after Open.
        query(none, true, 0);
        QVERIFY(none.Eof());
        QCOMPARE(none.FetchAll().rowCount(), 0);
    }

    // A field read by name from a joined query, as the commands read the current row.
    void fieldByName()
    {
        TKoruQuery q;
        // The colon in 'x:y' looks like the start of a parameter name but sits inside a quoted
        // literal, and must come back as it is.
        q.AddJoinedSelect({{QStringLiteral("A"), QStringLiteral("'x:y'"), TJoinedColumn::Text},
            {QStringLiteral("B"), QStringLiteral("42"), TJoinedColumn::Int}});
        q.Open();
        // The column is named "A" and asked for as "a": the lookup ignores case.
        QCOMPARE(q.AsString(QStringLiteral("a")), QStringLiteral("x:y"));
        QCOMPARE(q.AsInteger(QStringLiteral("B")), 42);
        // A name that is not in the select list must throw, not read as an empty text.
        QVERIFY_THROWS_EXCEPTION(DbError, q.AsString(QStringLiteral("C")));
    }
};

QTEST_MAIN(TestJoinedRows)
#include "test_joined_rows.moc"
