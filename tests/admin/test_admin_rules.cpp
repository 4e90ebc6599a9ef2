// Rules of the maintenance windows that need no window: code page 932 text,
// byte cuts, quoting and the user invariants.
#include "Cp932.h"
#include "CsvU.h"
#include "UserMaster.h"

#include <QtTest>

// Each rule is called directly with plain values, with no database or window behind it. Most tests
// are tables: the function ending in _data supplies the rows, and its partner runs once for each
// of them.
class TestAdminRules : public QObject {
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("unencodable");
        // Backslash and tilde must stay the single bytes 5C and 7E; some Shift_JIS tables turn
        // them into the yen sign and the overline.
        QTest::newRow("ascii, backslash and tilde") << QStringLiteral("a\\~") << QByteArray("a\\~") << QString();
        QTest::newRow("half-width kana") << QStringLiteral("ｱ") << QByteArray("\xB1") << QString();
        QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0") << QString();
        // The wave dash U+301C and the full-width tilde U+FF5E of the next row share the bytes 81
        // 60, so the bytes alone no longer tell which one was typed.
        QTest::newRow("wave dash") << QStringLiteral("〜") << QByteArray("\x81\x60") << QString();
        QTest::newRow("full-width tilde") << QStringLiteral("～") << QByteArray("\x81\x60") << QString();
        QTest::newRow("minus") << QStringLiteral("−") << QByteArray("\x81\x7C") << QString();
        QTest::newRow("double bar") << QStringLiteral("‖") << QByteArray("\x81\x61") << QString();
        QTest::newRow("em dash") << QStringLiteral("—") << QByteArray("\x81\x5C") << QString();
        QTest::newRow("cent pound not") << QStringLiteral("¢£¬") << QByteArray("\x81\x91\x81\x92\x81\xCA") << QString();
        // Every failed character becomes one question mark, also when it is a surrogate pair:
        // three characters give three marks, not six.
        QTest::newRow("outside the code page") << QStringLiteral("a😀𠮷😀") << QByteArray("a???") << QStringLiteral("😀𠮷");
        // A failure does not end the work: the text behind it is still encoded.
        QTest::newRow("text after a failure") << QStringLiteral("😀あ") << QByteArray("?\x82\xA0") << QStringLiteral("😀");
    }
    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, unencodable);
        QStringList bad;
        QCOMPARE(Cp932::Encode(text, &bad), bytes);
        // The same character may be listed once for each place it occurs, as 😀 in "a😀𠮷😀". Only
        // which characters failed, and in what order, matters here.
        bad.removeDuplicates();
        QCOMPARE(bad.join(QString()), unencodable);
    }

    void cutsOnCharacterBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("cut");
        QTest::newRow("short enough") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
        QTest::newRow("ascii") << QStringLiteral("abc") << 2 << QStringLiteral("ab");
        // Two bytes each: "あい" fills the 4 bytes, and a third character would need 6.
        QTest::newRow("whole double-byte characters") << QStringLiteral("あいう") << 4 << QStringLiteral("あい");
        // "a" and "あ" take 3 bytes, and "い" would make 5. The fourth byte stays unused rather than
        // holding half a character.
        QTest::newRow("never half a character") << QStringLiteral("aあい") << 4 << QStringLiteral("aあ");
        QTest::newRow("half-width kana is one byte") << QStringLiteral("ｱｲあ") << 3 << QStringLiteral("ｱｲ");
        // Measured by its mapped bytes, 2 for each, so two fit into 5. What comes back is the
        // character as typed, not the one it is mapped to.
        QTest::newRow("mapped character kept as typed") << QStringLiteral("〜〜〜") << 5 << QStringLiteral("〜〜");
        // A pair that cannot be encoded counts as the one byte of its question mark, so a limit of
        // 1 still holds one whole pair.
        QTest::newRow("surrogate pair kept whole") << QStringLiteral("😀😀") << 1 << QStringLiteral("😀");
        QTest::newRow("nothing fits") << QStringLiteral("あ") << 1 << QString();
    }
    void cutsOnCharacterBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, cut);
        QCOMPARE(Cp932::LeftBytes(text, maxBytes), cut);
        // Checks the cut against the separate byte count, so the two functions cannot drift apart
        // in how they measure a character.
        QVERIFY(Cp932::ByteLength(cut) <= maxBytes);
    }

    void quotesAndLines()
    {
        // The quotes inside are doubled and one pair is put around the whole, so 8 characters
        // become 12.
        QCOMPARE(CsvQuoted(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
        // The cut counts the stored text; doubling the quotes comes after it.
        QCOMPARE(CsvQuoted(QStringLiteral("\"\"\""), 2), QStringLiteral("\"\"\"\"\"\""));
        // Each line is encoded and closed with CR LF as it is added. The empty line adds just its
        // break, so the bytes end with two breaks in a row.
        Cp932::TWriter file;
        file.AddLine(QStringLiteral("a,あ"));
        file.AddLine(QString());
        QCOMPARE(file.Bytes(), QByteArray("a,\x82\xA0\r\n\r\n"));
    }

    void userInput_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("mnt");
        QTest::addColumn<bool>("otherMnt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // Used when the change would leave nobody with maintenance rights.
        const QString needMnt = QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。メンテナンス可能にしてください。");
        // The user has no maintenance rights, which is accepted only because another user has
        // them.
        QTest::newRow("accepted") << "u1"
                                  << "pw"
                                  << "名" << false << false << true << QString() << int(UserField::None);
        QTest::newRow("blank id") << "  "
                                  << "pw"
                                  << "名" << false << true << true << QStringLiteral("ユーザーＩＤが未入力です。")
                                  << int(UserField::Id);
        // A password of blanks counts as none, and a user not yet stored must have one.
        QTest::newRow("new user without password")
            << "u1"
            << " "
            << "名" << false << true << true << QStringLiteral("パスワードが未入力です。") << int(UserField::Password);
        // The same empty password is fine for a stored user: it means that the password stays as
        // it is.
        QTest::newRow("stored user keeps password") << "u1"
                                                    << ""
                                                    << "名" << true << true << true << QString() << int(UserField::None);
        // The name is one half-width and one full-width space; both count as blank.
        QTest::newRow("blank name") << "u1"
                                    << "pw"
                                    << " 　" << false << true << true << QStringLiteral("ユーザー名が未入力です。")
                                    << int(UserField::Name);
        // Saving this user without the right would leave no maintenance user, so it is refused. No
        // field is to blame, and the focus stays None. The next row differs only in that another
        // such user exists.
        QTest::newRow("last maintenance user") << "u1"
                                               << ""
                                               << "名" << true << false << false << needMnt << int(UserField::None);
        QTest::newRow("another maintenance user") << "u1"
                                                  << ""
                                                  << "名" << true << false << true << QString() << int(UserField::None);
    }
    void userInput()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(bool, stored);
        QFETCH(bool, mnt);
        QFETCH(bool, otherMnt);
        QFETCH(QString, message);
        QFETCH(int, focus);
        // Starts from the defaults of a new user and sets just the values under test, so the
        // remaining fields cannot cause a refusal.
        UserValues v = NewUserDefaults(id);
        v.name = name;
        v.mnt = mnt;
        const UserRefusal r = CheckUserInput(v, password, stored, otherMnt);
        QCOMPARE(r.message, message);
        QCOMPARE(int(r.focus), focus);
    }

    void userDelete_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("mnt");
        QTest::addColumn<bool>("otherMnt");
        QTest::addColumn<QString>("message");
        QTest::newRow("allowed") << false << false << false << true << true << QString();
        // The rows that set several conditions fix the order of the checks. Here every reason
        // applies and the empty list wins; below, use by a summary comes before being logged in,
        // and that comes before being the last maintenance user.
        QTest::newRow("empty list") << true << true << true << true << false << QStringLiteral("ユーザーが存在しません。");
        QTest::newRow("named by a summary") << false << true << true << true << false
                                            << QStringLiteral("既に使用されているユーザーは削除できません。");
        QTest::newRow("logged in") << false << false << true << true << false
                                   << QStringLiteral("自分自身（ログイン中）は削除できません。");
        QTest::newRow("only maintenance user")
            << false << false << false << true << false
            << QStringLiteral("メンテナンス可能ユーザーは最低一人は必要です。削除できません。");
        // Deleting a user without maintenance rights takes none away, so it is allowed even though
        // no other user has them.
        QTest::newRow("not maintenance") << false << false << false << false << false << QString();
    }
    void userDelete()
    {
        QFETCH(bool, empty);
        QFETCH(bool, named);
        QFETCH(bool, self);
        QFETCH(bool, mnt);
        QFETCH(bool, otherMnt);
        QFETCH(QString, message);
        QCOMPARE(CheckUserDelete(empty, named, self, mnt, otherMnt), message);
    }

    void passwordIsTrimmedAndBlankIsNoPassword()
    {
        QVERIFY(!PasswordTyped(QStringLiteral("  ")));
        QVERIFY(PasswordTyped(QStringLiteral(" a ")));
        // Only the ends are trimmed; the blank inside the password is part of it.
        QCOMPARE(PasswordToStore(QStringLiteral(" a b ")), QStringLiteral("a b"));
        QCOMPARE(UserIdKey(QStringLiteral(" u1 ")), QStringLiteral("u1"));
    }
};

// Runs with a QCoreApplication only, so no widget can be created in these tests.
QTEST_GUILESS_MAIN(TestAdminRules)
#include "test_admin_rules.moc"
