#include "SummaryGridsU.h"
#include "Onset.h"
#include "DbError.h"
#include "FrmUpdTaiByoU.h"
#include "FrmUpdTaiOpeU.h"
#include "FrmUpdTaiyouU.h"
#include "KoruQuery.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "Session.h"
#include "UntDM.h"

#include <QAction>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

void AddDiseaseTexts(TRowSet& set)
{
    const int hjiki = set.fieldIndex(S("HJIKI"));
    const int dist = set.fieldIndex(S("DISTKBN"));
    const int tenki = set.fieldIndex(S("TENKI"));
    set.fields << S("HJIKINM") << S("DISTKBNN") << S("TENKIN");
    for (auto& row : set.rows) {
        row << Onset::Text(row[hjiki].toString())
            << (row[dist].isNull() || row[dist].toInt() != 1 ? QString() : S("疑い"))
            << OutcomeText(row[tenki].toInt());
    }
}

namespace {
// Writes the numbering `after` over `before` for one version: removed links
// are deleted, links whose number changed are updated.
void WriteNumbering(int kno, int verno, const QVector<DiagnosisMark>& before, const QVector<DiagnosisMark>& after)
{
    for (const DiagnosisMark& b : before) {
        const DiagnosisMark* a = nullptr;
        for (const DiagnosisMark& x : after)
            if (x.bno == b.bno)
                a = &x;
        TKoruQuery q;
        if (!a) {
            q.Add(S("DELETE FROM \"KORU\".\"D_TAIBYO\""));
        } else if (a->sno != b.sno) {
            q.Add(S("UPDATE \"KORU\".\"D_TAIBYO\" SET \"SNO\" = :SNO"));
            q.ParamInt(S("SNO"), a->sno);
        } else {
            continue;
        }
        q.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"BNO\" = :BNO"));
        q.ParamInt(S("KNO"), kno);
        q.ParamInt(S("VERNO"), verno);
        q.ParamInt(S("BNO"), b.bno);
        q.ExecSQL();
    }
}

// Runs `change` over the version's links in one transaction and re-reads the
// grid. `change` returns false when there is nothing to write (it has said why).
void ChangeNumbering(TFrmUpdTaiyou* editor,
                     const std::function<bool(const QVector<DiagnosisMark>&, QVector<DiagnosisMark>&)>& change)
{
    if (dmMAIN->inTransaction()) {
        Msg::Warning(S("データ使用中のため登録できません。"));
        return;
    }
    try {
        dmMAIN->begin();
        const QVector<DiagnosisMark> before = ReadDiagnosisMarks(editor->_KNO, editor->_VERNO);
        QVector<DiagnosisMark> after;
        if (change(before, after))
            WriteNumbering(editor->_KNO, editor->_VERNO, before, after);
        dmMAIN->commit();
    } catch (const DbError& e) {
        if (dmMAIN->inTransaction())
            dmMAIN->rollback();
        Msg::DbFailure(e);
    }
    LoadDiagnoses(editor);
}
}

void SetupDiagnosisGrid(TKoruGrid* grid)
{
    grid->SetColumns({{S("SNO"), S("#1"), 24, Qt::AlignRight},
                      {S("SNO1"), S("#2"), 20, Qt::AlignLeft},
                      {S("SNO2"), S("#3"), 20, Qt::AlignLeft},
                      {S("ICD102013"), S("ICD10"), 48, Qt::AlignLeft},
                      {S("BYONM"), S("病名"), 160, Qt::AlignLeft},
                      {S("DISTKBNN"), S("疑い"), 32, Qt::AlignLeft},
                      {S("HJIKINM"), S("発生時期"), 120, Qt::AlignLeft},
                      {S("ENDDTE"), S("終了日"), 90, Qt::AlignLeft},
                      {S("TENKIN"), S("転帰"), 38, Qt::AlignLeft},
                      {S("BIKO"), S("備考"), 60, Qt::AlignLeft}});
    grid->FitFixed(9, 22, 60);
}

void SetupProcedureGrid(TKoruGrid* grid)
{
    grid->SetColumns({{S("OPEDTE"), S("実施日"), 90, Qt::AlignLeft},
                      {S("OPENM"), S("手術・処置名"), 200, Qt::AlignLeft},
                      {S("KCODE"), S("Kコード"), 50, Qt::AlignLeft},
                      {S("OPEDR1NM"), S("術者１"), 80, Qt::AlignLeft},
                      {S("OPEDR2NM"), S("術者２"), 80, Qt::AlignLeft},
                      {S("JYO1NM"), S("助手１"), 80, Qt::AlignLeft},
                      {S("COMM"), S("コメント"), 60, Qt::AlignLeft}});
    grid->FitFixed(6, 22, 60);
}

