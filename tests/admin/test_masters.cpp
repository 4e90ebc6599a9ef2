// The maintenance menu and the department, doctor-department and hospital
// windows against a real database.
#include "DeptMaster.h"
#include "FrmMainU.h"
#include "FrmMntDrKaU.h"
#include "FrmMntHospU.h"
#include "FrmMntKaU.h"
#include "FrmMntMenuU.h"
#include "HospitalMaster.h"
#include "KoruWidgets.h"
#include "TestDb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The SQL is built as text, so the names go straight between single quotes and must not contain
// one. addDept(10, "内科", "内", 0) sends VALUES (10, '内科', '内', 0, 'setup'). The INSUSERID 'setup'
// lets departmentSaves() tell a fixture row from one the window inserted.
void addDept(int code, const QString& name, const QString& shortName, int dspkbn)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\", \"DSPKBN\", \"INSUSERID\")"
                                " VALUES (%1, '%2', '%3', %4, 'setup')")
                     .arg(code)
                     .arg(name, shortName)
                     .arg(dspkbn));
}

// MNTFLG is fixed at 1, so a user made here has the maintenance flag whatever the type. The type
// is the part the tests vary: doctorDepartments() expects users with JTYP 0 in its doctor list and
// the one with JTYP 1 left out.
void addUser(const QString& id, const QString& name, int jtyp)
{
    TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_USER\" (\"USERID\", \"USERNM\", \"JTYP\", \"MNTFLG\")"
                                " VALUES ('%1', '%2', %3, 1)")
                     .arg(id, name)
                     .arg(jtyp));
}

// The condition is raw SQL placed after WHERE; its default TRUE makes the call count the whole
// table. The table name is put in double quotes, so PostgreSQL takes it case-sensitively and it
// must be given in capitals as it was created.
int count(const QString& table, const QString& where = QStringLiteral("TRUE"))
{
    return TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"%1\" WHERE %2").arg(table, where)).toInt();
}

// Focus can only be checked in an active window, so the helper waits for activation and not just
// for show(). QVERIFY returns from this helper alone: on a timeout the test is marked failed, but
// its remaining lines still run.
template <typename W> void open(W& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Returns the display texts in list order, so one comparison against a QStringList checks the
// entries, their number and their sorting together.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
}

