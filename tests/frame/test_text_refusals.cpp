// A text the database cannot take (a NUL, an unpaired surrogate) is refused
// in the user's terms, the same in every window: the field's on-screen label
// and what to do, never the error's class or a column name.
#include "DbError.h"
#include "FrmLoginU.h"
#include "FrmMailMainU.h"
#include "FrmMntKanjaU.h"
#include "FrmMntUserU.h"
#include "FrmSrcKanjaU.h"
#include "FrmUpdDeviceU.h"
#include "FrmUpdKanbyoU.h"
#include "FrmUpdMessU.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "OnsetEdit.h"
#include "SaveFailureText.h"
#include "TestDb.h"
#include "UntDM.h"
#include "fixtures.h"
#include "windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

using namespace SummaryFixture;
using namespace SummaryWindows;

namespace {
// QStringLiteral takes the length from the literal itself, so the NUL stays as the second of three
// characters. Built from a plain char pointer, the string would end before it.
const QString kNul = QStringLiteral("山\u0000田");
// A high surrogate followed by an ordinary character and not by its low half. It is added as a
// QChar because a string literal may not contain a lone surrogate as an escape.
const QString kLoneSurrogate = QStringLiteral("山") + QChar(0xD83D) + QStringLiteral("田");

// One window's refusal: what is typed where and how it is sent, the label
// the message must name, and whether the window stores or searches.
struct WindowCase {
    const char* name;
    // UTF-8 bytes, turned into a QString in the test. It has to match the label in the window's
    // message to the character.
    const char* label;
    TextUse use;
    // Opens the window, enters the text and presses the button. The window is gone when this
    // returns, so what remains to check is the recorded messages. A QVERIFY that fails inside
    // leaves just this function; the row is marked failed and the test goes on.
    std::function<void(const QString& bad)> run;
};

const QVector<WindowCase>& windowCases()
{
    // Built on the first call and kept. The test rows refer to the entries by index.
    static const QVector<WindowCase> cases = {
        {"summary editor", "主訴または入院理由", TextUse::Save,
            [](const QString& bad) {
                // Writes the summary that the editor is then opened on.
                Summary(1, 1);
                auto e = openEditor(1, 1);
                e->edtNYURIYU->setText(bad);
                e->bbtnUpdate->click();
            }},
        {"disease of the patient", "病名", TextUse::Save,
            [](const QString& bad) {
                TFrmUpdKanbyo e;
                e.FID = 1001;
                e.show();
                QVERIFY(QTest::qWaitForWindowExposed(&e));
                // A click toggles the box, so it is made just when the box is still clear.
                // Clicking, unlike setChecked, also sends the clicked signal.
                if (!e.cbFree->isChecked())
                    QTest::mouseClick(e.cbFree, Qt::LeftButton);
                e.edtBYONM->setText(bad);
                // The onset is filled in as well, so that the disease name is what the window has
                // to complain about.
                e.onset->nedtHY->setText(QStringLiteral("2020"));
                e.onset->cmbHM->setCurrentIndex(5);
                e.onset->cmbHD->setCurrentIndex(3);
                QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            }},
        {"device of the patient", "デバイス", TextUse::Save,
            [](const QString& bad) {
                TFrmUpdDevice e;
                e.FID = 1001;
                e.show();
                QVERIFY(QTest::qWaitForWindowExposed(&e));
                // setText puts the string in directly; characters like these could not be entered
                // reliably by simulated key presses.
                e.edtDEVICE->setText(bad);
                QTest::mouseClick(e.bbtnInsert, Qt::LeftButton);
            }},
        {"patient", "氏名", TextUse::Save,
            [](const QString& bad) {
                TFrmMntKanja w;
                w.show();
                w.nedtID->SetValue(5);
                // The name is replaced after the patient is loaded, because loading afterwards
                // could overwrite the bad text.
                w.LoadPatient(5);
                w.edtName->setText(bad);
                w.pdeBirth->SetChecked(true);
                w.pdeBirth->SetDate(QDate(1960, 1, 2));
                QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            }},
        {"user", "氏名", TextUse::Save,
            [](const QString& bad) {
                TFrmMntUser w;
                w.show();
                // A field can have the keyboard focus just in an active window, and the key clicks
                // below depend on it.
                QVERIFY(QTest::qWaitForWindowActive(&w));
                w.edtID->setFocus();
                QTRY_VERIFY(w.edtID->hasFocus());
                w.edtID->clear();
                QTest::keyClicks(w.edtID, QStringLiteral("nurse"));
                // Tab leaves the ID field as a user would. The name is set after that, so nothing
                // the window does on leaving the field can replace the bad text.
                QTest::keyClick(w.edtID, Qt::Key_Tab);
                QTest::keyClicks(w.edtPass, QStringLiteral("s3cret"));
                w.edtName->setText(bad);
                // The fixture's users are no maintenance users: one must be.
                w.cbMntFlg->setChecked(true);
                QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            }},
        {"message", "件名", TextUse::Save,
            [](const QString& bad) {
                TFrmUpdMess w;
                w.show();
                // The row of the recipient has to be current before the add button is pressed. If
                // it is not found the case ends here as failed.
                QVERIFY(w.dbgMei->Locate(QStringLiteral("USERID"), QStringLiteral("dr2")));
                QTest::mouseClick(w.bbtnAdd, Qt::LeftButton);
                w.edtKENMEI->setText(bad);
                // The body gets ordinary text, which leaves the subject as the one bad field.
                w.memNaiyo->setPlainText(QStringLiteral("本文"));
                QTest::mouseClick(w.bbtnInsert, Qt::LeftButton);
            }},
        {"summary list filter", "病名", TextUse::Search,
            [](const QString& bad) {
                auto m = openMain();
                m->edtByonm->setText(bad);
                QTest::mouseClick(m->bbtnFilter, Qt::LeftButton);
            }},
        {"patient search", "住所", TextUse::Search,
            [](const QString& bad) {
                TFrmSrcKanja w;
                w.show();
                w.edtAdr->setText(bad);
                QTest::mouseClick(w.bbtnSrc, Qt::LeftButton);
            }},
        {"login", "ユーザーID", TextUse::Login,
            [](const QString& bad) {
                TFrmLogin w;
                w.show();
                w.edtUser->setText(bad);
                // An ordinary password, so the user ID is the field to be named.
                w.edtPass->setText(QStringLiteral("pw"));
                QTest::mouseClick(w.Button1, Qt::LeftButton);
            }},
        {"message list search", "内容", TextUse::Search,
            [](const QString& bad) {
                TFrmMailMain w;
                w.show();
                w.edtNAIYO->setText(bad);
                QTest::mouseClick(w.bbtnSrc, Qt::LeftButton);
            }},
    };
    return cases;
}
}