QVector<DiagnosisMark> ReadDiagnosisMarks(int kno, int verno)
{
    QVector<DiagnosisMark> marks;
    TKoruQuery q;
    q.Add(S("SELECT \"BNO\", \"SNO\", \"SNO1\", \"SNO2\" FROM \"KORU\".\"D_TAIBYO\""));
    q.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO ORDER BY \"BNO\""));
    q.ParamInt(S("KNO"), kno);
    q.ParamInt(S("VERNO"), verno);
    for (q.Open(); !q.Eof(); q.Next())
        marks << DiagnosisMark{q.AsInteger(S("BNO")), q.AsInteger(S("SNO")), q.AsString(S("SNO1")),
                               q.AsString(S("SNO2"))};
    return marks;
}

StayDays ReadStayDays(int kno, int verno)
{
    StayDays days;
    TKoruQuery q;
    q.Add(S("SELECT TO_CHAR(\"NDTE\",'YYYYMMDD') AS \"NDTE\", TO_CHAR(\"TDTE\",'YYYYMMDD') AS \"TDTE\""));
    q.Add(S("FROM \"KORU\".\"D_TAIYOU\" WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO"));
    q.ParamInt(S("KNO"), kno);
    q.ParamInt(S("VERNO"), verno);
    q.Open();
    if (q.Eof())
        return days;
    days.found = true;
    days.admission = q.AsString(S("NDTE"));
    days.discharge = q.AsString(S("TDTE"));
    // A discharge date before 1900 is the empty date: not discharged.
    if (days.discharge < QLatin1String("19000101"))
        days.discharge.clear();
    return days;
}

void LoadDiagnoses(TFrmUpdTaiyou* editor)
{
    TRowSet set;
    try {
        TKoruQuery q;
        q.Add(S("SELECT B.\"BNO\", B.\"SNO\", B.\"SNO1\", B.\"SNO2\", M.\"ICD102013\","));
        q.Add(S(" CASE WHEN K.\"BNO\" IS NULL THEN '患者病名削除済' ELSE K.\"BYONM\" END AS \"BYONM\","));
        q.Add(S(" K.\"DISTKBN\", K.\"HJIKI\", K.\"ENDDTE\", K.\"TENKI\", K.\"BIKO\""));
        q.Add(S("FROM \"KORU\".\"D_TAIBYO\" B"));
        q.Add(S(" LEFT JOIN \"KORU\".\"D_KANBYO\" K ON K.\"ID\" = :ID AND K.\"BNO\" = B.\"BNO\" AND K.\"DELKBN\" = 0"));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_NMAIN\" M ON M.\"BKNO\" = K.\"BKNO\""));
        q.Add(S("WHERE B.\"KNO\" = :KNO AND B.\"VERNO\" = :VERNO"));
        q.Add(S("ORDER BY B.\"SNO\", B.\"SNO1\", B.\"SNO2\""));
        q.ParamInt64(S("ID"), editor->nedtID->Value());
        q.ParamInt(S("KNO"), editor->_KNO);
        q.ParamInt(S("VERNO"), editor->_VERNO);
        q.Open();
        set = q.FetchAll();
        AddDiseaseTexts(set);
    } catch (const DbError& e) {
        set = TRowSet();
        Msg::Error(e.displayText());
    }
    editor->dbgTAIBYO->SetRowSet(set);
}

void LoadProcedures(TFrmUpdTaiyou* editor)
{
    TRowSet set;
    try {
        TKoruQuery q;
        q.Add(S("SELECT T.\"ONO\", T.\"RNO\", O.\"OPEDTE\", O.\"OPENM\", O.\"KCODE\", O.\"COMM\","));
        q.Add(S(" U1.\"USERNM\" AS \"OPEDR1NM\", U2.\"USERNM\" AS \"OPEDR2NM\","));
        q.Add(S(" J1.\"USERNM\" AS \"JYO1NM\", J2.\"USERNM\" AS \"JYO2NM\""));
        q.Add(S("FROM \"KORU\".\"D_TAIOPE\" T"));
        q.Add(S(" JOIN \"KORU\".\"D_KANOPE\" O ON O.\"ID\" = :ID AND O.\"DELKBN\" = 0 AND O.\"ONO\" = T.\"ONO\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" U1 ON U1.\"USERID\" = O.\"OPEDR1\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" U2 ON U2.\"USERID\" = O.\"OPEDR2\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" J1 ON J1.\"USERID\" = O.\"JYO1\""));
        q.Add(S(" LEFT JOIN \"KORU\".\"M_USER\" J2 ON J2.\"USERID\" = O.\"JYO2\""));
        q.Add(S("WHERE T.\"KNO\" = :KNO AND T.\"VERNO\" = :VERNO AND T.\"DELKBN\" = 0"));
        q.Add(S("ORDER BY O.\"OPEDTE\""));
        q.ParamInt64(S("ID"), editor->nedtID->Value());
        q.ParamInt(S("KNO"), editor->_KNO);
        q.ParamInt(S("VERNO"), editor->_VERNO);
        q.Open();
        set = q.FetchAll();
    } catch (const DbError& e) {
        set = TRowSet();
        Msg::Error(e.displayText());
    }
    editor->dbgOPE->SetRowSet(set);
}

