/*
 * Shows the diagnoses and procedures linked to one summary version in two grids and carries out
 * the commands on them. Loading goes through Fill and the two commands that renumber diagnoses go
 * through Renumber, so those helpers hold most of the error handling. No state is kept between
 * calls: the key names the version and the current grid row supplies the record numbers, so a grid
 * has to be showing the version its key names.
 */
#include "SummaryGridsU.h"
#include "DbError.h"
#include "FrmUpdTaiByoU.h"
#include "FrmUpdTaiOpeU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "TextLiteral.h"
#include "TransactionGuard.h"

#include <functional>

namespace {

// Runs a renumbering of the diagnosis links and re-reads the grid. The
// messages come after the renumbering's transaction has ended. While another
// transaction is open nothing is done and the grid stays as it is.
void Renumber(TKoruGrid* grid, const SummaryLinkKey& key, const std::function<bool()>& renumber)
{
    // Stays true when a DbError is caught, so the user gets the database message alone and not
    // also the one about a vanished row.
    bool done = true;
    try {
        done = renumber();
    } catch (const TransactionBusy&) {
        Msg::Warning(TransactionBusy::Text());
        return;
    } catch (const DbError& e) {
        Msg::DbFailure(e);
    }
    if (!done)
        Msg::Warning(S("削除対象データが存在しなくなりました。"));
    // Reached after a failure or a vanished row too, so the grid goes back to what the database
    // holds.
    LoadDiagnoses(grid, key);
}

// Fills a grid from `read`; a failed read leaves it empty.
void Fill(TKoruGrid* grid, const std::function<TRowSet()>& read)
{
    TRowSet set;
    try {
        set = read();
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    grid->SetRowSet(set);
}
}

void SetupDiagnosisGrid(TKoruGrid* grid)
{
    // The commands also read BNO from the current row. It has no column here, so the row set must
    // carry it.
    grid->SetColumns({{S("SNO"), S("#1"), 24, Qt::AlignRight}, {S("SNO1"), S("#2"), 20, Qt::AlignLeft},
        {S("SNO2"), S("#3"), 20, Qt::AlignLeft}, {S("ICD102013"), S("ICD10"), 48, Qt::AlignLeft},
        {S("BYONM"), S("病名"), 160, Qt::AlignLeft}, {S("DISTKBNN"), S("疑い"), 32, Qt::AlignLeft},
        {S("HJIKINM"), S("発生時期"), 120, Qt::AlignLeft}, {S("ENDDTE"), S("終了日"), 90, Qt::AlignLeft},
        {S("TENKIN"), S("転帰"), 38, Qt::AlignLeft}, {S("BIKO"), S("備考"), 60, Qt::AlignLeft}});
    grid->FitFixed(9, 22, 60);
}

void SetupProcedureGrid(TKoruGrid* grid)
{
    grid->SetColumns({{S("OPEDTE"), S("実施日"), 90, Qt::AlignLeft}, {S("OPENM"), S("手術・処置名"), 200, Qt::AlignLeft},
        {S("KCODE"), S("Kコード"), 50, Qt::AlignLeft}, {S("OPEDR1NM"), S("術者１"), 80, Qt::AlignLeft},
        {S("OPEDR2NM"), S("術者２"), 80, Qt::AlignLeft}, {S("JYO1NM"), S("助手１"), 80, Qt::AlignLeft},
        {S("COMM"), S("コメント"), 60, Qt::AlignLeft}});
    grid->FitFixed(6, 22, 60);
}

void LoadDiagnoses(TKoruGrid* grid, const SummaryLinkKey& key)
{
    Fill(grid, [&key] { return SummaryLinkStore::Diagnoses(key); });
}

void LoadProcedures(TKoruGrid* grid, const SummaryLinkKey& key)
{
    Fill(grid, [&key] { return SummaryLinkStore::Procedures(key); });
}

void AddDiagnosis(TKoruGrid* grid, const SummaryLinkKey& key)
{
    // The add window learns its version from these three fields, so they are set before exec. A
    // cancelled window leaves the grid as it was, without a new read.
    TFrmUpdTaiByo w(grid->window());
    w.FID = key.id;
    w.FKNO = key.kno;
    w.FVERNO = key.verno;
    if (w.exec() == QDialog::Accepted)
        LoadDiagnoses(grid, key);
}

void AddProcedure(TKoruGrid* grid, const SummaryLinkKey& key)
{
    TFrmUpdTaiOpe w(grid->window());
    w.FID = key.id;
    w.FKNO = key.kno;
    w.FVERNO = key.verno;
    if (w.exec() == QDialog::Accepted)
        LoadProcedures(grid, key);
}

void RemoveDiagnosis(TKoruGrid* grid, const SummaryLinkKey& key)
{
    if (grid->RowCount() == 0 || grid->CurrentRow() < 0)
        return;
    // Both numbers are taken from the row the user is asked about and passed on by value.
    // UnlinkDiagnosis gets the position as well as the record number.
    const int bno = grid->CurrentValue(S("BNO")).toInt();
    const int sno = grid->CurrentValue(S("SNO")).toInt();
    const QString mark
        = DiagnosisMarkText(sno, grid->CurrentValue(S("SNO1")).toString(), grid->CurrentValue(S("SNO2")).toString());
    if (!Msg::Question(S("退院時診断 #") + mark + S("を削除しますか？"), Msg::Harmless::No))
        return;
    // The row must still stand where the grid showed it; another workstation
    // may have removed or moved it meanwhile.
    Renumber(grid, key, [&key, bno, sno] { return SummaryLinkStore::UnlinkDiagnosis(key, bno, sno); });
}

void MoveDiagnosisUp(TKoruGrid* grid, const SummaryLinkKey& key)
{
    if (grid->CurrentRow() < 0 || !CanMoveDiagnosisUp(grid->RowCount(), grid->CurrentValue(S("SNO")).toInt()))
        return;
    const int bno = grid->CurrentValue(S("BNO")).toInt();
    Renumber(grid, key, [&key, bno] {
        // Raising reports no result, so true is returned and the message about a vanished row
        // cannot appear for this command.
        SummaryLinkStore::RaiseDiagnosis(key, bno);
        return true;
    });
}

void RemoveProcedure(TKoruGrid* grid, const SummaryLinkKey& key)
{
    if (grid->RowCount() == 0 || grid->CurrentRow() < 0)
        return;
    const QString name = grid->CurrentValue(S("OPENM")).toString().trimmed();
    if (!Msg::Question(S("手術・手技「") + name + S("」を削除しますか？"), Msg::Harmless::No))
        return;
    try {
        // ONO and RNO together pick the link to remove; neither is a visible column of the grid.
        SummaryLinkStore::UnlinkProcedure(key, grid->CurrentValue(S("ONO")).toInt(), grid->CurrentValue(S("RNO")).toInt());
    } catch (const DbError& e) {
        Msg::DbFailure(e);
    }
    LoadProcedures(grid, key);
}
