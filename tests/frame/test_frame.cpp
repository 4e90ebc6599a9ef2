// Shared helpers, koru.ini, the data-source dialog and the list grid.
#include "CommonU.h"
#include "CsvU.h"
#include "FrmDBSettingU.h"
#include "FrmOBaseU.h"
#include "IniFile.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "NextModal.h"
#include "ProtectedText.h"
#include "SingleInstance.h"
#include "TestDb.h"
#include "TextTrim.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>

// Tests the small parts the client's windows share, from plain functions up to real windows driven
// by keys and mouse. The functions are compared through data tables; the koru.ini and dialog tests
// work on real files; the widget tests show a window, wait for it and then send input.
// initTestCase comes first because it points the configuration and data folders at a temporary
// place and installs the key routing, both for the whole process. The koru.ini tests share one
// file there, so a test that needs a clean start removes it itself.
class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Kept on the heap and not deleted here, because its destructor would remove the folder
        // while later tests still use it.
        QTemporaryDir* dir = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", (dir->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir->path() + QStringLiteral("/data")).toUtf8());
        // Cleared after the variables are set, so that a folder stored earlier does not outlive
        // the change.
        G().appDataFolder.clear();
        InstallKeyRouting();
    }

    void calcAge_data()
    {
        QTest::addColumn<QDate>("later");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("age");
        QTest::newRow("birthday") << QDate(2001, 5, 10) << QDate(2000, 5, 10) << 1;
        QTest::newRow("day before") << QDate(2001, 5, 9) << QDate(2000, 5, 10) << 0;
        // An age before birth is not raised to 0: the years differ by 0, and the birthday still to
        // come takes off 1.
        QTest::newRow("before birth") << QDate(2000, 5, 9) << QDate(2000, 5, 10) << -1;
        QTest::newRow("earlier month") << QDate(2020, 4, 30) << QDate(2000, 5, 10) << 19;
        // Someone born on 29 February is not a year older on 28 February: 2021 - 2000 gives 21,
        // less 1 because day 28 comes before day 29.
        QTest::newRow("leap day") << QDate(2021, 2, 28) << QDate(2000, 2, 29) << 20;
    }
    void calcAge()
    {
        QFETCH(QDate, later);
        QFETCH(QDate, birth);
        QFETCH(int, age);
        QCOMPARE(CalcAge(later, birth), age);
    }

    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("plain") << "123" << true;
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("max") << "2147483647" << true;
        // Numeric means that the text fits a signed 32-bit integer, so one above the maximum is
        // refused although it is all digits.
        QTest::newRow("overflow") << "2147483648" << false;
        QTest::newRow("min") << "-2147483648" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("decimal") << "1.5" << false;
        QTest::newRow("letters") << "12a" << false;
        // Unicode counts these as digits too, but they are not accepted.
        QTest::newRow("full-width") << "１２" << false;
    }
    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumeric(text), numeric);
    }

    void csvHelpers()
    {
        QCOMPARE(CsvField(QStringLiteral("   "), QStringLiteral("\\n")), QString());
        // The comma and the break next to it are replaced one by one, which gives two marks in a
        // row.
        QCOMPARE(CsvField(QStringLiteral(" a,\nb "), QStringLiteral("\\n")), QStringLiteral("a\\n\\nb"));
        QCOMPARE(CsvField(QStringLiteral("x\r\ny\rz"), QStringLiteral("/")), QStringLiteral("x/y/z"));
        // CsvEscape doubles the quotes inside but puts none around the text, unlike CsvEscaped and
        // CsvQuoted.
        QCOMPARE(CsvEscape(QStringLiteral("a\r\nb \"c\"")), QStringLiteral("a b \"\"c\"\""));
    }

    void iniRoundTripProtectsPassword()
    {
        QDir().mkpath(AppDataFolder());
        // The first read below has to meet a missing file, whatever ran before.
        QFile::remove(IniFilePath());
        QString v = QStringLiteral("unchanged");
        // Without a file the read returns false and leaves the variable alone, so a caller's
        // default stays in place.
        QVERIFY(!ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        QCOMPARE(v, QStringLiteral("unchanged"));

        // The blank at the end is part of the value and has to come back with it.
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), QStringLiteral("Koru DSN ")));
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), QStringLiteral("s3cret;}")));
        QVERIFY(WriteIniInteger(QStringLiteral("BACKUP"), QStringLiteral("POSTVER"), 15));
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("SOURCE"), v));
        QCOMPARE(v, QStringLiteral("Koru DSN "));
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, QStringLiteral("s3cret;}"));
        int n = 0;
        QVERIFY(ReadIniInteger(QStringLiteral("BACKUP"), QStringLiteral("POSTVER"), n));
        QCOMPARE(n, 15);
        // Unlike a missing file, a missing key in an existing file counts as read: the result is
        // true and the variable is emptied.
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("MISSING"), v));
        QCOMPARE(v, QString());

        // The raw bytes are looked at because ReadIniString would hide the difference: the
        // password must not appear in them, while section names and other values stay readable.
        QFile f(IniFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.contains("s3cret"));
        QVERIFY(bytes.contains("[KORUDB]"));
        QVERIFY(bytes.contains("SOURCE=Koru DSN "));
    }

    void plainLegacyPasswordStillReads()
    {
        QDir().mkpath(AppDataFolder());
        // IniFile::write goes past WriteIniString and its protection, so the password lies in the
        // file as plain text.
        QVERIFY(IniFile::write(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), QStringLiteral("legacy")));
        QString v;
        QVERIFY(ReadIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QCOMPARE(v, QStringLiteral("legacy"));
        // Saving the same value through WriteIniString is what turns it into the protected form;
        // reading alone has to cope with both.
        QVERIFY(WriteIniString(QStringLiteral("KORUDB"), QStringLiteral("PASS"), v));
        QString raw;
        // Read past ReadIniString as well, to see the stored form and not the password.
        QVERIFY(IniFile::read(IniFilePath(), QStringLiteral("KORUDB"), QStringLiteral("PASS"), raw));
        QVERIFY(ProtectedText::isProtected(raw));
    }

    void iniWriteFailureIsReported()
    {
        // The folder does not exist, and write reports this with false. That is why the tests
        // above create AppDataFolder before they write.
        QVERIFY(!IniFile::write(
            QStringLiteral("/nonexistent-folder/koru.ini"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    }

    void dbSettingDialogChecks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Blanks alone count as not entered, but they are not trimmed from a real entry: the last
        // row expects "Koru " and "pw " back with their blanks.
        QTest::newRow("blank source") << "   "
                                      << "pw"
                                      << "データソースが未設定です。"
                                      << "edtSource";
        QTest::newRow("blank password") << "Koru"
                                        << "  "
                                        << "パスワードが未設定です。"
                                        << "edtPass";
        QTest::newRow("accepted with blanks") << "Koru "
                                              << "pw "
                                              << ""
                                              << "";
    }
    void dbSettingDialogChecks()
    {
        QFETCH(QString, source);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // A fresh account: not even the configuration folder exists yet.
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
        MessageRecorder rec;
        TFrmDBSetting dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edtSource->setText(source);
        dlg.edtPass->setText(pass);
        // One asterisk for each character, blanks included.
        QCOMPARE(dlg.edtPass->displayText(), QString(pass.size(), QLatin1Char('*')));
        QTest::mouseClick(dlg.Button1, Qt::LeftButton);
        // Checked for the refused rows too: the folder has to be there whether or not the entries
        // are accepted.
        QVERIFY(QDir(AppDataFolder()).exists());
        if (message.isEmpty()) {
            QVERIFY(rec.messages.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.FSource, source);
            // The test does not enter a user, so this is the name the dialog supplies by itself.
            QCOMPARE(dlg.FUser, QStringLiteral("koru_app"));
            QCOMPARE(dlg.FPass, pass);
        } else {
            QCOMPARE(rec.texts(), QStringList{message});
            QVERIFY(dlg.isVisible());
            // The focus goes to the field at fault, found by its object name; renaming the widget
            // would break this check.
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
    }

    void enterMovesFocusButBreaksMemoLines()
    {
        TFrmOBase w;
        // The focus follows the order in which the widgets are created, so the memo has to stand
        // between the two line edits.
        auto* e1 = new QLineEdit(&w);
        auto* memo = new QPlainTextEdit(&w);
        auto* e2 = new QLineEdit(&w);
        w.Body()->addWidget(e1);
        w.Body()->addWidget(memo);
        w.Body()->addWidget(e2);
        w.show();
        // Focus belongs to the active window; before that, focusWidget could still be null.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        e1->setFocus();
        QTest::keyClick(e1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), memo);
        QTest::keyClicks(memo, QStringLiteral("a"));
        // In the memo Return is text, not a step to the next field, so the focus has to stay where
        // it is.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("b"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(QApplication::focusWidget(), memo);
        // Escape closes the window even while the memo has the focus.
        QTest::keyClick(memo, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void enterPressesPushButtonsAndWalksPastChoices()
    {
        TFrmOBase w;
        auto* edit = new QLineEdit(&w);
        auto* check = new QCheckBox(&w);
        auto* radio = new QRadioButton(&w);
        auto* date = new TDateEdit(true, &w);
        auto* last = new QLineEdit(&w);
        auto* button = new QPushButton(&w);
        // The casts give the braced list a single element type.
        for (QWidget* c : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check), static_cast<QWidget*>(radio),
                 static_cast<QWidget*>(date), static_cast<QWidget*>(last), static_cast<QWidget*>(button)})
            w.Body()->addWidget(c);
        // Ticked beforehand, so that a Return which toggled the box would show as a lost tick.
        date->SetChecked(true);
        QSignalSpy pressed(button, &QPushButton::clicked);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit->setFocus();
        // Five steps lead from the first field to the button; eight leave room for a control with
        // more than one focus stop, and the limit ends the loop if the focus gets stuck.
        for (int i = 0; i < 8 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return walks past the check box and the radio button without choosing them.
        QVERIFY(!check->isChecked());
        QVERIFY(!radio->isChecked());
        QVERIFY(date->Checked());
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
    }

    // Digits typed after a click into a date replace the clicked section, as
    // after Tab; the cursor is put inside the section, where a digit alone
    // would not fit.
    void dateEditTypingReplacesTheClickedSection_data()
    {
        QTest::addColumn<bool>("longForm");
        QTest::addColumn<int>("cursor"); // where the click puts the cursor
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        // 2024/04/15 and 2024年4月15日
        QTest::newRow("year") << false << 2 << "2031" << QDate(2031, 4, 15);
        QTest::newRow("month") << false << 6 << "11" << QDate(2024, 11, 15);
        QTest::newRow("day") << false << 9 << "03" << QDate(2024, 4, 3);
        QTest::newRow("long form: year") << true << 2 << "2031" << QDate(2031, 4, 15);
        // In 2024年4月15日 the month has one digit, so position 6 is just behind it and position 8
        // lies within the day.
        QTest::newRow("long form: month") << true << 6 << "11" << QDate(2024, 11, 15);
        QTest::newRow("long form: day") << true << 8 << "3" << QDate(2024, 4, 3);
    }
    void dateEditTypingReplacesTheClickedSection()
    {
        QFETCH(bool, longForm);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        TFrmOBase w;
        auto* other = new QLineEdit(&w);
        TDateEdit* date = longForm ? LongDateEdit(&w, "dtpTest", QString()) : new TDateEdit(false, &w);
        w.Body()->addWidget(other);
        w.Body()->addWidget(date);
        date->SetDate(QDate(2024, 4, 15));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        other->setFocus();
        auto* text = date->Editor()->findChild<QLineEdit*>();
        // The cursor goes there just to learn where that character is on the screen. It is then
        // put back to 0, so that the click alone chooses the section.
        text->setCursorPosition(cursor);
        const QPoint at(text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), text->height() / 2);
        text->setCursorPosition(0);
        QTest::mouseClick(text, Qt::LeftButton, {}, at);
        QTest::keyClicks(text, typed);
        // Leaving the field ends the typing, so the date read next holds the new digits.
        other->setFocus();
        QCOMPARE(date->Date(), expected);
    }

    // The real box's default button is the answer that destroys nothing, so
    // one Enter gives it.
    void questionDefaultIsTheHarmlessAnswer_data()
    {
        QTest::addColumn<bool>("harmlessYes");
        QTest::newRow("yes destroys nothing") << true;
        QTest::newRow("no destroys nothing") << false;
    }
    void questionDefaultIsTheHarmlessAnswer()
    {
        QFETCH(bool, harmlessYes);
        // Set up before Question is called, because the box blocks until it is answered. Return
        // goes to the box itself, which presses its default button.
        auto pressed = OnNextModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        // Question returns true for Yes, so the expected result is the harmless answer itself.
        QCOMPARE(Msg::Question(QStringLiteral("質問"), harmlessYes ? Msg::Harmless::Yes : Msg::Harmless::No), harmlessYes);
        // Shows that the answer came from the key press in the real box.
        QVERIFY(*pressed);
    }

    void captionsStandApartFromTheirBoxes()
    {
        TFrmOBase w;
        auto* grid = new QGridLayout;
        auto* caption = CaptionLabel(QStringLiteral("病　名"), &w);
        auto* edit = new QLineEdit(&w);
        auto* below = new QLineEdit(&w);
        grid->addWidget(caption, 0, 0);
        grid->addWidget(edit, 0, 1);
        grid->addWidget(below, 1, 1);
        w.Body()->addLayout(grid);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // right() is the last pixel inside the widget, so touching widgets differ by 1; more than
        // 2 asks for at least two free pixels. The same holds for bottom().
        QVERIFY(edit->geometry().left() - caption->geometry().right() > 2);
        QVERIFY(below->geometry().top() - edit->geometry().bottom() > 2);
    }

    void numberEditTakesOnlyWhatItsColumnHolds_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Nine nines still fit a 32-bit column, while ten would pass 2147483647, so the tenth and
        // the eleventh are refused.
        QTest::newRow("32-bit column, too many digits") << qint64(0) << "99999999999"
                                                        << "999999999";
        QTest::newRow("32-bit column, highest value") << qint64(0) << "2147483647"
                                                      << "2147483647";
        // The limit is on the value, not on the number of digits: the last 8 would make it one too
        // large, so the text stops at 214748364.
        QTest::newRow("32-bit column, one more") << qint64(0) << "2147483648"
                                                 << "214748364";
        // Ten digits stay within the maximum of 9999999999; the eleventh and twelfth are dropped.
        QTest::newRow("patient number") << qint64(9999999999LL) << "123456789012"
                                        << "1234567890";
        QTest::newRow("year") << qint64(9999) << "20261"
                              << "2026";
        // A refused key does not end the typing: the sign and the letter are skipped and the
        // digits around them stay.
        QTest::newRow("no letters or signs") << qint64(0) << "-1a2"
                                             << "12";
    }
    void numberEditTakesOnlyWhatItsColumnHolds()
    {
        QFETCH(qint64, maximum);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TNumberEdit e;
        // A maximum of 0 in the table means that the edit keeps the limit it starts with.
        if (maximum > 0)
            e.SetMaximum(maximum);
        QTest::keyClicks(&e, typed);
        QCOMPARE(e.text(), shown);
    }

    void trimmingKeepsTheFullWidthIndent_data()
    {
        QTest::addColumn<QString>("text");
        // These columns are named after the end that is cut: "leading" is what TrimLeading leaves,
        // with the blanks at the end still there.
        QTest::addColumn<QString>("leading");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<bool>("blank");
        QTest::newRow("blanks and controls") << " \r\n\t山田 \t\r\n"
                                             << "山田 \t\r\n"
                                             << " \r\n\t山田" << false;
        QTest::newRow("full-width indent kept") << "　本文　"
                                                << "　本文　"
                                                << "　本文　" << false;
        // The literal macro is needed here, since a plain C string would end at the first NUL.
        QTest::newRow("NUL and unit separator are controls")
            << QStringLiteral("\u0000\u001F本文\u0000") << QStringLiteral("本文\u0000") << QStringLiteral("\u0000\u001F本文")
            << false;
        QTest::newRow("blank only") << "   "
                                    << ""
                                    << "" << true;
        // The ordinary blank in front goes, but nothing is cut at the end, where the full-width
        // blank stands. IsBlank still calls the text blank, so it must not be replaced by a test
        // for an empty trimmed text.
        QTest::newRow("full-width blanks are kept but count as not entered") << " 　"
                                                                             << "　"
                                                                             << " 　" << true;
    }
    void trimmingKeepsTheFullWidthIndent()
    {
        QFETCH(QString, text);
        QFETCH(QString, leading);
        QFETCH(QString, trailing);
        QFETCH(bool, blank);
        QCOMPARE(TrimLeading(text), leading);
        QCOMPARE(TrimTrailing(text), trailing);
        QCOMPARE(IsBlank(text), blank);
    }

    void statusBarShowsTheHintUnderTheMouse()
    {
        TFrmOBase w;
        auto* withHint = new QLineEdit(&w);
        withHint->setToolTip(QStringLiteral("患者IDを指定します。"));
        auto* without = new QLineEdit(&w);
        w.Body()->addWidget(withHint);
        w.Body()->addWidget(without);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Found by its object name, which the base window gives to the panel.
        auto* panel = w.findChild<QLabel*>(QStringLiteral("stbPanel3"));
        QVERIFY(panel);
        QTest::mouseMove(withHint);
        // The hint arrives through the event loop, so the text is waited for.
        QTRY_COMPARE(panel->text(), QStringLiteral("患者IDを指定します。"));
        // A control without a hint clears the panel instead of keeping the last one.
        QTest::mouseMove(without);
        QTRY_COMPARE(panel->text(), QString());
        // The hint is brought back first, or the next check would pass on a panel that was empty
        // already.
        QTest::mouseMove(withHint);
        QTRY_COMPARE(panel->text(), QStringLiteral("患者IDを指定します。"));
        QTest::mouseMove(w.stb());
        QTRY_COMPARE(panel->text(), QString());
    }

    void secondStartBringsTheFirstToTheFront()
    {
        // The process number keeps test runs at the same time, and a running client, out of each
        // other's way.
        const QString name = QStringLiteral("KoruClientTest%1").arg(QCoreApplication::applicationPid());
        SingleInstance first(name);
        QVERIFY(first.acquire());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        SingleInstance second(name);
        // The failed acquire itself tells the first instance; the second start needs no further
        // call.
        QVERIFY(!second.acquire());
        QTRY_COMPARE(raised.count(), 1);
    }

    // Two sessions of one user, each with its own runtime folder: a client in
    // each, and a second start in the first session raises the first client,
    // not the other session's.
    void sessionsOfOneUserKeepTheirOwnClient()
    {
        // Kept to be put back at the end, since the variable holds for the whole process.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir sessionA, sessionB;
        const QString name = QStringLiteral("KoruClientTest%1").arg(QCoreApplication::applicationPid());
        qputenv("XDG_RUNTIME_DIR", sessionA.path().toUtf8());
        SingleInstance first(name);
        QVERIFY(first.acquire());
        QSignalSpy firstRaised(&first, &SingleInstance::raiseRequested);

        qputenv("XDG_RUNTIME_DIR", sessionB.path().toUtf8());
        SingleInstance other(name);
        // The same name is free again because the runtime folder is another one.
        QVERIFY(other.acquire());
        QSignalSpy otherRaised(&other, &SingleInstance::raiseRequested);

        qputenv("XDG_RUNTIME_DIR", sessionA.path().toUtf8());
        SingleInstance second(name);
        QVERIFY(!second.acquire());
        QTRY_COMPARE(firstRaised.count(), 1);
        // Looked at after the first client's signal has arrived, so the event loop has already
        // run.
        QCOMPARE(otherRaised.count(), 0);
        // A null value means the variable was not set; writing it back would leave it set but
        // empty.
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
    }

    void gridTitleClickSorting()
    {
        TKoruGrid grid;
        grid.SetColumns({{QStringLiteral("A"), QStringLiteral("A"), 50, Qt::AlignLeft},
            {QStringLiteral("B"), QStringLiteral("B"), 50, Qt::AlignLeft}});
        TRowSet set;
        set.fields = {QStringLiteral("A"), QStringLiteral("B")};
        set.rows = {{2, QStringLiteral("x")}, {1, QStringLiteral("z")}, {3, QStringLiteral("y")}};
        grid.TitleClick(0); // empty list: ignored
        QCOMPARE(grid.FOldField(), QString());
        grid.SetRowSet(set);
        // Reads the column as shown, from top to bottom, into one string, so an order can be
        // compared as "123".
        auto column = [&grid](int c) {
            QStringList out;
            for (int r = 0; r < grid.RowCount(); ++r)
                out << grid.Model()->index(r, c).data().toString();
            return out.join(QString());
        };
        grid.TitleClick(0);
        QCOMPARE(column(0), QStringLiteral("123"));
        grid.TitleClick(0);
        QCOMPARE(column(0), QStringLiteral("321"));
        grid.TitleClick(0);
        QCOMPARE(column(0), QStringLiteral("123"));
        // This click leaves the first column descending, so the check on the second title shows
        // that the direction is not carried over.
        grid.TitleClick(0);
        grid.TitleClick(1); // another title always starts ascending
        QCOMPARE(column(1), QStringLiteral("xyz"));
        QVERIFY(grid.FSortAsc());
        grid.SetRowSet(set); // a new query brings the query's own order
        // The rows are back as the query gave them, 2, 1, 3; still sorted by the second column
        // they would read 231.
        QCOMPARE(column(0), QStringLiteral("213"));
    }

    void gridFlexibleColumnKeepsMinimum()
    {
        TKoruGrid grid;
        grid.SetColumns({{QStringLiteral("A"), QStringLiteral("A"), 300, Qt::AlignLeft},
            {QStringLiteral("B"), QStringLiteral("B"), 50, Qt::AlignLeft}});
        // Column 1 gets the grid's width less the other column and 46, but at least 100.
        grid.FitFixed(1, 46, 100);
        grid.resize(200, 100);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // 200 - 300 - 46 is below zero, so the minimum of 100 holds.
        QCOMPARE(grid.columnWidth(1), 100);
        grid.resize(700, 100);
        // With room enough the column grows to 354.
        QTRY_COMPARE(grid.columnWidth(1), 700 - 300 - 46);
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
