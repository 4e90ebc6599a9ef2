// The main window's commands: new, edit, delete and the road of one summary
// through its three marks and its next version.
#include "FrmMainU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruWidgets.h"
#include "TestDb.h"
#include "fixtures.h"
#include "windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

using namespace SummaryFixture;
using namespace SummaryWindows;

namespace {
// Joins ACTKBN and DELKBN with a bar, so one comparison checks both: "1|0" is a current row, "0|1"
// a deleted one and "0|0" a superseded one. CONCAT_WS skips NULL columns, so a NULL flag would
// show as a missing part and not as 0.
QString rowState(int kno, int verno)
{
    return TestDb::Scalar(QStringLiteral("SELECT CONCAT_WS('|',\"ACTKBN\",\"DELKBN\") FROM \"KORU\".\"D_TAIYOU\" "
                                         "WHERE \"KNO\" = %1 AND \"VERNO\" = %2")
                              .arg(kno)
                              .arg(verno))
        .toString();
}

// Enters the patient the way a user does: focus, key strokes, then focus moved on to edtNYURIYU.
// Whatever the editor does on leaving nedtID is set off by that move, and the second processEvents
// lets queued work finish before the caller fills in further fields.
void typePatient(TFrmUpdTaiyou& e, const QString& id)
{
    e.nedtID->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(e.nedtID, id);
    e.edtNYURIYU->setFocus();
    QApplication::processEvents();
}

// findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) then empties the
// selection without an error, so the name must match the list text exactly.
void selectDoctor(QComboBox* c, const QString& name) { c->setCurrentIndex(c->findText(name)); }
}

