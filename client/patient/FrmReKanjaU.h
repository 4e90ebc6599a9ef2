#pragma once
#include "FrmOBaseU.h"
#include "KoruQuery.h"

#include <QMap>

class QLabel;
class QPushButton;
class TKoruGrid;
class TNumberEdit;

// Every stored version of every patient, with the details of the selected one.
class TFrmReKanja : public TFrmOBase {
    Q_OBJECT
public:
    explicit TFrmReKanja(QWidget* parent = nullptr);

    // The patient number handed in by the caller (0 = all); presets the filter.
    qint64 FintID = 0;

    void LoadHistory();
    void ApplyHistoryFilter();
    void ShowVersion();
    void bbtnFilterClick();

    TNumberEdit* nedtID;
    QPushButton* bbtnFilter;
    QPushButton* bbtnClose;
    TKoruGrid* dbgMei;
    QLabel* lblSts;
    // Detail labels by column name (ID, KNJKANA, KNJNAME, BIRTH, SEX, POSTCD,
    // ADR1, ADR2, TEL, KEITAI, FAX, MAIL, BIKO, INSDTM, INSUSERID, UPDDTM, UPDUSERID).
    QMap<QString, QLabel*> lblDetail;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TRowSet m_all;
    bool m_opened = false;
};
