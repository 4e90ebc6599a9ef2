// The patient CSV import window and its error log on real windows, real
// files and a real database.
#include "CommonU.h"
#include "Cp932.h"
#include "FrmDspErrLogU.h"
#include "FrmImpKanjaU.h"
#include "NextModal.h"
#include "PatientFixtures.h"
#include "PatientImport.h"
#include "ProgressWatch.h"
#include "UntDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <future>
#include <thread>

using namespace PatientFixture;

namespace {
// Comes after the checks on file and mapping and before the file is read for the run: checkImport
// expects a failed check to stop without it, and filesRefused expects the unreadable file to be
// reported after it.
const QString kQuestion = QStringLiteral("実行します。よろしいですか？");
// The end of a run that wrote `count` records.
QString importDone(int count) { return QStringLiteral("取込終了しました。\r\n取込件数：%1件").arg(count); }
// The second count takes in rows that failed a check as well as rows that repeat a patient number
// of the same file. Patients already on file and left alone are in neither count.
QString errors(int imported, int skipped)
{
    return QStringLiteral(
        "取込時にエラーがありました。エラーログを表示します。\r\n取込件数：%1件　エラーで取り込まなかった件数：%2件")
        .arg(imported)
        .arg(skipped);
}
const QString kFailed = QStringLiteral("更新に失敗しました。");
// Kept apart from kFailed because here trying again can help: the next run finds the other
// workstation's patient on file.
const QString kConflict
    = QStringLiteral("他の端末で患者情報が登録されたため、更新に失敗しました。\r\nもう一度取り込んでください。");

enum class Enc { Cp932, Utf8Bom };

// toUtf8 writes no byte order mark, so the three bytes are put in front by hand.
QByteArray encoded(const QString& text, Enc e)
{
    return e == Enc::Cp932 ? Cp932::Encode(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Runs the import whose run ends with errors; the text of the error log
// window it opens, which is closed.
QString importShowingLog(TFrmImpKanja& w)
{
    QString shown;
    // Registered before the click, because the click runs the whole import and does not return
    // until the modal log window is closed. The handler therefore reads the text and closes the
    // window while the click is still being handled.
    auto ran = ::OnNextModal<TFrmDspErrLog>([&](TFrmDspErrLog* log) {
        shown = log->memErrLog->toPlainText();
        log->close();
    });
    QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
    // The substitute text equals no expected log, so when the window never came the caller's
    // comparison fails and says why.
    return *ran ? shown : QStringLiteral("(no error log shown)");
}

// The fields of the file "id,name,sex,birth[,more]" mapped to their lists.
void mapBasic(TFrmImpKanja& w)
{
    // Entry 0 of each list is 対象項目無し, so index n is the nth column of the file. A file must have
    // been chosen first; until then the lists hold nothing but entry 0.
    w.cmbFld[size_t(ImportField::Id)]->setCurrentIndex(1);
    w.cmbFld[size_t(ImportField::Name)]->setCurrentIndex(2);
    w.cmbFld[size_t(ImportField::Sex)]->setCurrentIndex(3);
    w.cmbFld[size_t(ImportField::Birth)]->setCurrentIndex(4);
}

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Builds an SQL condition for Count and Value that picks one version of one patient: patient(7, 2)
// gives "ID" = 7 AND "RNO" = 2. The extra condition is joined with a bare AND, so one that
// contains OR has to bring its own brackets.
QString patient(qint64 id, int rno, const QString& more = QString())
{
    return QStringLiteral("\"ID\" = %1 AND \"RNO\" = %2").arg(id).arg(rno) + (more.isEmpty() ? QString() : " AND " + more);
}
}

// Most tests write a CSV file, drive the window by clicks, compare the messages a MessageRecorder
// collected and then look at M_KANJA and the saved settings. init empties the table and removes
// the settings file before each test and each data row, so no test may count on what another left
// behind. The folder m_dir is shared by all of them and is not emptied.
class TestPatientImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_chosen; // what the open dialog answers

    // Returns the full path, or an empty string when the file cannot be opened. Truncate matters
    // because tests reuse the default name in the shared folder: a shorter text must not keep the
    // tail of a longer one.
    QString writeCsv(const QString& text, Enc e = Enc::Cp932, const QString& name = QStringLiteral("患者.csv"))
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        // The file is opened without the Text flag, so line ends reach the disk exactly as the
        // test spells them. It is closed when f goes out of scope, before the caller hands the
        // path to a window.
        f.write(encoded(text, e));
        return path;
    }

    void choose(TFrmImpKanja& w, const QString& path)
    {
        // Set before the click, since the presenter installed in initTestCase reads this field at
        // the moment the window asks for a file.
        m_chosen = path;
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    }

