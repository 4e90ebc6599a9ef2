#include "FrmSrcDrU.h"
#include "DbError.h"
#include "KoruQuery.h"
#include "MsgU.h"

#include <QComboBox>
#include <QLineEdit>

TFrmSrcDr::TFrmSrcDr(QWidget* parent)
    : TSearchDialogBase("FrmSrcDr", QStringLiteral("医師検索"), QString(), parent)
{
    edtName = ConditionEdit("edtName", QStringLiteral("検索したい医師の氏名を入力してください。"));
    edtKana = ConditionEdit("edtKana", QStringLiteral("検索したい医師のかなを入力してください。"));
    cmbKA = new QComboBox(this);
    cmbKA->setObjectName(QStringLiteral("cmbKA"));
    cmbKA->setToolTip(QStringLiteral("所属診療科を選択してください。"));
    AddCondition(QStringLiteral("氏名"), edtName);
    AddCondition(QStringLiteral("かな"), edtKana);
    AddCondition(QStringLiteral("所属診療科"), cmbKA, 0);
    SetListColumns({{QStringLiteral("USERNM"), QStringLiteral("氏名"), 200, Qt::AlignLeft},
                    {QStringLiteral("USERKANA"), QStringLiteral("カナ"), 150, Qt::AlignLeft},
                    {QStringLiteral("YSTRDTE"), QStringLiteral("有効開始日"), 100, Qt::AlignLeft},
                    {QStringLiteral("YENDDTE"), QStringLiteral("有効終了日"), 100, Qt::AlignLeft}},
                   {0.4, 0.3, 0.15, 0.15});
}

void TFrmSrcDr::FirstShow()
{
    cmbKA->clear();
    cmbKA->addItem(QStringLiteral("全て"), QVariant());
    try {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT \"KACD\", \"KANM\" FROM \"KORU\".\"M_KA\" ORDER BY \"KACD\""));
        for (q.Open(); !q.Eof(); q.Next())
            cmbKA->addItem(q.AsString(QStringLiteral("KANM")), q.AsInteger(QStringLiteral("KACD")));
    } catch (const DbError& e) {
        Msg::Error(e.displayText());
    }
    cmbKA->setCurrentIndex(0);
}

void TFrmSrcDr::bbtnSrcClick()
{
    TKoruQuery q;
    q.Add(QStringLiteral("SELECT \"USERID\", \"USERNM\", \"USERKANA\", \"YSTRDTE\", \"YENDDTE\""));
    q.Add(QStringLiteral("FROM \"KORU\".\"M_USER\""));
    q.Add(QStringLiteral("WHERE \"JTYP\" = 0"));
    if (cmbKA->currentIndex() > 0) {
        q.Add(QStringLiteral("AND \"USERID\" IN (SELECT \"USERID\" FROM \"KORU\".\"M_DRKA\" WHERE \"KACD\" = :KACD)"));
        q.ParamInt(QStringLiteral("KACD"), cmbKA->currentData().toInt());
    }
    // Each text travels as a pattern parameter; its own % and _ are
    // escaped so that it matches literally.
    auto pattern = [](const QString& text) {
        QString t = text.trimmed();
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return QLatin1Char('%') + t + QLatin1Char('%');
    };
    try {
        if (!edtName->text().trimmed().isEmpty()) {
            q.Add(QStringLiteral("AND \"USERNM\" LIKE :USERNM"));
            q.ParamStr(QStringLiteral("USERNM"), pattern(edtName->text()), 200);
        }
        if (!edtKana->text().trimmed().isEmpty()) {
            q.Add(QStringLiteral("AND \"USERKANA\" LIKE :USERKANA"));
            q.ParamStr(QStringLiteral("USERKANA"), pattern(edtKana->text()), 200);
        }
    } catch (const DbError& e) {
        dbgMei->SetRowSet(TRowSet());
        Msg::SearchFailure(e, {{"USERNM", "氏名"}, {"USERKANA", "かな"}});
        ShowFound(1);
        return;
    }
    dbgMei->LoadQuery(q);
    ShowFound(1);
}

void TFrmSrcDr::TakeSelected()
{
    FUSERID = dbgMei->CurrentValue(QStringLiteral("USERID")).toString();
}
