// The rules of the clinical records that need no window.
#include "AllergyRules.h"
#include "KoruQuery.h"
#include "MasterFilter.h"
#include "Onset.h"
#include "RecordChecks.h"
#include "RecordHeader.h"
#include "RecordHistory.h"
#include "TestDb.h"
#include "UntDM.h"

#include <QtTest>

// Qt Test keeps its data columns as QVariant, so the types used in addColumn and QFETCH have to be
// known to the meta-type system.
Q_DECLARE_METATYPE(OnsetInput)
Q_DECLARE_METATYPE(Onset::Fault)

using Allergy::Row;
// A patient's current allergies travel through the data tables as one column of this vector type.
Q_DECLARE_METATYPE(QVector<Row>)

class TestRecordsLogic : public QObject {
    Q_OBJECT
private slots:
    // Most rules here are plain functions, but the onset text, the list key and the numbering are
    // also run on the server and need the connection.
    void initTestCase() { TestDb::Init(); }

    // The stored form is eight digits, YYYYMMDD, with zeros for what is not known. In the input a
    // month or day of 0 is the 頃 choice, and -1 means nothing is chosen.
    void onsetEncodingAndText_data()
    {
        QTest::addColumn<OnsetInput>("input");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        // The unknown flag outweighs a complete date: 2020-05-03 is still stored as all zeros.
        QTest::newRow("unknown") << OnsetInput{true, 2020, 5, 3} << "00000000"
                                 << "不明";
        QTest::newRow("year only") << OnsetInput{false, 2020, 0, -1} << "20200000"
                                   << "2020年頃";
        // Without a month a day has no meaning, so the 7 is dropped and the result equals that of
        // the year alone.
        QTest::newRow("day ignored under 頃 month") << OnsetInput{false, 2020, 0, 7} << "20200000"
                                                    << "2020年頃";
        // Day 0 leaves 00 at the end, and the text stops at the month with 頃 added.
        QTest::newRow("year and month") << OnsetInput{false, 2020, 5, 0} << "20200500"
                                        << "2020年05月頃";
        QTest::newRow("full date") << OnsetInput{false, 2020, 5, 3} << "20200503"
                                   << "2020年05月03日";
        QTest::newRow("december 31") << OnsetInput{false, 1999, 12, 31} << "19991231"
                                     << "1999年12月31日";
    }
    void onsetEncodingAndText()
    {
        QFETCH(OnsetInput, input);
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(Onset::Encode(input), stored);
        QCOMPARE(Onset::Text(stored), text);
        // The server computes the same list text.
        TKoruQuery q;
        // TextSql takes any SQL expression. Here it is a bound parameter, with a cast that gives
        // it a definite type, so the server's text can be compared with that of Onset::Text for
        // the same value.
        q.Add(QStringLiteral("SELECT %1 AS \"T\"").arg(Onset::TextSql(QStringLiteral("CAST(:H AS VARCHAR(8))"))));
        q.ParamStr(QStringLiteral("H"), stored, 8);
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("T")), text);
        // The round trip compares encodings and not inputs, because encoding may lose something:
        // {2020, 0, 7} is stored as 20200000 and comes back with day 0.
        if (!input.unknown) {
            const OnsetInput back = Onset::Decode(stored);
            QCOMPARE(Onset::Encode(back), stored);
        }
    }

    void onsetDecoding_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<OnsetInput>("expected");
        // An empty column gives year 0 and -1 for month and day, the state in which nothing has
        // been entered. It does not mean unknown, which has its own code.
        QTest::newRow("empty") << "" << OnsetInput{false, 0, -1, -1};
        // Blanks alone count as empty.
        QTest::newRow("blanks") << "   " << OnsetInput{false, 0, -1, -1};
        // The stored zeros hold no date, so year, month and day come from the second argument of
        // Decode and only the flag is set.
        QTest::newRow("unknown keeps inputs") << "00000000" << OnsetInput{true, 1990, 3, 4};
        QTest::newRow("year") << "20200000" << OnsetInput{false, 2020, 0, 0};
        QTest::newRow("month") << "20200500" << OnsetInput{false, 2020, 5, 0};
        QTest::newRow("full") << "20200503" << OnsetInput{false, 2020, 5, 3};
    }
    void onsetDecoding()
    {
        QFETCH(QString, stored);
        QFETCH(OnsetInput, expected);
        // The second argument is the same in all rows, but only the unknown row may take its
        // values; every other row must show none of 1990, 3 and 4.
        QCOMPARE(Onset::Decode(stored, OnsetInput{false, 1990, 3, 4}), expected);
    }

    // Nothing stored gives no text, in contrast to the eight zeros, which give 不明.
    void onsetText_emptyStored() { QCOMPARE(Onset::Text(QString()), QString()); }

    // Only one fault is reported, the first in the order year, month, day, calendar.
    void onsetChecks_data()
    {
        QTest::addColumn<OnsetInput>("input");
        QTest::addColumn<Onset::Fault>("fault");
        QTest::newRow("unknown skips every check") << OnsetInput{true, 0, -1, -1} << Onset::Fault::None;
        // Month and day are fine here, so the fault can only come from the year.
        QTest::newRow("empty year") << OnsetInput{false, 0, 1, 1} << Onset::Fault::Year;
        // Together with the row for 1900 this fixes the lowest accepted year.
        QTest::newRow("year 1899") << OnsetInput{false, 1899, 1, 1} << Onset::Fault::Year;
        // Month and day are both missing, and the month is the one reported.
        QTest::newRow("no month") << OnsetInput{false, 2020, -1, -1} << Onset::Fault::Month;
        QTest::newRow("month without day") << OnsetInput{false, 2020, 5, -1} << Onset::Fault::Day;
        // Month 0 ends the check, so the missing day is not a fault as it is with month 5 above.
        QTest::newRow("頃 month needs no day") << OnsetInput{false, 2020, 0, -1} << Onset::Fault::None;
        // Each part passes on its own; only the calendar refuses the combination.
        QTest::newRow("february 30") << OnsetInput{false, 2021, 2, 30} << Onset::Fault::NotADate;
        QTest::newRow("february 29 of a leap year") << OnsetInput{false, 2020, 2, 29} << Onset::Fault::None;
        QTest::newRow("april 31") << OnsetInput{false, 2020, 4, 31} << Onset::Fault::NotADate;
        // Day 0 is the 頃 choice and must not reach the calendar check, where it would not be a
        // date.
        QTest::newRow("day 頃") << OnsetInput{false, 2020, 2, 0} << Onset::Fault::None;
        QTest::newRow("year 1900") << OnsetInput{false, 1900, 1, 1} << Onset::Fault::None;
    }
    void onsetChecks()
    {
        QFETCH(OnsetInput, input);
        QFETCH(Onset::Fault, fault);
        QCOMPARE(Onset::Check(input), fault);
    }

    // What the checks of a new record find, in order, as "kind@field" words;
    // the window only shows them.
    void newRecordFindings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("surgeons");
        QTest::addColumn<int>("commentLength");
        QTest::addColumn<OnsetInput>("onset");
        QTest::addColumn<QDate>("end");
        // Findings are joined by blanks in the order they were made; the number is the field's
        // enum value. An empty string means that the record may be saved.
        QTest::addColumn<QString>("found");
        const OnsetInput may2020{false, 2020, 5, 0};
        // One empty entry stands for a surgeon list where no one is chosen; it is not an empty
        // list.
        const QStringList none{QString()};
        const QStringList first{QStringLiteral("doc1")};
        QTest::newRow("operation without a name") << "operation"
                                                  << " 　" << first << 0 << OnsetInput{} << QDate() << "refusal@1";
        // A question does not end the checks: the missing surgeon is asked about first, and the
        // comment, one character too long, is still refused after it.
        QTest::newRow("operation asked for its surgeon, then refused its comment")
            << "operation"
            << "胃切除" << none << 201 << OnsetInput{} << QDate() << "question@2 refusal@3";
        // 200 characters are the most that is accepted; the row above has 201.
        QTest::newRow("operation with a comment of the column's size")
            << "operation"
            << "胃切除" << first << 200 << OnsetInput{} << QDate() << "";
        QTest::newRow("disease without a name") << "disease"
                                                << "" << none << 0 << may2020 << QDate() << "refusal@1";
        // The fault found in the onset comes out as a refusal on the day field, whose value is 5.
        QTest::newRow("disease with a month but no day")
            << "disease"
            << "肺炎" << none << 0 << OnsetInput{false, 2020, 5, -1} << QDate() << "refusal@5";
        // The onset is May 2020 with an open day, so April 30 is before any day it could mean.
        QTest::newRow("disease ended before its onset") << "disease"
                                                        << "肺炎" << none << 0 << may2020 << QDate(2020, 4, 30) << "refusal@2";
        // May 1 lies in the onset's month, and with the day open it cannot be called too early.
        QTest::newRow("disease ended in its onset's month") << "disease"
                                                            << "肺炎" << none << 0 << may2020 << QDate(2020, 5, 1) << "";
    }
    void newRecordFindings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, surgeons);
        QFETCH(int, commentLength);
        QFETCH(OnsetInput, onset);
        QFETCH(QDate, end);
        QFETCH(QString, found);
        // Generic, so that it takes the result of either check; Kind is looked up in the type of
        // the finding itself.
        const auto words = [](const auto& findings) {
            QStringList w;
            for (const auto& f : findings.All())
                w << QStringLiteral("%1@%2")
                         .arg(f.kind == std::decay_t<decltype(f)>::Kind::Refusal       ? "refusal"
                                 : f.kind == std::decay_t<decltype(f)>::Kind::Question ? "question"
                                                                                       : "notice")
                         .arg(int(f.field));
            return w.join(QLatin1Char(' '));
        };
        if (kind == QLatin1String("operation")) {
            OperationRecord r;
            r.openm = name;
            r.doctors = surgeons;
            // Fills the comment with あ, which takes three bytes in UTF-8. As 200 of them pass, the
            // limit counts characters and not bytes.
            r.comm = QString(commentLength, QChar(0x3042));
            QCOMPARE(words(RecordChecks::Operation(1, 0, 0, r)), found);
        } else {
            DiseaseRecord r;
            r.byonm = name;
            r.enddte = end;
            QCOMPARE(words(RecordChecks::Disease(1, 0, 0, r, onset)), found);
        }
    }

    // The number is padded to five digits and RNO to four, so 12 and 3 give 00012 and 0003. With a
    // fixed width the keys sort as text in the same order as the numbers.
    void listKey_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("rno");
        QTest::addColumn<QString>("key");
        QTest::newRow("12, 3") << 12 << 3 << "000120003";
        QTest::newRow("1, 1") << 1 << 1 << "000010001";
        // The largest values that still fit fill all nine places.
        QTest::newRow("widest") << 99999 << 9999 << "999999999";
    }
    void listKey()
    {
        QFETCH(int, number);
        QFETCH(int, rno);
        QFETCH(QString, key);
        QCOMPARE(RecordHistory::SKey(number, rno), key);
        TKoruQuery q;
        // SKeySql builds the same key on the server from two SQL expressions. The casts give the
        // bound parameters an integer type, and both results must agree.
        q.Add(QStringLiteral("SELECT %1 AS \"K\"")
                  .arg(RecordHistory::SKeySql(QStringLiteral("CAST(:N AS INTEGER)"), QStringLiteral("CAST(:R AS INTEGER)"))));
        q.ParamInt(QStringLiteral("N"), number);
        q.ParamInt(QStringLiteral("R"), rno);
        q.Open();
        QCOMPARE(q.AsString(QStringLiteral("K")), key);
    }

    void birthText_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("text");
        QTest::newRow("showa") << QDate(1950, 3, 5) << "1950/3/5 (昭和25年3月5日)";
        // This row and the next are adjoining days: the era changes from 大正15 to 昭和1 on December
        // 25. A first year is written as 1, not as 元.
        QTest::newRow("first day of showa") << QDate(1926, 12, 25) << "1926/12/25 (昭和1年12月25日)";
        QTest::newRow("last day of taisho") << QDate(1926, 12, 24) << "1926/12/24 (大正15年12月24日)";
        QTest::newRow("heisei") << QDate(1989, 1, 8) << "1989/1/8 (平成1年1月8日)";
        QTest::newRow("reiwa") << QDate(2019, 5, 1) << "2019/5/1 (令和1年5月1日)";
        // 平成 counts 1989 as year 1, so 2019 is 31 up to April 30; the day after is already 令和1.
        QTest::newRow("last day of heisei") << QDate(2019, 4, 30) << "2019/4/30 (平成31年4月30日)";
        // 明治 counts 1868 as year 1, which makes 1900 year 33.
        QTest::newRow("meiji") << QDate(1900, 1, 1) << "1900/1/1 (明治33年1月1日)";
        // Day zero of the VCL's TDateTime, which stands for an empty date, so the text stays
        // empty.
        QTest::newRow("no birth date") << QDate(1899, 12, 30) << "";
    }
    void birthText()
    {
        QFETCH(QDate, birth);
        QFETCH(QString, text);
        QCOMPARE(RecordHeader::BirthText(birth), text);
    }

    void allergyRules_data()
    {
        QTest::addColumn<QVector<Row>>("current");
        // Kind of the entry being saved: 0 is なし, 1 is あり and 2 is 不詳.
        QTest::addColumn<int>("hkbn");
        QTest::addColumn<QDate>("adddte");
        QTest::addColumn<bool>("asksReplaceNone");
        QTest::addColumn<bool>("asksLoseAllergies");
        QTest::addColumn<int>("noneOverNone");
        // Numbers of the current rows that the save retires, the first member of each Row.
        QTest::addColumn<QVector<int>>("superseded");
        const QDate d1(2024, 1, 10), d2(2024, 2, 20);
        const Row none{1, Allergy::None, d1, QString()};
        const Row egg{2, Allergy::Present, d1, QStringLiteral("卵")};
        const Row milk{3, Allergy::Unclear, d1, QStringLiteral("牛乳")};
        using N = Allergy::NoneOverNone;
        QTest::newRow("first なし") << QVector<Row>{} << 0 << d1 << false << false << int(N::NoOther) << QVector<int>{};
        QTest::newRow("first あり") << QVector<Row>{} << 1 << d1 << false << false << int(N::NoOther) << QVector<int>{};
        // なし and an allergy exclude each other, so the user is asked first and row 1 is then
        // retired.
        QTest::newRow("あり over なし") << QVector<Row>{none} << 1 << d1 << true << false << int(N::NoOther) << QVector<int>{1};
        QTest::newRow("不詳 over なし") << QVector<Row>{none} << 2 << d1 << true << false << int(N::NoOther) << QVector<int>{1};
        // The other direction: saving なし retires all recorded allergies, rows 2 and 3, and asks
        // its own question.
        QTest::newRow("なし over allergies")
            << QVector<Row>{egg, milk} << 0 << d1 << false << true << int(N::NoOther) << QVector<int>{2, 3};
        // A second なし replaces the first without either question. Only the comparison of the dates
        // tells this case from the next one.
        QTest::newRow("なし over なし, same date")
            << QVector<Row>{none} << 0 << d1 << false << false << int(N::SameDate) << QVector<int>{1};
        QTest::newRow("なし over なし, other date")
            << QVector<Row>{none} << 0 << d2 << false << false << int(N::OtherDate) << QVector<int>{1};
        // Further allergies stand beside the earlier ones, so nothing is asked and nothing is
        // retired.
        QTest::newRow("あり over allergies")
            << QVector<Row>{egg, milk} << 1 << d1 << false << false << int(N::NoOther) << QVector<int>{};
    }
    void allergyRules()
    {
        QFETCH(QVector<Row>, current);
        QFETCH(int, hkbn);
        QFETCH(QDate, adddte);
        QFETCH(bool, asksReplaceNone);
        QFETCH(bool, asksLoseAllergies);
        QFETCH(int, noneOverNone);
        QFETCH(QVector<int>, superseded);
        QCOMPARE(Allergy::AsksReplaceNone(hkbn, current), asksReplaceNone);
        QCOMPARE(Allergy::AsksLoseAllergies(hkbn, current), asksLoseAllergies);
        // Compared as int because the column holds the enum as a plain number.
        QCOMPARE(int(Allergy::CompareNone(hkbn, adddte, current)), noneOverNone);
        QCOMPARE(Allergy::Superseded(hkbn, current), superseded);
        // Whatever the patient had, a save leaves the current rows consistent.
        const Row saved{9, hkbn, adddte, hkbn == 0 ? QString() : QStringLiteral("蕎麦")};
        // Row 9 matches no number in the data, and its substance, for an allergy, is not among
        // them, so it is a true addition in every case.
        QVERIFY(Allergy::IsConsistent(Allergy::AfterSave(current, 0, saved)));
    }

    // Consistent means no rows at all, any allergies without なし, or a single なし with nothing
    // beside it.
    void allergyConsistency_data()
    {
        QTest::addColumn<QVector<Row>>("current");
        QTest::addColumn<bool>("consistent");
        const Row none{1, 0, {}, {}};
        const Row egg{2, 1, {}, QStringLiteral("卵")};
        const Row milk{3, 2, {}, QStringLiteral("牛乳")};
        QTest::newRow("nothing") << QVector<Row>{} << true;
        QTest::newRow("one なし") << QVector<Row>{none} << true;
        QTest::newRow("allergies") << QVector<Row>{egg, milk} << true;
        QTest::newRow("なし beside an allergy") << QVector<Row>{none, egg} << false;
        // Two entries of なし are refused even though no allergy contradicts them.
        QTest::newRow("two なし") << QVector<Row>{none, Row{4, 0, {}, {}}} << false;
    }
    void allergyConsistency()
    {
        QFETCH(QVector<Row>, current);
        QFETCH(bool, consistent);
        QCOMPARE(Allergy::IsConsistent(current), consistent);
    }

    void sameSubstance_data()
    {
        QTest::addColumn<QString>("allehin");
        QTest::addColumn<int>("frno");
        QTest::addColumn<bool>("exists");
        // Number 0 belongs to no current row, so every row is compared.
        QTest::newRow("another row") << "卵" << 0 << true;
        // Row 2 is the one holding 卵. It is left out of the comparison, or a change to that row
        // would be refused because of its own text.
        QTest::newRow("the row being changed") << "卵" << 2 << false;
        // 卵白 begins with 卵, but only the whole text counts as the same substance.
        QTest::newRow("other text") << "卵白" << 0 << false;
    }
    void sameSubstance()
    {
        QFETCH(QString, allehin);
        QFETCH(int, frno);
        QFETCH(bool, exists);
        const QVector<Row> current{{2, 1, {}, QStringLiteral("卵")}, {5, 1, {}, QStringLiteral("小麦")}};
        QCOMPARE(Allergy::SameSubstanceExists(allehin, frno, current), exists);
    }

    // Two workstations add a record for one patient at once and read the
    // same highest numbers: the key refuses the later insert, and that save
    // runs again with the next numbers instead of showing the key error.
    void newRecordNumberTakenMeanwhile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number"); // of the saved record; 0 where RNO alone numbers
        QTest::addColumn<int>("rno");
        // Number 1 is there from the start and the other workstation takes 2, so the save ends
        // with 3, and RNO 1 because it is a new record.
        QTest::newRow("disease") << "D_KANBYO" << 3 << 1;
        QTest::newRow("operation") << "D_KANOPE" << 3 << 1;
        // Without a number of its own the record counts by RNO: 1 exists, 2 is taken meanwhile and
        // 3 is saved.
        QTest::newRow("allergy") << "M_ALLERGY" << 0 << 3;
        QTest::newRow("device") << "M_DEVICE" << 0 << 3;
    }
    void newRecordNumberTakenMeanwhile()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFETCH(int, rno);
        const RecordKind& k = kind == QLatin1String("D_KANBYO") ? RecordKinds::Disease()
            : kind == QLatin1String("D_KANOPE")                 ? RecordKinds::Operation()
            : kind == QLatin1String("M_ALLERGY")                ? RecordKinds::Allergy()
                                                                : RecordKinds::Device();
        // Builds the same insert for both sides, so they collide on the key alone. Kinds with a
        // number have one more key column. The patient is 7, as in the call of SaveVersion below.
        const auto insertSql = [&k](const RecordKey& key) {
            return k.HasNumber() ? QStringLiteral("INSERT INTO %1 (\"ID\", \"%2\", \"RNO\", \"DELKBN\") VALUES (7, %3, %4, 0)")
                                       .arg(RecordHistory::Table(k), k.numberField)
                                       .arg(key.number)
                                       .arg(key.rno)
                                 : QStringLiteral("INSERT INTO %1 (\"ID\", \"RNO\", \"DELKBN\") VALUES (7, %2, 0)")
                                       .arg(RecordHistory::Table(k))
                                       .arg(key.rno);
        };
        // This class has no init(), so the test empties the table itself; the expected numbers
        // depend on it.
        TestDb::Truncate({kind});
        TestDb::Exec(insertSql(RecordKey{k.HasNumber() ? 1 : 0, 1}));
        OtherWorkstation other;
        int inserts = 0;
        RecordHistory::SaveSteps steps;
        // SaveVersion calls this with the numbers it has chosen. On the first call the other side
        // inserts them first, so the insert after it breaks the key; on the second call the
        // numbers are new and free.
        steps.insert = [&](qint64, const RecordKey& key) {
            // The other workstation's save commits the same numbers first.
            if (inserts++ == 0)
                other.Exec(insertSql(key));
            TKoruQuery q;
            q.Add(insertSql(key));
            q.ExecSQL();
        };
        // A default key stands for a record not saved yet; SaveVersion writes the final numbers
        // into it.
        RecordKey opened;
        QCOMPARE(RecordHistory::SaveVersion(k, 7, opened, steps), RecordHistory::SaveResult::Saved);
        // One refused attempt and one that succeeded. A value of 1 would mean that no collision
        // took place and the test had shown nothing.
        QCOMPARE(inserts, 2);
        QCOMPARE(opened.number, number);
        QCOMPARE(opened.rno, rno);
        // The first row, the other workstation's and this one; the refused attempt has left
        // nothing behind.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(RecordHistory::Table(k))).toInt(), 3);
        // The retry must not leave a transaction open, as the next data row works on the same
        // connection.
        QVERIFY(!dmMAIN->inTransaction());
    }

    // An empty condition does not filter, and the others must all hold.
    void masterFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QString>("icd");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("no condition") << ""
                                      << ""
                                      << "" << QStringList{"A00", "A09", "B00", "XA0"};
        // XA0 contains A0 but does not begin with it, so it is left out.
        QTest::newRow("icd begins with A0") << ""
                                            << ""
                                            << "A0" << QStringList{"A00", "A09"};
        // Blanks around the code are removed and case is ignored.
        QTest::newRow("icd lower case") << ""
                                        << ""
                                        << " a0 " << QStringList{"A00", "A09"};
        // The kana may match at any place: レラ ends both コレラ and カリコレラ.
        QTest::newRow("kana anywhere") << ""
                                       << "レラ"
                                       << "" << QStringList{"A00", "XA0"};
        // A00 also begins with A, but its name lacks 腸炎.
        QTest::newRow("name and icd") << "腸炎"
                                      << ""
                                      << "A" << QStringList{"A09"};
        // Quote and percent sign are ordinary characters here; only the third name contains them.
        QTest::newRow("quote taken literally") << "'%"
                                               << ""
                                               << "" << QStringList{"B00"};
    }
    void masterFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, kana);
        QFETCH(QString, icd);
        QFETCH(QStringList, codes);
        // The filter works on rows in memory, so a small set built by hand is enough. Each row
        // lists its values in the order of the fields.
        TRowSet master;
        master.fields = {QStringLiteral("BYONM"), QStringLiteral("BYOKANA"), QStringLiteral("ICD102013")};
        master.rows = {{QStringLiteral("コレラ"), QStringLiteral("コレラ"), QStringLiteral("A00")},
            {QStringLiteral("感染性腸炎"), QStringLiteral("カンセンセイチョウエン"), QStringLiteral("A09")},
            {QStringLiteral("疱疹'%"), QStringLiteral("ホウシン"), QStringLiteral("B00")},
            {QStringLiteral("仮コレラ"), QStringLiteral("カリコレラ"), QStringLiteral("XA0")}};
        const TRowSet out = MasterFilter::FilterDiseases(master, name, kana, icd);
        QStringList got;
        for (int r = 0; r < out.rowCount(); ++r)
            got << out.value(r, QStringLiteral("ICD102013")).toString();
        // The codes are compared unsorted, so the filter also has to keep the order of the master.
        QCOMPARE(got, codes);
    }
};

// Supplies main(). The moc include below it is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestRecordsLogic)
#include "test_records_logic.moc"