    // The file chosen, the basic fields mapped and the import run.
    void importFile(const QString& path, bool overwrite, MessageRecorder& rec)
    {
        // Fits runs that end with a message. A run with row errors opens the log window, which has
        // to be closed by importShowingLog. The window lives only within this call, so callers
        // check the messages and the database afterwards.
        TFrmImpKanja w;
        w.show();
        choose(w, path);
        mapBasic(w);
        w.cbUpd->setChecked(overwrite);
        // Drops anything said while the file was chosen, so that the recorder holds the messages
        // of the run alone, beginning with the question.
        rec.clear();
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        TestDb::Init();
        // This user name is what the tests later expect in INSUSERID and UPDUSERID.
        TestDb::LoginAs(QStringLiteral("imp1"));
        // koru.ini lives in the per-user folder, there on every workstation.
        QVERIFY(QDir().mkpath(AppDataFolder()));
        // Replaces the file dialog, so that no real one opens and waits for a user. The function
        // holds this object's pointer, which is why cleanupTestCase takes it out again.
        FileDlg::SetOpenPresenter([this](const QString&, const QString&) { return m_chosen; });
    }

    void init()
    {
        TestDb::Truncate({QStringLiteral("M_KANJA")});
        // Without the settings file the window opens with no remembered path and no mapping, as
        // headerAndSettings expects of its first window.
        QFile::remove(IniFilePath());
    }

    void cleanupTestCase() { FileDlg::SetOpenPresenter({}); }