class TestMasters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Qt Test runs this before each test function and again before each data row, so rows can't
    // see one another's records. The trigger goes first because a check that fails inside
    // failedHospitalSaveKeepsTheStoredRecord() returns early and can leave it behind, where it
    // would refuse later inserts into M_HOSP.
    void init()
    {
        TestDb::Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"TEST_FAIL\" ON \"KORU\".\"M_HOSP\""));
        TestDb::Truncate({QStringLiteral("M_KA"), QStringLiteral("M_DRKA"), QStringLiteral("M_USER"), QStringLiteral("M_HOSP"),
            QStringLiteral("D_TAIYOU")});
        // Later checks rely on this ID: departmentSaves() expects "admin" in the audit columns,
        // and mainWindowOpensTheMenu() adds a user row with the same ID because the tables have
        // just been emptied.
        TestDb::LoginAs(QStringLiteral("admin"));
    }

    // --- maintenance menu

    void menuRights_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::newRow("maintenance user") << true;
        QTest::newRow("other user") << false;
    }
    void menuRights()
    {
        QFETCH(bool, maintenance);
        // The last argument is the one under test. The three flags before it stay false in both
        // rows, so a button that becomes enabled can owe it to the maintenance right alone.
        TestDb::LoginAs(QStringLiteral("someone"), QStringLiteral("誰か"), 0, false, false, false, maintenance);
        TFrmMntMenu menu;
        open(menu);
        for (QPushButton* b : {menu.bbtn01, menu.bbtn02, menu.bbtn04, menu.bbtn05})
            QCOMPARE(b->isEnabled(), maintenance);
        // Patients and their clinical records are open to every user.
        for (QPushButton* b : {menu.bbtn03, menu.bbtn06, menu.bbtn07, menu.bbtn08, menu.bbtn09})
            QVERIFY(b->isEnabled());
        QCOMPARE(menu.bbtn03->text(), QStringLiteral("患者メンテ"));
        QCOMPARE(menu.bbtn99->text(), QStringLiteral("患者CSV取込"));
        QCOMPARE(menu.bbtn99->isEnabled(), maintenance);
        QVERIFY(menu.bbtnClose->isEnabled());
    }

    // Each row pairs the object name of a menu button with the object name of the window it must
    // open. Both are compared as strings at run time, so renaming a widget breaks the row without
    // a compile error.
    void menuOpensItsWindowsModally_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("users") << "bbtn01"
                               << "FrmMntUser";
        QTest::newRow("hospital") << "bbtn02"
                                  << "FrmMntHosp";
        QTest::newRow("doctor departments") << "bbtn04"
                                            << "FrmMntDrKa";
        QTest::newRow("departments") << "bbtn05"
                                     << "FrmMntKa";
        QTest::newRow("patients") << "bbtn03"
                                  << "FrmMntKanja";
        QTest::newRow("diseases") << "bbtn06"
                                  << "FrmMntKanbyo";
        QTest::newRow("operations") << "bbtn07"
                                    << "FrmMntKanope";
        QTest::newRow("allergies") << "bbtn08"
                                   << "FrmMntAllergy";
        QTest::newRow("devices") << "bbtn09"
                                 << "FrmMntDevice";
        QTest::newRow("patient import") << "bbtn99"
                                        << "FrmImpKanja";
    }
    void menuOpensItsWindowsModally()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        TFrmMntMenu menu;
        open(menu);
        QString seen;
        // The click below does not return while a modal window is open, so the code that closes
        // that window has to be queued beforehand. It runs inside the modal event loop, notes the
        // object name and closes the window, which lets the click return.
        QTimer::singleShot(0, [&] {
            // The menu may itself be the active modal widget, so waiting for just any modal widget
            // could catch the menu instead of the window it opens. The condition therefore waits
            // until the active one exists and is not the menu.
            QTRY_VERIFY(QApplication::activeModalWidget() != &menu && QApplication::activeModalWidget());
            seen = QApplication::activeModalWidget()->objectName();
            QApplication::activeModalWidget()->close();
        });
        QTest::mouseClick(menu.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(seen, window);
    }

    void mainWindowOpensTheMenu()
    {
        addUser(QStringLiteral("admin"), QStringLiteral("管理者"), 0);
        addDept(1, QStringLiteral("内科"), QStringLiteral("内"), 0);
        addDept(2, QStringLiteral("閉鎖科"), QStringLiteral("閉"), 1);
        // Replacing the login step with a function that returns true lets the main window start
        // without a dialog waiting for input. The replacement is held outside the window object
        // and is not put back at the end of this test.
        TFrmMain::LoginRunner() = [](QWidget*) { return true; };
        TFrmMain w;
        w.show();
        // Setup is not finished when show() returns, so the pick list and the menu action are read
        // only after SetupDone() reports true. Reading them earlier would make the result depend
        // on timing.
        QTRY_VERIFY(w.SetupDone());
        // The hidden department stays out of the pick list.
        QCOMPARE(items(w.cmbKA), (QStringList{QStringLiteral("全て"), QStringLiteral("内科")}));
        QVERIFY(w.mnuMaint->isEnabled());
        QString seen;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            seen = QApplication::activeModalWidget()->objectName();
            QApplication::activeModalWidget()->close();
        });
        w.mnuMaint->trigger();
        QCOMPARE(seen, QStringLiteral("FrmMntMenu"));
        w.close();
    }

    // --- departments

    void departmentOpensWithTheFirstRow()
    {
        // The higher code is inserted first on purpose. Row order by KACD then differs from
        // insertion order, and finding 10 in the editor proves that the list is sorted.
        addDept(20, QStringLiteral("外科"), QStringLiteral("外"), 1);
        addDept(10, QStringLiteral("内科"), QStringLiteral("内"), 0);
        TFrmMntKa w;
        open(w);
        QCOMPARE(w.dbgMei->RowCount(), 2);
        QCOMPARE(w.nedtCD->Value(), 10);
        QCOMPARE(w.edtName->text(), QStringLiteral("内科"));
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("DSPMK")).toString(), QStringLiteral("○"));
        QVERIFY(w.nedtCD->hasFocus());
        // Row numbers start at 0, so this is department 20. Selecting it must refill the editor,
        // and its DSPKBN 1 shows as a ticked box and the mark ×, where department 10 with DSPKBN 0
        // shows ○.
        w.dbgMei->SelectRow(1);
        QCOMPARE(w.edtName->text(), QStringLiteral("外科"));
        QVERIFY(w.cbDspFlg->isChecked());
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("DSPMK")).toString(), QStringLiteral("×"));
    }

    void departmentCodeLookUp()
    {
        addDept(10, QStringLiteral("内科"), QStringLiteral("内"), 0);
        addDept(20, QStringLiteral("外科"), QStringLiteral("外"), 1);
        TFrmMntKa w;
        open(w);
        w.nedtCD->setFocus();
        w.nedtCD->setText(QStringLiteral("20"));
        // The look-up happens when the code field loses focus, so setting the text is not enough
        // and the Tab key is needed. A code that exists moves the grid to its row as well as
        // filling the editor.
        QTest::keyClick(w.nedtCD, Qt::Key_Tab);
        QCOMPARE(w.edtName->text(), QStringLiteral("外科"));
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("KACD")).toInt(), 20);
        w.nedtCD->setFocus();
        // Code 99 has no row. It is tried after department 20, whose name, short name and ticked
        // box are in the editor by then, so the empty fields below show real clearing and not just
        // an untouched start. The typed code itself has to stay.
        w.nedtCD->setText(QStringLiteral("99"));
        QTest::keyClick(w.nedtCD, Qt::Key_Tab);
        QCOMPARE(w.nedtCD->Value(), 99);
        QVERIFY(w.edtName->text().isEmpty() && w.edtRName->text().isEmpty() && !w.cbDspFlg->isChecked());
    }

    void departmentSaves_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("stored"); // KANM afterwards, empty when none
        const QString ask = QStringLiteral("更新します。\r\nよろしいですか？");
        QTest::newRow("new") << 30 << "皮膚科"
                             << "皮" << QStringList{ask} << "nedtCD"
                             << "皮膚科";
        QTest::newRow("update") << 10 << "総合内科"
                                << "総" << QStringList{ask} << "nedtCD"
                                << "総合内科";
        QTest::newRow("no code") << 0 << "皮膚科"
                                 << "皮" << QStringList{QStringLiteral("診療科コードが未入力です。")} << "nedtCD"
                                 << "";
        // Two blanks count as a missing name, so the check looks at the trimmed text. The refused
        // rows expect a single message, which means the input checks come before the question
        // whether to update.
        QTest::newRow("no name") << 30 << "  "
                                 << "皮" << QStringList{QStringLiteral("診療科名が未入力です。")} << "edtName"
                                 << "";
        QTest::newRow("no short name") << 30 << "皮膚科"
                                       << "" << QStringList{QStringLiteral("診療科略称が未入力です。")} << "edtRName"
                                       << "";
        // The length is not caught by the input checks: the question is asked first, then the
        // database refuses the value and the failure message follows. The focus column is empty
        // because this row makes no demand on where the focus ends up.
        QTest::newRow("25 characters do not fit the column")
            << 30 << QString(25, QChar(0x3042)) << "あ" << QStringList{ask, QStringLiteral("更新に失敗しました。")} << ""
            << "";
    }
    void departmentSaves()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        QFETCH(QString, stored);
        addDept(10, QStringLiteral("内科"), QStringLiteral("内"), 0);
        MessageRecorder rec;
        TFrmMntKa w;
        open(w);
        // The code first: leaving it shows the stored department or clears the editor.
        w.nedtCD->setFocus();
        w.nedtCD->SetValue(code);
        QTest::keyClick(w.nedtCD, Qt::Key_Tab);
        w.edtName->setText(name);
        w.edtRName->setText(shortName);
        // The fixture has DSPKBN 0, so ticking the box gives each save a second visible change. A
        // successful row must end with 1, while after a refused one department 10 must still hold
        // 0.
        w.cbDspFlg->setChecked(true);
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        const QString kanm
            = TestDb::Scalar(QStringLiteral("SELECT \"KANM\" FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = %1").arg(code)).toString();
        // For a refused save it is not enough that the new code is absent. No row besides
        // department 10 may exist, and that row must still have its old name and flag, which also
        // rules out a write to the wrong department.
        if (stored.isEmpty()) {
            QCOMPARE(count(QStringLiteral("M_KA"), QStringLiteral("\"KACD\" <> 10")), 0);
            QCOMPARE(count(QStringLiteral("M_KA"), QStringLiteral("\"KANM\" = '内科' AND \"DSPKBN\" = 0")), 1);
            return;
        }
        QCOMPARE(kanm, stored);
        QCOMPARE(count(QStringLiteral("M_KA"), QStringLiteral("\"KACD\" = %1 AND \"DSPKBN\" = 1").arg(code)), 1);
        // UPDUSERID is expected for both the new and the updated department, so an insert fills it
        // too. This differs from the user window, where test_users.cpp expects it to be null after
        // an insert.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"UPDUSERID\" FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = %1").arg(code))
                     .toString(),
            QStringLiteral("admin"));
        // The one who inserted the row stays.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"INSUSERID\" FROM \"KORU\".\"M_KA\" WHERE \"KACD\" = %1").arg(code))
                     .toString(),
            code == 10 ? QStringLiteral("setup") : QStringLiteral("admin"));
        // After the save the grid must stand on the saved department. For code 30 that is the
        // second row, so a list that was reloaded and left at its first row would show 10 here and
        // fail.
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("KACD")).toInt(), code);
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("DSPMK")).toString(), QStringLiteral("×"));
    }

    void departmentDelete_data()
    {
        QTest::addColumn<bool>("usedBySummary");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unused") << false << QStringList{QStringLiteral("内科を削除します。\r\nよろしいですか？")};
        QTest::newRow("used by a summary") << true
                                           << QStringList{
                                                  QStringLiteral("既にこの診療科で入院登録がされています。削除できません。")};
    }
    void departmentDelete()
    {
        QFETCH(bool, usedBySummary);
        QFETCH(QStringList, messages);
        addDept(10, QStringLiteral("内科"), QStringLiteral("内"), 0);
        addDept(20, QStringLiteral("外科"), QStringLiteral("外"), 0);
        // Without a column list the values follow the table's column order, user first and then
        // department. Two doctors belong to department 10 and one to 20, so a delete that took too
        // many or too few assignments shows in the counts below.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_DRKA\" VALUES ('d1', 10), ('d2', 10), ('d1', 20)"));
        if (usedBySummary)
            TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_TAIYOU\" (\"KNO\", \"VERNO\", \"ACTKBN\", \"DELKBN\", \"KACD\")"
                                        " VALUES (1, 1, 0, 1, 10)"));
        MessageRecorder rec;
        TFrmMntKa w;
        open(w);
        // Nothing is selected first: the window opens on the lowest code, so the click applies to
        // department 10. When a summary uses it, the refusal is the sole message and the question
        // is not asked.
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        // Deleting a department also removes its doctor assignments. Unused: M_KA loses row 10,
        // M_DRKA goes from 3 rows to 1, the grid from 2 to 1. Used by a summary: 1 department row,
        // 2 of its assignments, 3 assignments in total and 2 grid rows remain.
        QCOMPARE(count(QStringLiteral("M_KA"), QStringLiteral("\"KACD\" = 10")), usedBySummary ? 1 : 0);
        QCOMPARE(count(QStringLiteral("M_DRKA"), QStringLiteral("\"KACD\" = 10")), usedBySummary ? 2 : 0);
        QCOMPARE(count(QStringLiteral("M_DRKA")), usedBySummary ? 3 : 1);
        QCOMPARE(w.dbgMei->RowCount(), usedBySummary ? 2 : 1);
    }

    // With no current row there is no department to name in a question, so the window has to
    // answer with this message alone and must not reach the delete.
    void departmentDeleteFromAnEmptyList()
    {
        MessageRecorder rec;
        TFrmMntKa w;
        open(w);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("診療科が存在しません。")});
    }

    void departmentCsv()
    {
        addDept(30, QStringLiteral("閉鎖科"), QStringLiteral("閉"), 1);
        addDept(1, QStringLiteral("内科"), QStringLiteral("内"), 0);
        // This row leaves out DSPKBN, so the file shows what the column's default becomes. The
        // double quote in the name tests the quoting of CSV fields. The three departments are
        // inserted out of code order, so the file's order is tested as well.
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_KA\" (\"KACD\", \"KANM\", \"KARNM\") VALUES (2, 'A\"B科', 'Ａ')"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ka.csv"));
        SaveDialogRecorder dialog(path);
        MessageRecorder rec;
        {
            TFrmMntKa w;
            open(w);
            QTest::mouseClick(w.bbtnOut, Qt::LeftButton);
        }
        QCOMPARE(dialog.proposed, QStringLiteral("診療科情報CSV.csv"));
        QCOMPARE(dialog.filter, QStringLiteral("診療科情報CSV (*.csv)"));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("正常に出力しました。")});
        QFile got(path), expected(QFINDTESTDATA("data/depts.csv"));
        QVERIFY(got.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
        // The files are compared as raw bytes, so encoding, line ends and quoting all count. An
        // editor that saves data/depts.csv in another encoding or with other line ends would break
        // this test.
        QCOMPARE(got.readAll(), expected.readAll());
    }

    // --- doctors' departments

    void doctorDepartments()
    {
        // The doctors are inserted in reverse to show that the list is sorted, and c1 with JTYP 1
        // shows that it is filtered. Each entry carries the ID in brackets after the name.
        addUser(QStringLiteral("d2"), QStringLiteral("医師二"), 0);
        addUser(QStringLiteral("d1"), QStringLiteral("医師一"), 0);
        addUser(QStringLiteral("c1"), QStringLiteral("事務"), 1);
        addDept(10, QStringLiteral("内科"), QStringLiteral("内"), 0);
        addDept(20, QStringLiteral("閉鎖科"), QStringLiteral("閉"), 1);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_DRKA\" VALUES ('d2', 10)"));
        MessageRecorder rec;
        TFrmMntDrKa w;
        open(w);
        QVERIFY(w.cmbDR->hasFocus());
        QCOMPARE(items(w.cmbDR), (QStringList{QStringLiteral("医師一(d1)"), QStringLiteral("医師二(d2)")}));
        QCOMPARE(items(w.cmbKA), (QStringList{QStringLiteral("内科"), QStringLiteral("閉鎖科")}));
        // Index -1 means that nothing is chosen yet. The two refusals below depend on this start:
        // the doctor is asked for first, and the department only once a doctor is chosen.
        QCOMPARE(w.cmbDR->currentIndex(), -1);
        QCOMPARE(w.cmbKA->currentIndex(), -1);
        QCOMPARE(w.dbgMei->RowCount(), 0);

        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("医師が選択されていません。"));
        QCOMPARE(QApplication::focusWidget(), w.cmbDR);
        w.cmbDR->setCurrentIndex(0);
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("所属診療科が選択されていません。"));
        QCOMPARE(QApplication::focusWidget(), w.cmbKA);

        // A hidden department can still be added.
        w.cmbKA->setCurrentIndex(1);
        rec.clear();
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        // A successful add shows no message at all, so the recorder stays empty. That makes the
        // next click, which repeats the same pair, the source of the single duplicate message
        // expected further down.
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(count(QStringLiteral("M_DRKA"), QStringLiteral("\"USERID\" = 'd1' AND \"KACD\" = 20")), 1);
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("KACD")).toInt(), 20);
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("DSPMK")).toString(), QStringLiteral("×"));
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("既に登録済みの診療科です。")});

        // The other doctor's list; selecting a row picks its department.
        w.cmbDR->setCurrentIndex(1);
        QCOMPARE(w.dbgMei->RowCount(), 1);
        QCOMPARE(w.cmbKA->currentText(), QStringLiteral("内科"));
        // The ring here is U+3007, whereas the department window is tested for U+25CB. The two
        // look alike but compare as different strings, so they can't be swapped or share one
        // constant.
        QCOMPARE(w.dbgMei->CurrentValue(QStringLiteral("DSPMK")).toString(), QStringLiteral("〇"));

        rec.clear();
        // One answer is supplied for two questions. The first click is declined and must leave the
        // assignment; the second relies on the recorder agreeing once its answers have run out,
        // and must remove it. The assignment of d1 made above has to survive both.
        rec.answers = {false};
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("M_DRKA"), QStringLiteral("\"USERID\" = 'd2'")), 1);
        QTest::mouseClick(w.bbtnDelete, Qt::LeftButton);
        QCOMPARE(
            rec.texts(), (QStringList{QStringLiteral("削除してよりしいですか？"), QStringLiteral("削除してよりしいですか？")}));
        QCOMPARE(count(QStringLiteral("M_DRKA"), QStringLiteral("\"USERID\" = 'd2'")), 0);
        QCOMPARE(count(QStringLiteral("M_DRKA")), 1);
        QCOMPARE(w.dbgMei->RowCount(), 0);
    }

    // --- hospital

    void hospitalSaves_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("stored");
        const QString ask = QStringLiteral("医療機関番号未登録ですがよろしいですか？");
        const QString done = QStringLiteral("更新しました。");
        QTest::newRow("with a code") << 1312345 << " 中央病院 " << true << QStringList{done} << true;
        QTest::newRow("code 0 confirmed") << 0 << "中央病院" << true << QStringList{ask, done} << true;
        QTest::newRow("code 0 declined") << 0 << "中央病院" << false << QStringList{ask} << false;
        // The number is 5 and not 0, so the question about a missing code can't come up and the
        // name check is tested by itself.
        QTest::newRow("no name") << 5 << "  " << true << QStringList{QStringLiteral("病院名未入力です。")} << false;
    }
    void hospitalSaves()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, stored);
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" VALUES (99, '旧病院', '', '', '', '', '', '')"));
        MessageRecorder rec;
        rec.answers = {answer};
        TFrmMntHosp w;
        open(w);
        // The window opens with the stored record in its fields. Number 99 and the old name are
        // also the values that tell an untouched record from a replaced one after the click.
        QCOMPARE(w.nedtHOSPNO->Value(), 99);
        QCOMPARE(w.edtName->text(), QStringLiteral("旧病院"));
        QVERIFY(w.nedtHOSPNO->hasFocus());
        w.nedtHOSPNO->SetValue(number);
        w.edtName->setText(name);
        w.edtKana->setText(QStringLiteral("ﾁｭｳｵｳﾋﾞｮｳｲﾝ"));
        w.edtPost->setText(QStringLiteral("100-0001"));
        w.edtAdr->setText(QStringLiteral("東京都千代田区１－１"));
        w.edtTEL->setText(QStringLiteral("03-0000-0000"));
        w.edtFAX->clear();
        QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
        QCOMPARE(rec.texts(), messages);
        // There is one row whether the save went through or not. A save replaces the hospital and
        // must not add a second one beside it.
        QCOMPARE(count(QStringLiteral("M_HOSP")), 1);
        const HospitalValues h = PrintoutHospital();
        if (!stored) {
            QCOMPARE(h.name, QStringLiteral("旧病院"));
            // The focus returns to the field that stopped the save: the number when its question
            // was declined, the name when it was blank. The data has no refused row with both
            // faults, so the number alone decides which is expected.
            if (number == 0)
                QCOMPARE(QApplication::focusWidget(), w.nedtHOSPNO);
            else
                QCOMPARE(QApplication::focusWidget(), w.edtName);
            return;
        }
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"HOSPNO\" FROM \"KORU\".\"M_HOSP\"")).toInt(), number);
        // Stored as typed; the printout reads it trimmed.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"HOSPNM\" FROM \"KORU\".\"M_HOSP\"")).toString(), name);
        QCOMPARE(count(QStringLiteral("M_HOSP"), QStringLiteral("\"FAX\" = ''")), 1);
        QCOMPARE(h.name, name.trimmed());
        QCOMPARE(h.postCode, QStringLiteral("100-0001"));
        QCOMPARE(h.address, QStringLiteral("東京都千代田区１－１"));
        QCOMPARE(h.tel, QStringLiteral("03-0000-0000"));
        // Comparing with a default QString accepts a null as well as an empty string, since Qt
        // treats the two as equal. The query above is what settles that the cleared field is
        // stored as '' and not as NULL.
        QCOMPARE(h.fax, QString());
    }

    void failedHospitalSaveKeepsTheStoredRecord()
    {
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"M_HOSP\" VALUES (99, '旧病院', '', '', '', '', '', '')"));
        // The delete of the old row succeeds; the insert of the new one fails.
        TestDb::Exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"KORU\".\"TEST_FAIL\"() RETURNS trigger AS $$ BEGIN"
                                    " RAISE EXCEPTION 'boom'; END $$ LANGUAGE plpgsql"));
        TestDb::Exec(QStringLiteral("CREATE TRIGGER \"TEST_FAIL\" BEFORE INSERT ON \"KORU\".\"M_HOSP\""
                                    " FOR EACH ROW EXECUTE FUNCTION \"KORU\".\"TEST_FAIL\"()"));
        MessageRecorder rec;
        {
            TFrmMntHosp w;
            open(w);
            w.edtName->setText(QStringLiteral("新病院"));
            QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            // After a failed save the typed name must still be in the editor, so the user can try
            // again without entering it a second time.
            QCOMPARE(w.edtName->text(), QStringLiteral("新病院"));
        }
        TestDb::Exec(QStringLiteral("DROP TRIGGER \"TEST_FAIL\" ON \"KORU\".\"M_HOSP\""));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("更新に失敗しました。")});
        // The old name is back only if the delete and the insert share one transaction. With the
        // delete committed by itself, the table would be empty here and the name with it.
        QCOMPARE(PrintoutHospital().name, QStringLiteral("旧病院"));
    }

    // init() has just emptied M_HOSP, so there is no row to read. The printout must then get empty
    // fields rather than an error.
    void printoutWithoutHospital()
    {
        const HospitalValues h = PrintoutHospital();
        QVERIFY(h.name.isEmpty() && h.address.isEmpty() && h.tel.isEmpty());
    }
};

QTEST_MAIN(TestMasters)
#include "test_masters.moc"