// The tests go from the inside out: first the wording, then the step from a database error to that
// wording, then the windows with real buttons. The database is prepared once, and its contents and
// the login are renewed before every row, so a row does not depend on what an earlier one stored.
class TestTextRefusals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestDb::Init(); }

    void init()
    {
        Base();
        // These two tables are emptied for each row in addition to the call of Base(), so the
        // disease and device cases start without records.
        TestDb::Truncate({QStringLiteral("D_KANBYO"), QStringLiteral("M_DEVICE")});
        TestDb::LoginAs(QStringLiteral("dr1"), QStringLiteral("医師一"), 0, true, true, true, true);
    }

    // The message itself: the label twice, what to do, nothing internal.
    void messageForms_data()
    {
        QTest::addColumn<QString>("label");
        // Carried as an int because TextUse is not declared as a metatype here; the test casts it
        // back.
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("message");
        QTest::newRow("save, labelled") << "入院経過" << int(TextUse::Save)
                                        << "「入院経過」に登録できない文字（NUL文字または壊れた文字）が含まれています。\r\n"
                                           "「入院経過」から該当の文字を削除してから登録してください。";
        // Without a label both sentences change: the first speaks of the entered contents, the
        // second of the item concerned, and no empty brackets appear.
        QTest::newRow("save, no label") << "" << int(TextUse::Save)
                                        << "入力した内容に登録できない文字（NUL文字または壊れた文字）が含まれています。\r\n"
                                           "該当の項目から削除してから登録してください。";
        // The use changes the reason as well as the closing request, from registering to
        // searching.
        QTest::newRow("search, labelled") << "病名" << int(TextUse::Search)
                                          << "「病名」に検索に使えない文字（NUL文字または壊れた文字）が含まれています。\r\n"
                                             "「病名」から該当の文字を削除してから検索してください。";
    }
    void messageForms()
    {
        QFETCH(QString, label);
        QFETCH(int, use);
        QFETCH(QString, message);
        QCOMPARE(UnstorableTextMessage(label, TextUse(use)), message);
    }

    // The query layer names the parameter it refused; the window's labels
    // turn it into the field, an unknown one into the generic form; any
    // other error is left to the window.
    void refusalCarriesTheParameter()
    {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT :A AS \"A\""));
        try {
            // The statement knows the parameter A alone, so the refusal expected here comes from
            // the value and must carry the name that was passed in.
            q.ParamStr(QStringLiteral("NYURIYU"), kNul, 10);
            QFAIL("not refused");
        } catch (const DbError& e) {
            QCOMPARE(e.unstorableParameter(), QStringLiteral("NYURIYU"));
            const FieldLabels labels = {{"NYURIYU", "主訴または入院理由"}};
            QCOMPARE(SaveFailureText(e, labels), UnstorableTextMessage(QStringLiteral("主訴または入院理由")));
            // With no labels to look in, the text falls back to the unlabelled form; the
            // parameter's name does not reach the user.
            QCOMPARE(SaveFailureText(e, {}), UnstorableTextMessage(QString()));
        }
        const DbError other(QStringLiteral("EOleException"), QStringLiteral("server gone"));
        // For an error that is not about text, the caller's own sentence is used when there is
        // one. Without it, class and message are joined by a line break, as the next check shows.
        QCOMPARE(SaveFailureText(other, {}, QStringLiteral("更新に失敗しました。")), QStringLiteral("更新に失敗しました。"));
        QCOMPARE(SaveFailureText(other, {}), QStringLiteral("EOleException\r\nserver gone"));
        // An error made from a class and a message alone must not pass for a duplicate key.
        QVERIFY(!other.isDuplicateKey());
    }

    // A key another row holds is known by its SQLSTATE, whatever language
    // the server writes its messages in.
    void duplicateKeyIsKnown()
    {
        // Stores ID 7 with RNO 1, the pair that the INSERT below uses again. The statement goes
        // straight to the query layer, so no window can catch the duplicate beforehand.
        Patient(7, 1, 1, 0, QStringLiteral("患者"), QStringLiteral("19500101"));
        TKoruQuery q;
        q.Add(QStringLiteral("INSERT INTO \"KORU\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KNJNAME\", \"SEX\","
                             " \"BIRTH\") VALUES (7, 1, 1, 0, 'x', 0, NOW())"));
        try {
            q.ExecSQL();
            QFAIL("not refused");
        } catch (const DbError& e) {
            // On failure the state and the server's message are printed, which shows what the
            // server reported instead.
            QVERIFY2(e.isDuplicateKey(), qPrintable(e.sqlState() + QLatin1Char(' ') + e.message()));
        }
    }

    // Every window that stores or searches a typed text says the same.
    void everyWindowNamesTheField_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("bad");
        // Two rows per window, one for each kind of bad text: ten windows give twenty rows.
        for (int i = 0; i < windowCases().size(); ++i) {
            // The temporary QByteArray lives until the end of the whole statement, so its pointer
            // is valid while newRow takes the name.
            QTest::newRow(QByteArray(windowCases()[i].name).append(", NUL").constData()) << i << kNul;
            QTest::newRow(QByteArray(windowCases()[i].name).append(", unpaired surrogate").constData()) << i << kLoneSurrogate;
        }
    }
    void everyWindowNamesTheField()
    {
        QFETCH(int, window);
        QFETCH(QString, bad);
        const WindowCase& c = windowCases()[window];
        MessageRecorder rec;
        c.run(bad);
        // The expected text comes from the function that messageForms checks against literal
        // wording, so here it is the label and the use that are put to the test.
        const QString expected = UnstorableTextMessage(QString::fromUtf8(c.label), c.use);
        // One recorded message must equal the expected text as a whole. Others may stand beside
        // it, and the loop below looks at each of them.
        QVERIFY2(rec.texts().contains(expected), qPrintable(rec.texts().join(QStringLiteral(" / "))));
        for (const QString& t : rec.texts())
            QVERIFY2(!t.contains(QLatin1String("EDatabaseError")) && !t.contains(QStringLiteral("パラメータ")), qPrintable(t));
        // A refused save must have closed its transaction too. One left open on dmMAIN would carry
        // over into the work that follows.
        QVERIFY(!dmMAIN->inTransaction());
    }
};

QTEST_MAIN(TestTextRefusals)
#include "test_text_refusals.moc"