    // With the header ticked the first line fills the lists and is not
    // imported; the settings are kept and come back on reopening. Without
    // the header the first line is a row like any other.
    void headerAndSettings()
    {
        // The second patient's sex is quoted with blanks around it and the kana is empty; the
        // checks below expect these to be stored as 0 and as NULL.
        const QString path = writeCsv(QStringLiteral("番号,氏名,性別,生年月日,カナ\r\n"
                                                     "1,山田　花子,1,1960/1/2,ﾔﾏﾀﾞ ﾊﾅｺ\r\n"
                                                     "2,佐藤～一,\" 0 \",1970/12/31,\r\n"));
        MessageRecorder rec;
        {
            // The inner block destroys this window before the next one is opened, so the second
            // can know the file and mapping only from the saved settings.
            TFrmImpKanja w;
            w.show();
            // With no file remembered the focus starts on the path. Once a file is remembered it
            // starts on the first list, as the second window shows.
            QCOMPARE(w.focusWidget(), w.edtPath);
            QCOMPARE(items(w.cmbFld[0]), QStringList{QStringLiteral("対象項目無し")});
            choose(w, path);
            QCOMPARE(w.edtPath->text(), path);
            QCOMPARE(items(w.cmbFld[12]),
                (QStringList{QStringLiteral("対象項目無し"), QStringLiteral("番号"), QStringLiteral("氏名"),
                    QStringLiteral("性別"), QStringLiteral("生年月日"), QStringLiteral("カナ")}));
            mapBasic(w);
            w.cmbFld[size_t(ImportField::Kana)]->setCurrentIndex(5);
            w.cbHead->setChecked(true);
            QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
            // Three lines in the file, two imported: the header is not counted, and the run
            // reports no error for it.
            QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(2)}));
        }
        QCOMPARE(Count(QStringLiteral("TRUE")), 2);
        QCOMPARE(Count(patient(1, 1,
                     QStringLiteral("\"ACTKBN\" = 1 AND \"DELKBN\" = 0 AND \"SEX\" = 1"
                                    " AND \"KNJNAME\" = '山田　花子' AND \"KNJKANA\" = 'ﾔﾏﾀﾞ ﾊﾅｺ'"
                                    " AND \"INSUSERID\" = 'imp1' AND \"INSDTM\" IS NOT NULL"
                                    " AND \"UPDDTM\" IS NULL AND \"POSTCD\" IS NULL"))),
            1);
        // Value gives the whole column as text; its first ten characters are the date, and
        // whatever follows is left out of the comparison.
        QCOMPARE(Value(QStringLiteral("BIRTH"), patient(1, 1)).left(10), QStringLiteral("1960-01-02"));
        QCOMPARE(Count(patient(2, 1, QStringLiteral("\"KNJNAME\" = '佐藤～一' AND \"SEX\" = 0 AND \"KNJKANA\" IS NULL"))), 1);

        rec.clear();
        {
            TFrmImpKanja w;
            w.show();
            QCOMPARE(w.edtPath->text(), path);
            QCOMPARE(w.cmbFld[size_t(ImportField::Id)]->currentIndex(), 1);
            QCOMPARE(w.cmbFld[size_t(ImportField::Kana)]->currentIndex(), 5);
            QCOMPARE(w.cmbFld[size_t(ImportField::Post)]->currentIndex(), 0);
            // The text as well as the index is checked: the lists must have been filled again with
            // the file's column names for index 4 to read 生年月日.
            QCOMPARE(w.cmbFld[size_t(ImportField::Birth)]->currentText(), QStringLiteral("生年月日"));
            QVERIFY(w.cbHead->isChecked());
            QVERIFY(!w.cbUpd->isChecked());
            QCOMPARE(w.focusWidget(), w.cmbFld[0]);

            w.cbHead->setChecked(false);
            // The header line fails on its number, 番号, and yields a single log line although its
            // sex and birth date are no values either: a refused row is logged once.
            QCOMPARE(importShowingLog(w), QStringLiteral("1件目の患者番号が数値ではありません。（番号）"));
            // The counts are 0 and 1 for three rows: the two patients already on file are passed
            // over without being counted as errors.
            QCOMPARE(rec.texts(), (QStringList{kQuestion, errors(0, 1)}));
        }
        // Both patients are on file and overwriting is off: nothing changes.
        QCOMPARE(Count(QStringLiteral("TRUE")), 2);
        // The header box was unticked just before a run that ended with errors, so this shows that
        // such a run saves its settings too.
        QCOMPARE(LoadImportSettings().header, false);
    }

    // Another system's codes for sex, kept with the mapping; birth dates as
    // yyyymmdd; kana in the stored form; the counts said after errors.
    void otherSystemsCodes_data()
    {
        QTest::addColumn<QString>("male");
        QTest::addColumn<QString>("female");
        QTest::addColumn<QString>("sexes"); // SEX of patients 1 and 2, "-" when refused
        QTest::addColumn<QString>("log");
        // The file gives sexes 1, 2 and 0. Male is stored as 0 and female as 1, so with codes 0
        // and 1 patient 1 is stored as 1 and patient 2 is refused.
        QTest::newRow("as before, 0 and 1") << "0"
                                            << "1"
                                            << "1|-"
                                            << "2件目の性別が0又は1ではありません。（2）";
        // With codes 1 and 2 the same file stores patient 1 as 0 and patient 2 as 1, and now it is
        // patient 3, with 0, that is refused. The log message names the codes in force.
        QTest::newRow("1 男 and 2 女") << "1"
                                       << "2"
                                       << "0|1"
                                       << "3件目の性別が1又は2ではありません。（0）";
    }
    void otherSystemsCodes()
    {
        QFETCH(QString, male);
        QFETCH(QString, female);
        QFETCH(QString, sexes);
        QFETCH(QString, log);
        const QString path = writeCsv(QStringLiteral("1,山本　太郎,1,19600102,やまもと　たろう\r\n"
                                                     "2,山本　花子,2,1962/3/4,ヤマモト　ハナコ\r\n"
                                                     "3,山本　一,0,19650506,\r\n"));
        MessageRecorder rec;
        {
            TFrmImpKanja w;
            w.show();
            choose(w, path);
            mapBasic(w);
            w.cmbFld[size_t(ImportField::Kana)]->setCurrentIndex(5);
            w.edtSexMale->setText(male);
            w.edtSexFemale->setText(female);
            QCOMPARE(importShowingLog(w), log);
            // Either pair of codes refuses exactly one of the three rows, so both data rows share
            // these counts.
            QCOMPARE(rec.texts(), (QStringList{kQuestion, errors(2, 1)}));
        }
        QStringList stored;
        // Patient 3 is left out here; whether that row was taken shows in the log and in the
        // counts.
        for (int id : {1, 2})
            stored << (Count(patient(id, 1)) == 1 ? Value(QStringLiteral("SEX"), patient(id, 1)) : QStringLiteral("-"));
        QCOMPARE(stored.join(u'|'), sexes);
        QCOMPARE(Value(QStringLiteral("BIRTH"), patient(1, 1)).left(10), QStringLiteral("1960-01-02"));
        // The file has this name in hiragana with a full-width space; it is stored as half-width
        // katakana with a half-width space.
        QCOMPARE(Value(QStringLiteral("KNJKANA"), patient(1, 1)), QStringLiteral("ﾔﾏﾓﾄ ﾀﾛｳ"));
        // The codes come back with the mapping.
        TFrmImpKanja again;
        again.show();
        QCOMPARE(again.edtSexMale->text(), male);
        QCOMPARE(again.edtSexFemale->text(), female);
    }

    void samePatientTwiceInOneFile_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("versions");
        QTest::newRow("overwrite, rows differ") << true << "3,後の名前,1,1980/5/6" << 2;
        // 1980/05/06 and 1980/5/6 are the same day, so the rows must be compared by value and not
        // by their text.
        QTest::newRow("overwrite, rows equal") << true << "3,前の名前,1,1980/05/06" << 1;
    }
    void samePatientTwiceInOneFile()
    {
        QFETCH(bool, overwrite);
        QFETCH(QString, second);
        QFETCH(int, versions);
        MessageRecorder rec;
        importFile(writeCsv(QStringLiteral("3,前の名前,1,1980/5/6\r\n4,他,0,1990/1/1\r\n") + second + "\r\n"), overwrite, rec);
        // One record is patient 4 and the others are versions of patient 3: 3 when the rows
        // differ, 2 when they are equal. An equal repetition is neither counted nor reported as an
        // error.
        QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(versions + 1)}));
        QCOMPARE(Count(QStringLiteral("\"ID\" = 3")), versions);
        // However often the file names a patient, a single version stays active.
        QCOMPARE(Count(QStringLiteral("\"ID\" = 3 AND \"ACTKBN\" = 1")), 1);
        QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 3 AND \"ACTKBN\" = 1")),
            versions == 2 ? QStringLiteral("後の名前") : QStringLiteral("前の名前"));
        // The first version stays in the table, made inactive and stamped with the user and time
        // of the change, although the same run wrote it.
        if (versions == 2)
            QCOMPARE(
                Count(patient(3, 1, QStringLiteral("\"ACTKBN\" = 0 AND \"UPDUSERID\" = 'imp1' AND \"UPDDTM\" IS NOT NULL"))), 1);
        QCOMPARE(Count(QStringLiteral("\"ID\" = 4")), 1);
    }

    // Without overwriting, a number the file gave before is not taken again
    // and each such row is a line of the log, in file order among the rows
    // that failed their checks, and counted among those not imported.
    void duplicateRowsAreLoggedWithoutOverwriting()
    {
        MessageRecorder rec;
        TFrmImpKanja w;
        w.show();
        choose(w,
            writeCsv(QStringLiteral("番号,氏名,性別,生年月日\r\n"
                                    "3,前の名前,1,1980/5/6\r\n"
                                    "4,他,0,1990/1/1\r\n"
                                    "3,後の名前,1,1980/5/6\r\n"
                                    "x,誤り,0,1990/1/1\r\n"
                                    "3,前の名前,1,1980/5/6\r\n"
                                    "4,他,0,1990/1/1\r\n")));
        mapBasic(w);
        w.cbHead->setChecked(true);
        rec.clear();
        // Rows are numbered without the header. Row 5 points to row 1, the one that was taken, and
        // not to row 3, itself a repetition. It is logged although it equals row 1 in full, as
        // content is not compared here.
        QCOMPARE(importShowingLog(w),
            QStringLiteral("3件目の患者番号は同じファイルの1件目と重複しています。（3）\n"
                           "4件目の患者番号が数値ではありません。（x）\n"
                           "5件目の患者番号は同じファイルの1件目と重複しています。（3）\n"
                           "6件目の患者番号は同じファイルの2件目と重複しています。（4）"));
        // Six rows: 1 and 2 are imported, while three repetitions and one bad number make the four
        // that are not.
        QCOMPARE(rec.texts(), (QStringList{kQuestion, errors(2, 4)}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 2);
        QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 3")), QStringLiteral("前の名前"));
    }

    // A long run shows how many rows it has read under the wait cursor; 中止
    // once the first part is written keeps nothing of the run.
    void stoppedImportKeepsNothing()
    {
        QString text;
        // Ten rows more than one part of 50,000, so that the run still has work left when the
        // first part is written. The single arg call fills both places marked %1 with the row
        // number.
        for (int row = 1; row <= 50010; ++row)
            text += QStringLiteral("%1,患者%1,0,1950/3/5\r\n").arg(row);
        const QString path = writeCsv(text, Enc::Utf8Bom, QStringLiteral("long.csv"));
        MessageRecorder rec;
        // Has to exist before the run, because importFile returns only when the import is over.
        ProgressWatch watch(true);
        importFile(path, false, rec);
        QVERIFY(watch.pressed);
        QVERIFY(watch.waitCursor);
        // The count is shown at the start and after the first part. There is no 50,010件, because
        // the run was stopped before the second part was reported.
        QCOMPARE(watch.counts, (QStringList{QStringLiteral("0件"), QStringLiteral("50,000件")}));
        QCOMPARE(rec.texts(), (QStringList{kQuestion, QStringLiteral("中止しました。患者情報は取り込んでいません。")}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 0);
        // An open transaction would carry over into the tests that follow on the same connection,
        // so the stop must have ended it.
        QVERIFY(!dmMAIN->inTransaction());
    }

    // The file is read, checked and written a part of 50,000 rows at a time
    // in one transaction: what a later part does to a patient an earlier
    // part wrote is as if the file were taken whole.
    void partsOfALongFile_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("no overwrite") << false;
        QTest::newRow("overwrite") << true;
    }
    void partsOfALongFile()
    {
        QFETCH(bool, overwrite);
        constexpr int kRows = 50010;
        // On file before the run under a name the file does not give, so the name shows whether
        // the row replaced it.
        Insert({.id = 50005, .name = QStringLiteral("元の患者")});
        QString text = QStringLiteral("番号,氏名,性別,生年月日\r\n");
        for (int row = 1; row <= kRows; ++row) {
            // Row 50,003 gives patient 2 again, after the first part; row
            // 50,005 patient 50,005, on file before the run.
            const int id = row == 50003 ? 2 : row;
            // The number in the name is the row and not the patient: patient 2 is called 患者2 by
            // row 2 and 患者50003 by row 50,003, which tells which row won.
            text += QStringLiteral("%1,患者%2,0,1950/3/5\r\n").arg(id).arg(row);
        }
        const QString path = writeCsv(text, Enc::Utf8Bom, QStringLiteral("long.csv"));
        // The mapping uses the same numbers as the lists: 1 is the first column, and a field left
        // at 0 is not mapped.
        TImportMapping m;
        m[ImportField::Id] = 1;
        m[ImportField::Name] = 2;
        m[ImportField::Sex] = 3;
        m[ImportField::Birth] = 4;
        // Called without the window, because the outcome gives the log together with separate
        // counts for inserted and superseded versions. The first flag says that the file has a
        // header.
        const TImportOutcome done = ImportPatientFile(path, m, true, overwrite, QStringLiteral("imp1"));
        if (overwrite) {
            QCOMPARE(done.log, QStringList());
            // Each row writes one version: 50,008 patients are new, and patients 2 and 50,005 get
            // a second version, which makes 50,010. Those two are also the superseded ones.
            QCOMPARE(done.counts.inserted, kRows);
            QCOMPARE(done.counts.superseded, 2);
            QCOMPARE(
                Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 2 AND \"ACTKBN\" = 1")), QStringLiteral("患者50003"));
            QCOMPARE(Count(patient(2, 1, QStringLiteral("\"ACTKBN\" = 0 AND \"KNJNAME\" = '患者2'"))), 1);
            QCOMPARE(Count(patient(50005, 2, QStringLiteral("\"ACTKBN\" = 1 AND \"KNJNAME\" = '患者50005'"))), 1);
        } else {
            // The row number runs on across the parts, and the message points back to a row of an
            // earlier one. Patient 50,005 is passed over without a log line.
            QCOMPARE(done.log, QStringList{QStringLiteral("50003件目の患者番号は同じファイルの2件目と重複しています。（2）")});
            // Two rows write nothing: the repetition of patient 2 and the patient already on file.
            QCOMPARE(done.counts.inserted, kRows - 2);
            QCOMPARE(done.counts.superseded, 0);
            QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 2")), QStringLiteral("患者2"));
            QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 50005")), QStringLiteral("元の患者"));
        }
        // Holds in both cases: 50,010 rows name 50,009 different patients, as row 50,003 repeats
        // patient 2, and each of them has one active version.
        QCOMPARE(Count(QStringLiteral("\"ACTKBN\" = 1")), kRows - 1);
        QVERIFY(!dmMAIN->inTransaction());
    }

    // A patient on file: kept without overwriting, and when nothing differs;
    // otherwise superseded by a version that holds only what the file gives.
    void patientOnFile_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("versions");
        QTest::newRow("no overwrite") << false << "7,新しい名前,0,1950/3/5,03-1" << 1;
        // Equal only as long as Insert fills in sex 0 and birth date 1950/3/5 by default; changing
        // those defaults would turn this into a row that differs.
        QTest::newRow("overwrite, equal") << true << "7,患者,0,1950/03/05,03-1" << 1;
        QTest::newRow("overwrite, name differs") << true << "7,新しい名前,0,1950/3/5,03-1" << 2;
        QTest::newRow("overwrite, birth differs") << true << "7,患者,0,1950/3/6,03-1" << 2;
    }
    void patientOnFile()
    {
        QFETCH(bool, overwrite);
        QFETCH(QString, line);
        QFETCH(int, versions);
        Insert({.id = 7, .name = QStringLiteral("患者"), .tel = QStringLiteral("03-1")});
        MessageRecorder rec;
        TFrmImpKanja w;
        w.show();
        // The line has no line end, so this also covers a last row that the file leaves
        // unterminated.
        choose(w, writeCsv(line));
        mapBasic(w);
        // Needed for the equal case: an unmapped telephone column would count as empty and so
        // differ from the 03-1 on file.
        w.cmbFld[size_t(ImportField::Tel)]->setCurrentIndex(5);
        w.cbUpd->setChecked(overwrite);
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
        // A patient that is kept counts as 0 imported, and the run still ends with the ordinary
        // message, without a log.
        QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(versions - 1)}));
        QCOMPARE(Count(QStringLiteral("\"ID\" = 7")), versions);
        if (versions == 2) {
            QCOMPARE(Count(patient(7, 1, QStringLiteral("\"ACTKBN\" = 0 AND \"DELKBN\" = 0 AND \"UPDUSERID\" = 'imp1'"))), 1);
            QCOMPARE(Count(patient(7, 2, QStringLiteral("\"ACTKBN\" = 1 AND \"TEL\" = '03-1'"))), 1);
        } else {
            // UPDDTM still being NULL shows that the row was left alone and not written again with
            // the same values.
            QCOMPARE(Count(patient(7, 1, QStringLiteral("\"ACTKBN\" = 1 AND \"UPDDTM\" IS NULL"))), 1);
        }
    }

    // An optional column that is not mapped is empty in the new version.
    void unmappedColumnEmptiesTheNewVersion()
    {
        Insert({.id = 7, .name = QStringLiteral("患者"), .adr1 = QStringLiteral("東京都")});
        MessageRecorder rec;
        importFile(writeCsv(QStringLiteral("7,患者,0,1950/3/5")), true, rec);
        // The file agrees with the patient in everything but the address it does not give, so that
        // difference alone is enough for a new version.
        QCOMPARE(Count(patient(7, 2, QStringLiteral("\"ACTKBN\" = 1 AND \"ADR1\" IS NULL"))), 1);
    }

    void deletedPatientComesBackAsNewVersion_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite") << true;
        QTest::newRow("no overwrite") << false;
    }
    void deletedPatientComesBackAsNewVersion()
    {
        QFETCH(bool, overwrite);
        // Version 1 is superseded and version 2 is the deletion, so no version of patient 8 is
        // active when the import starts.
        Insert({.id = 8, .rno = 1, .act = 0});
        Insert({.id = 8, .rno = 2, .act = 0, .del = 1});
        MessageRecorder rec;
        importFile(writeCsv(QStringLiteral("8,戻った患者,1,2001/2/3")), overwrite, rec);
        QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(1)}));
        // A third version is added with or without overwriting: a deleted patient does not count
        // as one to be kept. The deletion itself stays as it was, without an update time.
        QCOMPARE(Count(QStringLiteral("\"ID\" = 8")), 3);
        QCOMPARE(Count(patient(8, 3, QStringLiteral("\"ACTKBN\" = 1 AND \"DELKBN\" = 0 AND \"KNJNAME\" = '戻った患者'"))), 1);
        QCOMPARE(Count(patient(8, 2, QStringLiteral("\"DELKBN\" = 1 AND \"UPDDTM\" IS NULL"))), 1);
    }

    // Another workstation registers patient 5 and commits only while the
    // import is writing: the import does not register the patient a second
    // time, is refused with its own message and keeps nothing.
    void patientRegisteredElsewhereMeanwhile()
    {
        bool opened = false, committed = false;
        MessageRecorder rec;
        RegisteredWhileWaitedFor(
            QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KNJNAME\","
                           " \"SEX\", \"BIRTH\", \"DELKBN\") VALUES (5, 1, 1, '他端末の患者', 0, '1950-01-01', 0)"),
            [&] { importFile(writeCsv(QStringLiteral("4,四,0,1950/3/5\r\n5,五,0,1950/3/5\r\n")), false, rec); }, &opened,
            &committed);
        // These two show that the other connection really did its part; without them the test
        // might be looking at an import that met no competitor.
        QVERIFY(opened);
        QVERIFY(committed);
        QCOMPARE(rec.texts(), (QStringList{kQuestion, kConflict}));
        // The one row left is the other workstation's. Patient 4, who was in nobody's way, is
        // undone along with the rest of the run.
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);
        QCOMPARE(Count(patient(5, 1, QStringLiteral("\"ACTKBN\" = 1 AND \"KNJNAME\" = '他端末の患者'"))), 1);
    }

    // A database error at one row undoes the whole run, the superseded
    // version included, and keeps the settings as they were.
    void databaseErrorMidwayWritesNothing()
    {
        Insert({.id = 1, .name = QStringLiteral("元の名前")});
        // Values that the run itself would not save, so the comparison at the end can tell kept
        // settings from newly written ones.
        TImportSettings before;
        before.file = QStringLiteral("/old/file.csv");
        before.mapping[ImportField::Id] = 9;
        QVERIFY(SaveImportSettings(before));
        // Refuses patient 3 alone, in a file that would also supersede patient 1 and add patients
        // 2 and 4, so there is work of both kinds to undo.
        TestDb::Exec(QStringLiteral("CREATE FUNCTION \"KORU\".\"FAIL_AT_3\"() RETURNS trigger AS $$ BEGIN"
                                    " IF NEW.\"ID\" = 3 THEN RAISE EXCEPTION 'row 3 refused'; END IF; RETURN NEW;"
                                    " END $$ LANGUAGE plpgsql"));
        TestDb::Exec(QStringLiteral("CREATE TRIGGER \"FAIL_AT_3\" BEFORE INSERT ON \"KORU\".\"M_KANJA\""
                                    " FOR EACH ROW EXECUTE FUNCTION \"KORU\".\"FAIL_AT_3\"()"));
        MessageRecorder rec;
        importFile(writeCsv(QStringLiteral("1,新しい名前,0,1950/3/5\r\n2,二,0,1950/3/5\r\n3,三,0,1950/3/5\r\n"
                                           "4,四,0,1950/3/5\r\n")),
            true, rec);
        // Removed before the first comparison, since a failing QCOMPARE leaves the function at
        // once and the trigger would go on refusing rows in later tests. The trigger goes first
        // because it depends on the function.
        TestDb::Exec(QStringLiteral("DROP TRIGGER \"FAIL_AT_3\" ON \"KORU\".\"M_KANJA\""));
        TestDb::Exec(QStringLiteral("DROP FUNCTION \"KORU\".\"FAIL_AT_3\"()"));
        QCOMPARE(rec.texts(), (QStringList{kQuestion, kFailed}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);
        QCOMPARE(Count(patient(1, 1, QStringLiteral("\"ACTKBN\" = 1 AND \"UPDDTM\" IS NULL AND \"KNJNAME\" = '元の名前'"))), 1);
        const TImportSettings after = LoadImportSettings();
        QCOMPARE(after.file, before.file);
        QVERIFY(after.mapping == before.mapping);
    }

    // Both encodings the import meets: code page 932 and UTF-8 with its mark,
    // the latter with a character code page 932 does not have.
    // A patient number of ten digits, beyond 32 bits, is imported whole.
    void tenDigitNumber()
    {
        MessageRecorder rec;
        importFile(writeCsv(QStringLiteral("9876543210,十桁,1,1950/3/5\r\n"), Enc::Cp932), false, rec);
        QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(1)}));
        QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 9876543210")), QStringLiteral("十桁"));
    }

    void encodings_data()
    {
        QTest::addColumn<int>("enc");
        QTest::addColumn<QString>("name");
        QTest::newRow("code page 932") << int(Enc::Cp932) << QStringLiteral("髙橋～ｱｲ①");
        // The first character lies beyond 16 bits: a QString holds it as two units and UTF-8 as
        // four bytes, and it must come back as one whole character.
        QTest::newRow("UTF-8") << int(Enc::Utf8Bom) << QStringLiteral("𠮷田～ｱｲ①");
        // Texts that travel to the database need their own quoting there.
        QTest::newRow("NULL as a name") << int(Enc::Cp932) << QStringLiteral("NULL");
        QTest::newRow("quotes, commas, braces") << int(Enc::Cp932) << QStringLiteral("a \"b\",{c}\\d");
    }
    void encodings()
    {
        QFETCH(int, enc);
        QFETCH(QString, name);
        MessageRecorder rec;
        QString quoted = name;
        // Inside a quoted CSV field a quote is written twice: a "b",{c}\d becomes a ""b"",{c}\d.
        // The outer quotes keep its comma from splitting the name and shifting the columns after
        // it.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        importFile(writeCsv(QStringLiteral("10,\"") + quoted + QStringLiteral("\",0,1950/3/5\r\n"), Enc(enc)), false, rec);
        QCOMPARE(rec.texts(), (QStringList{kQuestion, importDone(1)}));
        QCOMPARE(Value(QStringLiteral("KNJNAME"), QStringLiteral("\"ID\" = 10")), name);
    }

    void checkImport_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("unmapped"); // list left on 対象項目無し, -1 for none
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << false << -1 << true << "CSVファイルが指定されていません。";
        QTest::newRow("number not mapped") << true << int(ImportField::Id) << true
                                           << "必須項目未選択です。項目を選択してください。";
        QTest::newRow("birth not mapped") << true << int(ImportField::Birth) << true
                                          << "必須項目未選択です。項目を選択してください。";
        QTest::newRow("answered no") << true << -1 << false << kQuestion;
    }
    void checkImport()
    {
        QFETCH(bool, withFile);
        QFETCH(int, unmapped);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        MessageRecorder rec;
        // The reply the recorder gives to the question. It has an effect only in the last data
        // row, since the others stop before anything is asked.
        rec.answers = {answer};
        TFrmImpKanja w;
        w.show();
        if (withFile) {
            choose(w, writeCsv(QStringLiteral("11,名前,0,1950/3/5")));
            mapBasic(w);
        }
        // Comes after mapBasic, so that exactly one required list is back on 対象項目無し.
        if (unmapped >= 0)
            w.cmbFld[size_t(unmapped)]->setCurrentIndex(0);
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
        // A single message: a failed check is the end of it, and after the answer no nothing
        // further is said.
        QCOMPARE(rec.texts(), QStringList{message});
        if (unmapped >= 0)
            QCOMPARE(w.focusWidget(), w.cmbFld[size_t(unmapped)]);
        QCOMPARE(Count(QStringLiteral("TRUE")), 0);
        QCOMPARE(LoadImportSettings().file, QString());
    }

    // Files that cannot serve are refused with a message, before anything
    // is written.
    void filesRefused()
    {
        MessageRecorder rec;
        TFrmImpKanja w;
        w.show();
        // The first line holds only blanks and a tab. That is enough to call the file empty, even
        // though a complete row follows.
        choose(w, writeCsv(QStringLiteral(" \t \r\n1,名前,0,1950/3/5\r\n")));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("空データです。")});
        // A refused file is not taken over: the path stays empty and the lists keep their single
        // entry.
        QCOMPARE(w.edtPath->text(), QString());
        QCOMPARE(w.cmbFld[0]->count(), 1);

        rec.clear();
        const QString broken = m_dir.filePath(QStringLiteral("broken.csv"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // In code page 932 the byte 81 opens a two-byte character and 20 cannot be its second
            // byte, so the second line cannot be read. The mark of UTF-8 is absent too.
            f.write("1,a,0,1950/3/5\r\n2,\x81\x20,0,1950/3/5\r\n");
        }
        choose(w, broken);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("CSVファイルに文字として読めないデータがあります。（2行目）")});
        QCOMPARE(w.edtPath->text(), QString());

        // Typed path that names no file: refused, the focus stays.
        rec.clear();
        w.edtPath->setFocus();
        w.edtPath->setText(m_dir.filePath(QStringLiteral("none.csv")));
        // Called directly in place of moving the focus away, so the check runs while the focus is
        // still on the field.
        w.edtPathExit();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("不正なパスです。")});
        QCOMPARE(w.focusWidget(), w.edtPath);

        // The file turned unreadable after it was chosen.
        rec.clear();
        const QString path = writeCsv(QStringLiteral("12,名前,0,1950/3/5\r\n"), Enc::Cp932, QStringLiteral("later.csv"));
        choose(w, path);
        mapBasic(w);
        // QFile::copy does not replace an existing file, so the old one is removed first. The path
        // stays the same and the window's choice and mapping remain in place.
        QVERIFY(QFile::remove(path) && QFile::copy(broken, path));
        QTest::mouseClick(w.bbtnUpdate, Qt::LeftButton);
        // The file is read again for the run, after the question, so a change since it was chosen
        // is noticed and nothing is written or saved.
        QCOMPARE(
            rec.texts(), (QStringList{kQuestion, QStringLiteral("CSVファイルに文字として読めないデータがあります。（2行目）")}));
        QCOMPARE(Count(QStringLiteral("TRUE")), 0);
        QCOMPARE(LoadImportSettings().file, QString());
    }

    // The log window shows every line and saves them as they are shown.
    // The saved log is a .txt file whatever name was typed; a place it cannot
    // be written to is named in the message.
    void errorLogSaveNamesItsFile_data()
    {
        QTest::addColumn<QString>("typed"); // relative to the test folder
        QTest::addColumn<QString>("written"); // empty when nothing can be written
        QTest::newRow("name without extension") << "log"
                                                << "log.txt";
        QTest::newRow("name with extension") << "log.txt"
                                             << "log.txt";
        QTest::newRow("folder missing") << "missing/log.txt"
                                        << "";
    }
    void errorLogSaveNamesItsFile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        MessageRecorder rec;
        TFrmDspErrLog w;
        w.FslErrLog = {QStringLiteral("1件目の氏名が未入力です。")};
        w.show();
        // Answers the save dialog with this path and so must be in place before the click.
        SaveDialogRecorder dlg(m_dir.filePath(typed));
        QTest::mouseClick(w.bbtnLogSave, Qt::LeftButton);
        if (written.isEmpty()) {
            QCOMPARE(rec.messages.size(), 1);
            // The path must appear in the form the platform shows to users, with its own
            // separators.
            QVERIFY2(rec.last().contains(QDir::toNativeSeparators(m_dir.filePath(typed))), qPrintable(rec.last()));
        } else {
            QCOMPARE(rec.texts(), QStringList{});
            QVERIFY(QFile::exists(m_dir.filePath(written)));
            // The first two data rows both write log.txt; were it left in the shared folder, the
            // second could pass on the file of the first.
            QFile::remove(m_dir.filePath(written));
        }
    }

    // A run whose settings cannot be kept still says what it did, and that
    // the settings were not saved.
    void settingsThatCannotBeSavedAreReported()
    {
        const QString path = writeCsv(QStringLiteral("1,山田　花子,1,1960/1/2\r\n"));
        // A folder under the settings file's name makes it impossible to write that file. init has
        // already removed any file of that name, which would keep the folder from being created.
        QVERIFY(QDir().mkpath(IniFilePath()));
        // Runs even when a check below fails. init removes the settings only as a file, so a
        // folder left here would disturb the tests that follow.
        const auto restore = qScopeGuard([] { QDir(IniFilePath()).removeRecursively(); });
        MessageRecorder rec;
        importFile(path, false, rec);
        QCOMPARE(Count(QStringLiteral("TRUE")), 1);
        // The warning comes between the question and the result, and the patients stay imported:
        // saving the settings is not part of what a failure undoes.
        QCOMPARE(rec.texts(),
            (QStringList{kQuestion,
                QStringLiteral("取込設定を保存できませんでした。\r\n") + QDir::toNativeSeparators(IniFilePath()),
                importDone(1)}));
    }

    void errorLogShowsAndSaves_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("code page 932") << QStringLiteral("1件目の氏名名が長すぎます。（髙橋）") << false;
        // One such character decides the form of the whole file: the log is then saved as UTF-8
        // with its mark, otherwise as code page 932 without one.
        QTest::newRow("character outside code page 932") << QStringLiteral("2件目の性別が0又は1ではありません。（𠮷）") << true;
    }
    void errorLogShowsAndSaves()
    {
        QFETCH(QString, extra);
        QFETCH(bool, utf8);
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << QStringLiteral("%1件目の患者番号が数値ではありません。（%2）").arg(i).arg(QString(i % 40, 'x'));
        lines << extra;
        TFrmDspErrLog w;
        w.FslErrLog = lines;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("退院サマリ作成支援"));
        // toPlainText separates the lines with a bare line feed, unlike the saved file, which is
        // checked for CR LF below.
        QCOMPARE(w.memErrLog->toPlainText().split(QLatin1Char('\n')), lines);
        const QString path = m_dir.filePath(QStringLiteral("log.txt"));
        SaveDialogRecorder dlg(path);
        QTest::mouseClick(w.bbtnLogSave, Qt::LeftButton);
        QCOMPARE(dlg.filter, QStringLiteral("エラーログ(*.txt)"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
        // Read back with Qt's own decoder and not with the Cp932 helper, so that a mistake in the
        // helper could not cancel itself out.
        QStringDecoder dec = utf8 ? QStringDecoder(QStringConverter::Utf8) : QStringDecoder("CP932");
        const QString text = dec.decode(utf8 ? bytes.mid(3) : bytes);
        // The mark is cut off before decoding, and the last line must end with CR LF like the
        // others.
        QCOMPARE(text, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
};

// Supplies main with the application object that the windows need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPatientImport)
#include "test_patient_import.moc"