void AddDiagnosis(TFrmUpdTaiyou* editor)
{
    if (!editor->bbtnTAIBYOADD->isEnabled())
        return;
    TFrmUpdTaiByo w(editor);
    w.FID = editor->nedtID->Value();
    w.FKNO = editor->_KNO;
    w.FVERNO = editor->_VERNO;
    if (w.exec() == QDialog::Accepted)
        LoadDiagnoses(editor);
}

void AddProcedure(TFrmUpdTaiyou* editor)
{
    if (!editor->bbtnOPEADD->isEnabled())
        return;
    TFrmUpdTaiOpe w(editor);
    w.FID = editor->nedtID->Value();
    w.FKNO = editor->_KNO;
    w.FVERNO = editor->_VERNO;
    if (w.exec() == QDialog::Accepted)
        LoadProcedures(editor);
}

void RemoveDiagnosis(TFrmUpdTaiyou* editor)
{
    TKoruGrid* grid = editor->dbgTAIBYO;
    if (!editor->bbtnTAIBYODEL->isEnabled() || grid->RowCount() == 0 || grid->CurrentRow() < 0)
        return;
    const int bno = grid->CurrentValue(S("BNO")).toInt();
    const int sno = grid->CurrentValue(S("SNO")).toInt();
    const QString mark = DiagnosisMarkText(sno, grid->CurrentValue(S("SNO1")).toString(),
                                           grid->CurrentValue(S("SNO2")).toString());
    if (!Msg::Question(S("退院時診断 #") + mark + S("を削除しますか？")))
        return;
    ChangeNumbering(editor, [bno, sno](const QVector<DiagnosisMark>& before, QVector<DiagnosisMark>& after) {
        // The row must still stand where the grid showed it; another
        // workstation may have removed or moved it meanwhile.
        const bool there = std::any_of(before.begin(), before.end(),
                                       [&](const DiagnosisMark& m) { return m.bno == bno && m.sno == sno; });
        if (!there) {
            Msg::Warning(S("削除対象データが存在しなくなりました。"));
            return false;
        }
        after = RemoveDiagnosisMark(before, bno);
        return true;
    });
}

void MoveDiagnosisUp(TFrmUpdTaiyou* editor)
{
    TKoruGrid* grid = editor->dbgTAIBYO;
    if (!editor->TBchg->isVisible() || grid->CurrentRow() < 0
        || !CanMoveDiagnosisUp(grid->RowCount(), grid->CurrentValue(S("SNO")).toInt()))
        return;
    const int bno = grid->CurrentValue(S("BNO")).toInt();
    ChangeNumbering(editor, [bno](const QVector<DiagnosisMark>& before, QVector<DiagnosisMark>& after) {
        after = MoveDiagnosisGroupUp(before, bno);
        return true;
    });
}

void RemoveProcedure(TFrmUpdTaiyou* editor)
{
    TKoruGrid* grid = editor->dbgOPE;
    if (!editor->bbtnOPEDEL->isEnabled() || grid->RowCount() == 0 || grid->CurrentRow() < 0)
        return;
    const QString name = grid->CurrentValue(S("OPENM")).toString().trimmed();
    if (!Msg::Question(S("手術・手技「") + name + S("」を削除しますか？")))
        return;
    try {
        TKoruQuery q;
        q.Add(S("UPDATE \"KORU\".\"D_TAIOPE\" SET \"DELKBN\" = 1"));
        q.Add(S("WHERE \"KNO\" = :KNO AND \"VERNO\" = :VERNO AND \"ONO\" = :ONO AND \"RNO\" = :RNO"));
        q.ParamInt(S("KNO"), editor->_KNO);
        q.ParamInt(S("VERNO"), editor->_VERNO);
        q.ParamInt(S("ONO"), grid->CurrentValue(S("ONO")).toInt());
        q.ParamInt(S("RNO"), grid->CurrentValue(S("RNO")).toInt());
        q.ExecSQL();
    } catch (const DbError& e) {
        Msg::DbFailure(e);
    }
    LoadProcedures(editor);
}