// Drives the real main window against the test database and checks the messages shown, the list
// and the stored rows. Editor steps are handed to runEditorWith before the button that opens the
// editor is pressed, because the callback acts on the editor while that press is still being
// handled. Checks on the list and the database follow once the press has returned.
class TestSummaryMain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    // Qt Test runs this before each test function and again before each data row. The tests reuse
    // the same KNO and MESSNO values and count rows from zero, so they depend on starting from the
    // base data each time.
    void init()
    {
        Base();
        // The three flags after the number are the W, S and K rights, in the order deleteLadder
        // passes them. The default user dr1 holds all three; tests about missing rights log in
        // again.
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, false);
        // Links() hands out state shared by all editors, so it is put back to its default here to
        // keep one test's links from reaching the next.
        TFrmUpdTaiyou::Links() = TEditorLinks();
    }

    // Here "set" goes into the summary when it is created, while "perms" holds the letters of the
    // rights the user has. An empty "answers" list means the question is answered with Yes, which
    // is why rows with an empty list can still expect a deletion.
    void deleteLadder_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("later"); // SET applied after the list was queried
        QTest::addColumn<QString>("perms");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        const QString lead = QStringLiteral("削除後は本処理を取り消すことはできません。\r\n");
        QTest::newRow("no mark, no rights, Yes") << ""
                                                 << ""
                                                 << "" << QList<bool>{} << lead + "削除してもよろしいですか？" << true;
        QTest::newRow("no mark, No") << ""
                                     << ""
                                     << "WSK" << QList<bool>{false} << lead + "削除してもよろしいですか？" << false;
        // The highest mark decides. The user holds W and S, yet the completed summary asks for K,
        // and the refusal comes in place of the question.
        QTest::newRow("completed, approver without 完成確認")
            << Marks("WSK") << ""
            << "WS" << QList<bool>{}
            << "完成確認済の退院サマリを削除するには完成確認権限が必要です。現在の権限では削除できません。" << false;
        QTest::newRow("completed, confirmer")
            << Marks("WSK") << ""
            << "K" << QList<bool>{} << lead + "既に完成確認済ですが削除してもよろしいですか？" << true;
        // K does not stand in for S: the user holds W and K, but an approved summary needs the
        // approval right itself.
        QTest::newRow("approved without approval right")
            << Marks("WS") << ""
            << "WK" << QList<bool>{} << "承認済の退院サマリを削除するには承認可能権限が必要です。現在の権限では削除できません。"
            << false;
        QTest::newRow("written, writer") << Marks("W") << ""
                                         << "W" << QList<bool>{} << lead + "既に記載完了済ですが削除してもよろしいですか？"
                                         << true;
        // The list was read while the summary had no mark, and W is set only afterwards. With S as
        // the only right the delete is refused, which shows that the command goes by the stored
        // marks and not by those in the list.
        QTest::newRow("written after the list was read")
            << "" << Marks("W") << "S" << QList<bool>{}
            << "記載完了済の退院サマリを削除するには記載完了権限が必要です。現在の権限では削除できません。" << false;
    }
    void deleteLadder()
    {
        QFETCH(QString, set);
        QFETCH(QString, later);
        QFETCH(QString, perms);
        Summary(1, 1, set);
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, perms.contains(u'W'), perms.contains(u'S'),
            perms.contains(u'K'), false);
        // Created before the window opens, so the exact comparison of texts below also proves that
        // opening the window raised no message of its own.
        MessageRecorder rec;
        auto m = openMain();
        QCOMPARE(m->dbgMei->RowCount(), 1);
        // The UPDATE needs no WHERE because the test has created a single summary.
        if (!later.isEmpty())
            TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1").arg(later));
        rec.answers = Fetch<QList<bool>>("answers");
        QTest::mouseClick(m->bbtnDelete, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{Fetch<QString>("message")});
        const bool deleted = Fetch<bool>("deleted");
        // Deleting keeps the row in the table: it clears ACTKBN and sets DELKBN, turning "1|0"
        // into "0|1". The list leaves such rows out by default, so its count drops from 1 to 0.
        QCOMPARE(rowState(1, 1), deleted ? QStringLiteral("0|1") : QStringLiteral("1|0"));
        QCOMPARE(m->dbgMei->RowCount(), deleted ? 0 : 1);
    }

    // Marks set or a delete done elsewhere while the question is open
    // stop the delete: the permission was checked against other marks.
    void deleteRefusedWhenChangedWhileAsked_data()
    {
        // "meanwhile" is the SET text the other workstation applies, and "state" the flags
        // expected at the end. In the last row "0|1" comes from the other workstation's delete,
        // not from this window's.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("state");
        QTest::newRow("completed meanwhile") << Marks("WSK") << "1|0";
        QTest::newRow("approved meanwhile") << Marks("WS") << "1|0";
        QTest::newRow("deleted meanwhile") << QStringLiteral("\"DELKBN\"=1, \"ACTKBN\"=0") << "0|1";
    }
    // The user holds only W, which is enough for the mark present when the button is pressed, so
    // the question does appear. The change lands before the answer takes effect, and a second
    // message must follow in place of the delete.
    void deleteRefusedWhenChangedWhileAsked()
    {
        Summary(1, 1, Marks("W"));
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, true, false, false, false);
        OtherWorkstation other;
        MessageRecorder rec;
        // Runs while the question is open, that is, after the rights check and before the row is
        // written.
        rec.whileAsking
            = [&other] { other.Exec(QStringLiteral("UPDATE \"KORU\".\"D_TAIYOU\" SET %1").arg(Fetch<QString>("meanwhile"))); };
        auto m = openMain();
        m->bbtnDelete->click();
        QCOMPARE(rec.texts(),
            (QStringList{QStringLiteral("削除後は本処理を取り消すことはできません。\r\n"
                                        "既に記載完了済ですが削除してもよろしいですか？"),
                QStringLiteral("他の端末で修正または削除されたため削除できませんでした。\r\n"
                               "一覧を表示し直してから操作してください。")}));
        QCOMPARE(rowState(1, 1), Fetch<QString>("state"));
    }

    // Two versions share KNO 1: the first completed and superseded, the second current. The delete
    // has to match VERNO as well as KNO, or both rows would change.
    void deleteOnlyTheChosenVersion()
    {
        Summary(1, 1, Marks("WSK") + QStringLiteral(",\"ACTKBN\"=0"));
        Summary(1, 2);
        MessageRecorder rec;
        auto m = openMain();
        // The superseded version is not in the default list, so the checkbox and a new filter run
        // are needed before it can be chosen.
        m->cbDispDel->setChecked(true);
        m->bbtnFilter->click();
        QCOMPARE(m->dbgMei->RowCount(), 2);
        // SKEY is KNO in seven digits followed by VERNO in three, so KNO 1 and VERNO 1 give
        // 0000001001.
        QVERIFY(m->dbgMei->Locate(QStringLiteral("SKEY"), QStringLiteral("0000001001")));
        m->bbtnDelete->click();
        QCOMPARE(rowState(1, 1), QStringLiteral("0|1"));
        QCOMPARE(rowState(1, 2), QStringLiteral("1|0"));
        // With deleted rows shown, the row stays in the list and remains the current one, which
        // lets the second press below hit it again.
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("SKEY")).toString(), QStringLiteral("0000001001"));
        // Pressed again on the deleted row, whatever the rights.
        TestDb::LoginAs(QStringLiteral("dc1"), QStringLiteral("事務一"), 1, false, false, false, false);
        // Drops the question from the first press so that only the second press is compared. This
        // user has no rights at all and the row carries all three marks, so the expected text
        // proves that the deleted state is checked before the rights.
        rec.clear();
        m->bbtnDelete->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("既に削除されています。")});
    }

    // Without a current row, delete and edit must both return quietly. The counter would show an
    // editor being opened, the recorder a question or an error.
    void commandsOnAnEmptyList()
    {
        MessageRecorder rec;
        int opened = 0;
        runEditorWith([](TFrmUpdTaiyou&) {}, &opened);
        auto m = openMain();
        QCOMPARE(m->dbgMei->RowCount(), 0);
        m->bbtnDelete->click();
        m->bbtnUpdate->click();
        QCOMPARE(opened, 0);
        QCOMPARE(rec.texts(), QStringList{});
    }

    // Opening the editor for a new summary must not store anything by itself: closing it untouched
    // asks nothing and leaves the one existing row alone.
    void newSummaryClosedUnsaved()
    {
        Summary(1, 1);
        MessageRecorder rec;
        runEditorWith([](TFrmUpdTaiyou& e) { e.bbtnClose->click(); });
        auto m = openMain();
        m->bbtnInsert->click();
        QCOMPARE(rec.texts(), QStringList{});
        QCOMPARE(m->dbgMei->RowCount(), 1);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT COUNT(*) FROM \"KORU\".\"D_TAIYOU\"")).toInt(), 1);
    }

    void editByDoubleClick()
    {
        Summary(1, 1);
        // Dated 1 May 2024, summary 2 takes the top row and summary 1 the second. Row index 1 is
        // therefore KNO 1, and an editor opened for the first row would be noticed.
        Summary(2, 1, QStringLiteral("\"NDTE\"=TO_TIMESTAMP('20240501','YYYYMMDD')"));
        MessageRecorder rec;
        int kno = 0, verno = 0;
        // The callback notes which summary the editor holds before saving, so the choice of row is
        // checked apart from the stored text.
        runEditorWith([&kno, &verno](TFrmUpdTaiyou& e) {
            kno = e.KNO;
            verno = e.VERNO;
            e.memNYUKEIKA->setPlainText(QStringLiteral("追記した経過"));
            e.bbtnUpdate->click();
        });
        auto m = openMain();
        QCOMPARE(m->dbgMei->RowCount(), 2);
        // visualRect is given in viewport coordinates, so the clicks go to the viewport and not to
        // the grid itself.
        const QRect r = m->dbgMei->visualRect(m->dbgMei->model()->index(1, 0));
        QTest::mouseClick(m->dbgMei->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(m->dbgMei->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(kno, 1);
        QCOMPARE(verno, 1);
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT \"NYUKEIKA\" FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = 1")).toString(),
            QStringLiteral("追記した経過"));
        // After the save, the current row must still be the edited summary and not the one at the
        // top.
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("SKEY")).toString(), QStringLiteral("0000001001"));
    }

    // One window stays open while the logins change, so each command has to go by the rights of
    // the user logged in at that moment. Every step builds on the row the step before it left
    // current, so the order cannot be changed.
    void roadOfOneSummary()
    {
        User(QStringLiteral("boss"), QStringLiteral("部長"), 0);
        MessageRecorder rec;
        // A doctor who may only complete writing creates and writes it.
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, false, false, false);
        auto m = openMain();
        runEditorWith([](TFrmUpdTaiyou& e) {
            typePatient(e, QStringLiteral("1001"));
            e.cmbKA->setCurrentIndex(0);
            e.dtpNDTE->SetDate(QDate(2024, 4, 1));
            e.dtpTDTE->SetChecked(true);
            e.dtpTDTE->SetDate(QDate(2024, 4, 12));
            e.bbtnBase->click();
            // This doctor lacks S, so the approval button stays disabled.
            QVERIFY(!e.spbSFLG->isEnabled());
            selectDoctor(e.cmbSYUDR, QStringLiteral("医師一"));
            e.memNYUBEFKEIKA->setPlainText(QStringLiteral("三日前から発熱。"));
            e.memNYUKEIKA->setPlainText(QStringLiteral("抗菌薬で解熱。"));
            e.memTAIJOUHO->setPlainText(QStringLiteral("軽快。"));
            e.memTAIYAKU->setPlainText(QStringLiteral("なし"));
            e.memTAIHOU->setPlainText(QStringLiteral("外来で経過観察。"));
            e.spbWFLG->click();
            e.bbtnUpdate->click();
        });
        m->bbtnInsert->click();
        // The diagnosis is left empty on purpose. It brings up this single question, and the
        // default Yes lets the save go on.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("退院時診断が入力されていません。\r\n登録してよろしいですか？")});
        QCOMPARE(m->dbgMei->RowCount(), 1);
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("SKEY")).toString(), QStringLiteral("0000001001"));
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("WMK")).toString(), QStringLiteral("済"));

        // Another user approves it.
        TestDb::LoginAs(QStringLiteral("dr2"), QStringLiteral("医師二"), 0, false, true, false, false);
        runEditorWith([](TFrmUpdTaiyou& e) {
            // The roles are now reversed: this user holds S but not W, and so cannot take back the
            // writer's mark.
            QVERIFY(!e.spbWFLG->isEnabled());
            e.spbSFLG->click();
            e.bbtnUpdate->click();
        });
        m->bbtnUpdate->click();
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("SMK")).toString(), QStringLiteral("済"));

        // A third confirms completion, which freezes it.
        TestDb::LoginAs(QStringLiteral("boss"), QStringLiteral("部長"), 0, false, false, true, false);
        runEditorWith([](TFrmUpdTaiyou& e) {
            e.spbKFLG->click();
            e.bbtnUpdate->click();
        });
        m->bbtnUpdate->click();
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("KMK")).toString(), QStringLiteral("済"));
        // Each save must keep the marks set by others, so all three user IDs are expected side by
        // side. The CASE gives 'same' only if the version date equals the completion time;
        // otherwise it gives NULL, which CONCAT_WS drops, and the comparison fails.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CONCAT_WS('|',\"WUSERID\",\"SUSERID\",\"KUSERID\","
                                               "CASE WHEN \"KDTM\" = \"VERDTE\" THEN 'same' END) FROM \"KORU\".\"D_TAIYOU\""))
                     .toString(),
            QStringLiteral("dr1|dr2|boss|same"));

        // The writer corrects it afterwards through its next version.
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, false, false, false);
        // A completed summary can no longer be saved as it stands, but the next-version button is
        // offered even though this user lacks K. Pressing it turns the open editor into version 2.
        runEditorWith([](TFrmUpdTaiyou& e) {
            QVERIFY(!e.bbtnUpdate->isEnabled());
            QVERIFY(e.bbtnAftUpd->isVisible());
            e.bbtnAftUpd->click();
            QCOMPARE(e.VERNO, 2);
            e.memTAIHOU->setPlainText(QStringLiteral("二週間後に外来受診。"));
            e.bbtnUpdate->click();
        });
        m->bbtnUpdate->click();
        QCOMPARE(m->dbgMei->RowCount(), 1);
        // The list now shows only version 2, with the key ending in 002 and no W mark: the marks
        // are not carried over to the new version.
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("SKEY")).toString(), QStringLiteral("0000001002"));
        QCOMPARE(m->dbgMei->CurrentValue(QStringLiteral("WMK")).toString(), QString());
        // TAIHOU has the new text while NYUKEIKA, left untouched, was copied from version 1.
        QCOMPARE(TestDb::Scalar(QStringLiteral("SELECT CONCAT_WS('|',\"TAIHOU\",\"NYUKEIKA\") FROM \"KORU\".\"D_TAIYOU\" "
                                               "WHERE \"VERNO\" = 2"))
                     .toString(),
            QStringLiteral("二週間後に外来受診。|抗菌薬で解熱。"));
        // Version 1 is superseded but not deleted, so both flags are 0.
        QCOMPARE(rowState(1, 1), QStringLiteral("0|0"));
    }

    // For dr1, messages 1 and 2 count as unread. Message 3 drops out through KFLG, 4 through
    // RDELFLG and 5 belongs to dr2. Of the two left, only message 1 has LBLKBN 1, hence 2 and 1.
    void messageCounts()
    {
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_MESS\" (\"MESSNO\",\"RUSERID\",\"LBLKBN\",\"KFLG\",\"RDELFLG\") "
                                    "VALUES (1,'dr1',1,0,0),(2,'dr1',0,0,0),(3,'dr1',1,1,0),(4,'dr1',1,0,1),(5,'dr2',1,0,0)"));
        MessageRecorder rec;
        auto m = openMain();
        QCOMPARE(m->lblNoRead->text(), QStringLiteral("2"));
        QCOMPARE(m->lblSIKYU->text(), QStringLiteral("1"));
        QCOMPARE(m->Timer2->interval(), 30000);
        QVERIFY(m->Timer2->isActive());
    }

    // A poll that fails reports the error and leaves the counts shown; the
    // next poll carries on.
    void failedPollKeepsCounts()
    {
        TestDb::Exec(QStringLiteral("INSERT INTO \"KORU\".\"D_MESS\" (\"MESSNO\",\"RUSERID\",\"LBLKBN\",\"KFLG\",\"RDELFLG\") "
                                    "VALUES (1,'dr1',1,0,0),(2,'dr1',0,0,0)"));
        MessageRecorder rec;
        auto m = openMain();
        QCOMPARE(m->lblNoRead->text(), QStringLiteral("2"));
        // With the table renamed, the count query fails in the database while the connection
        // itself stays usable.
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_MESS\" RENAME TO \"D_MESS_AWAY\""));
        // A failing QCOMPARE returns from the test at once. The guard then brings the table back,
        // so that later tests still find it.
        auto restore
            = qScopeGuard([] { TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_MESS_AWAY\" RENAME TO \"D_MESS\"")); });
        // Called directly, so that the test does not wait 30 seconds for the timer.
        m->PollMessages();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().first, Msg::Kind::Error);
        QCOMPARE(m->lblNoRead->text(), QStringLiteral("2"));
        QCOMPARE(m->lblSIKYU->text(), QStringLiteral("1"));
        QVERIFY(m->Timer2->isActive());
        // The table is renamed back by hand for the second poll. Without the dismiss the guard
        // would try the same rename again at the end, when D_MESS_AWAY no longer exists.
        restore.dismiss();
        TestDb::Exec(QStringLiteral("ALTER TABLE \"KORU\".\"D_MESS_AWAY\" RENAME TO \"D_MESS\""));
        // Message 1 was in both counts, so reading it lowers them from 2 and 1 to 1 and 0.
        TestDb::Exec(QStringLiteral("UPDATE \"KORU\".\"D_MESS\" SET \"KFLG\" = 1 WHERE \"MESSNO\" = 1"));
        m->PollMessages();
        QCOMPARE(m->lblNoRead->text(), QStringLiteral("1"));
        QCOMPARE(m->lblSIKYU->text(), QStringLiteral("0"));
    }

    void bottomStrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("print") << "bbtnPrint"
                               << "　印　刷"
                               << "印刷します。";
        QTest::newRow("delete") << "bbtnDelete"
                                << "　削　除"
                                << "削除します。";
        QTest::newRow("edit") << "bbtnUpdate"
                              << "　修　正"
                              << "修正登録します。";
        QTest::newRow("new") << "bbtnInsert"
                             << "　登　録"
                             << "新規登録します。";
        QTest::newRow("close") << "bbtnClose"
                               << "閉じる"
                               << "処理を終了します。";
    }
    // The button is looked up by its object name, so renaming it in the form breaks the test at
    // run time and not at compile time.
    void bottomStrip()
    {
        QFETCH(QString, name);
        auto m = openMain();
        auto* b = m->findChild<QPushButton*>(name);
        QVERIFY(b);
        QCOMPARE(b->text(), Fetch<QString>("caption"));
        QCOMPARE(b->toolTip(), Fetch<QString>("hint"));
        // family() returns the family asked for, not the one the system substitutes, so the font
        // need not be installed.
        QCOMPARE(b->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        // pixelSize() gives -1 for a font sized in points, so the size has to be set in pixels.
        QCOMPARE(b->font().pixelSize(), 15);
        QVERIFY(b->isEnabled());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestSummaryMain)
#include "test_summary_main.moc"
