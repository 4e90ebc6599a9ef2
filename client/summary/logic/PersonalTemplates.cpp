/*
 * Checks, stores and reads the logged-in user's own text templates. CheckTemplateInput runs on the
 * typed texts before a save; Insert and Update do not call it, so the caller must. Every statement
 * binds the user through BindOwner, and both writes bind their texts through BindTexts, so
 * ownership and trimming are handled in one place each. Insert picks the number itself and ignores
 * the one in the template it is given, while Update relies on it.
 */
#include "PersonalTemplates.h"
#include "DbError.h"
#include "Session.h"
#include "StoredText.h"
#include "TextLiteral.h"
#include "TextTrim.h"
#include "TransactionGuard.h"

QString StandardTemplate()
{
    return S("＜プロフィール＞\r\n\r\n＜現病歴＞\r\n\r\n＜既往歴＞\r\n\r\n＜家族歴＞\r\n\r\n＜嗜好＞\r\n\r\n"
             "＜感染症情報＞\r\n\r\n＜免疫情報＞\r\n\r\n＜常用薬情報＞\r\n\r\n＜入院時身体所見＞\r\n\r\n"
             "＜入院時検査所見＞\r\n");
}

TemplateRefusal CheckTemplateInput(const PersonalTemplate& t)
{
    if (t.title.isEmpty())
        return {S("タイトル未入力です。"), TemplateField::Title};
    if (t.content.isEmpty())
        return {S("内容未入力です。"), TemplateField::Content};
    // The column holds 500 characters; say so instead of failing inside the
    // save.
    const qsizetype length = CharacterCount(TrimLeading(t.content));
    // Exactly 500 characters pass. The length is taken after TrimLeading because BindTexts stores
    // the content that way, so leading blank lines do not count against the limit.
    if (length > kTemplateContentSize)
        return {S("内容には%1文字までしか入力できません。\r\n（現在%2文字）").arg(kTemplateContentSize).arg(length),
            TemplateField::Content};
    return {};
}

namespace {
void BindOwner(TKoruQuery& q) { q.ParamStr(QStringLiteral("USERID"), G().login.userId, 24); }

void BindTexts(TKoruQuery& q, const PersonalTemplate& t)
{
    q.ParamStr(QStringLiteral("MTTITLE"), TrimLeading(t.title), kTemplateTitleSize);
    q.ParamStr(QStringLiteral("MTNAIYO"), TrimLeading(t.content), kTemplateContentSize);
}

int HighestNumber()
{
    TKoruQuery q;
    q.Add(S("SELECT MAX(\"MTNO\") AS \"MTNO\" FROM \"KORU\".\"M_MYTEMPLE\" WHERE \"USERID\" = :USERID"));
    BindOwner(q);
    q.Open();
    // MAX without matching rows still returns one row, holding null, so the null test is what
    // gives a new user 0 and a first template number 1. Deleting the highest template frees its
    // number for the next insert.
    return q.Eof() || q.IsNull(QStringLiteral("MTNO")) ? 0 : q.AsInteger(QStringLiteral("MTNO"));
}

bool NumberTaken(int mtno)
{
    TKoruQuery q;
    q.Add(S("SELECT \"MTNO\" FROM \"KORU\".\"M_MYTEMPLE\" WHERE \"USERID\" = :USERID AND \"MTNO\" = :MTNO"));
    BindOwner(q);
    q.ParamInt(QStringLiteral("MTNO"), mtno);
    q.Open();
    return !q.Eof();
}

void InsertRow(int mtno, const PersonalTemplate& t)
{
    TKoruQuery q;
    q.Add(S("INSERT INTO \"KORU\".\"M_MYTEMPLE\" (\"USERID\", \"MTNO\", \"MTTITLE\", \"MTNAIYO\")"));
    q.Add(S("VALUES (:USERID, :MTNO, :MTTITLE, :MTNAIYO)"));
    BindOwner(q);
    q.ParamInt(QStringLiteral("MTNO"), mtno);
    BindTexts(q, t);
    q.ExecSQL();
}
}

namespace PersonalTemplateStore {

TRowSet List()
{
    TKoruQuery q;
    q.Add(S("SELECT \"MTNO\", \"MTTITLE\", \"MTNAIYO\" FROM \"KORU\".\"M_MYTEMPLE\""));
    q.Add(S("WHERE \"USERID\" = :USERID ORDER BY \"MTNO\""));
    BindOwner(q);
    q.Open();
    return q.FetchAll();
}

std::optional<PersonalTemplate> Read(int mtno)
{
    TKoruQuery q;
    q.Add(S("SELECT \"MTNO\", \"MTTITLE\", \"MTNAIYO\" FROM \"KORU\".\"M_MYTEMPLE\""));
    q.Add(S("WHERE \"USERID\" = :USERID AND \"MTNO\" = :MTNO"));
    BindOwner(q);
    q.ParamInt(QStringLiteral("MTNO"), mtno);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return PersonalTemplate{
        q.AsInteger(QStringLiteral("MTNO")), q.AsString(QStringLiteral("MTTITLE")), q.AsString(QStringLiteral("MTNAIYO"))};
}

int Insert(const PersonalTemplate& t)
{
    // The number is the user's highest plus one, read without a lock: the
    // same user on another workstation may store the same number first. The
    // key refuses the second insert, and it runs again with the next number.
    for (int attempt = 0;; ++attempt) {
        // Declared outside the try so the handler can tell a failure before a number was chosen
        // (still 0) from a failed insert.
        int tried = 0;
        try {
            // The guard lives inside the try block, so it is already destroyed when the handler
            // runs NumberTaken.
            TransactionGuard tx(TransactionGuard::Mode::Busy);
            tried = HighestNumber() + 1;
            InsertRow(tried, t);
            tx.commit();
            return tried;
        } catch (const DbError&) {
            // Only a number that now exists points to a collision worth repeating; other errors go
            // on to the caller. With a highest number of 4, a try at 5 that loses to another
            // workstation finds 5 taken, and the next pass reads 5 and tries 6. Attempts count
            // from 0, so the eleventh failure is thrown.
            if (attempt >= 10 || tried == 0 || !NumberTaken(tried))
                throw;
        }
    }
}

bool Update(const PersonalTemplate& t)
{
    TKoruQuery q;
    q.Add(S("UPDATE \"KORU\".\"M_MYTEMPLE\" SET \"MTTITLE\" = :MTTITLE, \"MTNAIYO\" = :MTNAIYO"));
    q.Add(S("WHERE \"USERID\" = :USERID AND \"MTNO\" = :MTNO"));
    BindTexts(q, t);
    BindOwner(q);
    q.ParamInt(QStringLiteral("MTNO"), t.mtno);
    // No matching row is not an error in SQL; the affected count is the only sign that the
    // template is gone.
    return q.ExecSQL() > 0;
}

bool Delete(int mtno)
{
    TKoruQuery q;
    q.Add(S("DELETE FROM \"KORU\".\"M_MYTEMPLE\" WHERE \"USERID\" = :USERID AND \"MTNO\" = :MTNO"));
    BindOwner(q);
    q.ParamInt(QStringLiteral("MTNO"), mtno);
    return q.ExecSQL() > 0;
}

}
